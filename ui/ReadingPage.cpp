#include "ui/ReadingPage.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// The smallest contrast of text and links against the page.
constexpr double kReadableContrast = 4.5;

double Luminance(const QColor& colour) {
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

QString Css(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

// colour, or fallback when colour is hard to read on background.
QColor Readable(const QColor& colour, const QColor& background, const QColor& fallback) {
    return ContrastRatio(colour, background) >= kReadableContrast ? colour : fallback;
}

// Chinese faces first, so that Chinese text never falls to a face without
// it; their Latin letters match the sans-serif text around them.
constexpr char kFontStack[] =
    "\"Noto Sans CJK SC\", \"Noto Sans SC\", \"Source Han Sans SC\", \"WenQuanYi Micro Hei\", "
    "\"WenQuanYi Zen Hei\", \"PingFang SC\", \"Microsoft YaHei\", \"Noto Sans\", \"DejaVu Sans\", "
    "sans-serif";

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double first = Luminance(a) + 0.05;
    const double second = Luminance(b) + 0.05;
    return std::max(first, second) / std::min(first, second);
}

CReadingColours ReadingColours(const QPalette& palette) {
    CReadingColours colours;
    colours.background = palette.color(QPalette::Active, QPalette::Base);
    colours.dark = colours.background.lightnessF() < 0.5;
    const QColor black(0x1f, 0x1f, 0x1f);
    const QColor white(0xe8, 0xe8, 0xe8);
    colours.text = Readable(palette.color(QPalette::Active, QPalette::Text), colours.background,
                            colours.dark ? white : black);
    colours.link = Readable(palette.color(QPalette::Active, QPalette::Link), colours.background,
                            colours.dark ? QColor(0x8a, 0xb4, 0xf8) : QColor(0x1a, 0x4f, 0xb0));
    colours.visited =
        Readable(palette.color(QPalette::Active, QPalette::LinkVisited), colours.background,
                 colours.dark ? QColor(0xc5, 0x8a, 0xf9) : QColor(0x68, 0x1d, 0xa8));
    // Half way from the text to the page, as long as it stays readable.
    const QColor text = colours.text.toRgb();
    const QColor page = colours.background.toRgb();
    const QColor muted((text.red() * 2 + page.red()) / 3, (text.green() * 2 + page.green()) / 3,
                       (text.blue() * 2 + page.blue()) / 3);
    colours.muted = Readable(muted, colours.background, colours.text);
    return colours;
}

QString ReadingPage(const QString& body, const CReadingColours& colours) {
    QString css =
        QStringLiteral(
            ":root { color-scheme: %1; }\n"
            "html { background: %2; color: %3; }\n"
            "body { margin: 0; padding: 0.75em 1em 2em; font-family: %4; "
            "font-size: 16px; line-height: 1.6; overflow-wrap: break-word; "
            "-webkit-text-size-adjust: none; }\n"
            "article { max-width: 38em; margin: 0 auto; }\n"
            "h1 { font-size: 1.3em; line-height: 1.35; margin: 0.2em 0 0.3em; "
            "text-align: center; }\n"
            ".date { color: %5; font-size: 0.85em; text-align: center; "
            "margin: 0 0 1.2em; }\n"
            ".more { text-align: center; margin: 2em 0 1em; }\n"
            "p { margin: 0 0 0.9em; }\n"
            "a { color: %6; } a:visited { color: %7; }\n"
            "img, video, svg, canvas, iframe, embed, object { max-width: 100% "
            "!important; } img, video { height: auto !important; }\n"
            "table { display: block; max-width: 100%; overflow-x: auto; "
            "border-collapse: collapse; }\n"
            "pre { max-width: 100%; overflow-x: auto; white-space: pre-wrap; }\n"
            "blockquote { margin: 0 0 0.9em; padding-left: 0.9em; "
            "border-left: 3px solid %5; }\n")
            .arg(colours.dark ? QStringLiteral("dark") : QStringLiteral("light"),
                 Css(colours.background), Css(colours.text), QString::fromLatin1(kFontStack),
                 Css(colours.muted), Css(colours.link), Css(colours.visited));
    if (colours.dark) {
        // Author rules marked important outrank the feed's style attributes
        // and presentational attributes alike.
        css += QStringLiteral(
                   ".content, .content * { color: %1 !important; background-color: "
                   "transparent !important; border-color: %2 !important; }\n"
                   ".content a, .content a * { color: %3 !important; }\n"
                   ".content a:visited, .content a:visited * { color: %4 !important; }\n")
                   .arg(Css(colours.text), Css(colours.muted), Css(colours.link),
                        Css(colours.visited));
    }
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<style>\n") +
           css + QStringLiteral("</style></head><body><article>") + body +
           QStringLiteral("</article></body></html>");
}

}  // namespace vantrel
