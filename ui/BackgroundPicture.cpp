#include "ui/BackgroundPicture.h"

#include <QColor>
#include <cstring>
#include <vector>

#include "platform_qt/ThemeColor.h"

namespace vantrel {

namespace {

QColor FromTheme(int index) {
    const uint32_t value = ThemeColor(index);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// One row running from left to right colour, exact at both edges.
std::vector<QRgb> GradientRow(int width, const QColor& left, const QColor& right) {
    std::vector<QRgb> row(static_cast<size_t>(width));
    const int last = width > 1 ? width - 1 : 1;
    const int r0 = left.red(), g0 = left.green(), b0 = left.blue();
    const int r1 = right.red(), g1 = right.green(), b1 = right.blue();
    for (int x = 0; x < width; ++x) {
        auto mix = [&](int a, int b) { return a + (b - a) * x / last; };
        row[static_cast<size_t>(x)] = qRgb(mix(r0, r1), mix(g0, g1), mix(b0, b1));
    }
    return row;
}

}  // namespace

// Bands of four rows, two of each gradient: the two rows are worked out
// once and copied, as the picture is made again at every new window size.
QImage MakeBackgroundPicture(const QSize& size) {
    if (size.isEmpty()) {
        return {};
    }
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(FromTheme(16));
    const std::vector<QRgb> upper = GradientRow(size.width(), FromTheme(36), FromTheme(37));
    const std::vector<QRgb> lower = GradientRow(size.width(), FromTheme(15), FromTheme(16));
    const size_t bytes = upper.size() * sizeof(QRgb);
    constexpr int kBand = 4;
    const int rows = size.height() / kBand * kBand;
    for (int y = 0; y < rows; ++y) {
        std::memcpy(picture.scanLine(y), (y % kBand < 2 ? upper : lower).data(), bytes);
    }
    return picture;
}

}  // namespace vantrel
