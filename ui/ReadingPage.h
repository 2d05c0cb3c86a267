#pragma once
// The reading page: the stylesheet and frame around a composed item page
// (ComposeItemPage, ui/CPageView.h). One sans-serif font stack for Chinese
// and Latin text, line height 1.6, margins, a measure of at most about 38
// Chinese or 75 Latin characters a line centred on wide windows, pictures,
// videos and tables fitted to the width, and the colours of the desktop
// theme. The page's sizes are in CSS pixels and em, so the viewer's zoom
// (the font-size menu) scales all of it.
#include <QColor>
#include <QPalette>
#include <QString>

namespace vantrel {

struct CReadingColours {
    QColor text;
    QColor background;
    QColor link;
    QColor visited;
    QColor muted;  // the date under the title
    bool dark = false;
};

// The theme's colours for a page: text on the window's base colour, and
// links that keep a contrast of at least 4.5 against it (a dark theme whose
// palette keeps the light theme's blue links gets light blue ones).
CReadingColours ReadingColours(const QPalette& palette);

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// The whole page for body. On a dark page the feed's own text and
// background colours (style attributes, <font color>, bgcolor) are set
// aside, so that its dark text never lands on the dark page; its links take
// the page's link colours.
QString ReadingPage(const QString& body, const CReadingColours& colours);

}  // namespace vantrel
