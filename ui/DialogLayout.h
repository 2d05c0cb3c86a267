#pragma once
// Helpers shared by the dialogs: control placement in dialog units, the way
// the dialog templates give positions, and the length limit of the texts the
// dialogs hand back.
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QWidget>
#include <string>

#include "catalogue/CCatalogue.h"

namespace vantrel {

// A rectangle given in dialog units converted to pixels for widget's font:
// a horizontal unit is a quarter of the average character width, a vertical
// unit an eighth of the line height. The controls then keep the proportions
// of their template at any font size and screen density.
inline QRect DialogUnits(const QWidget* widget, int x, int y, int width, int height) {
    const QFontMetrics metrics(widget->font());
    const int baseX = metrics.averageCharWidth();
    const int baseY = metrics.height();
    return QRect(x * baseX / 4, y * baseY / 8, width * baseX / 4, height * baseY / 8);
}

// Places control by dialog units and names it by its control number.
inline void PlaceControl(QWidget* control, int id, int x, int y, int width, int height) {
    if (id != 0) {
        control->setObjectName(QString::number(id));
    }
    control->setGeometry(DialogUnits(control->parentWidget(), x, y, width, height));
}

// The text of an edit box as the dialogs hand it back: at most kMaxNodeText
// UTF-16 units (a 260-unit buffer with its terminator). A surrogate pair is
// never split: a high surrogate left alone at the end is dropped. Line
// breaks (pasted text) become spaces: in the feed list a break would end the
// line, and a title cut there could drop its feed at the next start.
inline std::u16string LimitedText(QString text) {
    text.replace(QChar(u'\r'), QChar(u' ')).replace(QChar(u'\n'), QChar(u' '));
    QString limited = text.left(static_cast<qsizetype>(kMaxNodeText));
    if (!limited.isEmpty() && limited.back().isHighSurrogate()) {
        limited.chop(1);
    }
    return limited.toStdU16String();
}

}  // namespace vantrel
