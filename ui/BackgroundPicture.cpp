#include "ui/BackgroundPicture.h"

#include <QColor>

#include "platform_qt/ThemeColor.h"

namespace vantrel {

namespace {

QColor FromTheme(int index) {
    const uint32_t value = ThemeColor(index);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// One row running from left to right colour, exact at both edges.
void FillGradientRow(QImage& image, int y, const QColor& left, const QColor& right) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const int width = image.width();
    const int last = width > 1 ? width - 1 : 1;
    for (int x = 0; x < width; ++x) {
        auto mix = [&](int a, int b) { return a + (b - a) * x / last; };
        line[x] = qRgb(mix(left.red(), right.red()), mix(left.green(), right.green()),
                       mix(left.blue(), right.blue()));
    }
}

}  // namespace

QImage MakeBackgroundPicture(const QSize& size) {
    if (size.isEmpty()) {
        return {};
    }
    QImage picture(size, QImage::Format_RGB32);
    const QColor a = FromTheme(36);
    const QColor b = FromTheme(37);
    const QColor c = FromTheme(15);
    const QColor d = FromTheme(16);
    picture.fill(d);
    constexpr int kBand = 4;
    const int bands = size.height() / kBand;
    for (int band = 0; band < bands; ++band) {
        const int top = band * kBand;
        FillGradientRow(picture, top, a, b);
        FillGradientRow(picture, top + 1, a, b);
        FillGradientRow(picture, top + 2, c, d);
        FillGradientRow(picture, top + 3, c, d);
    }
    return picture;
}

}  // namespace vantrel
