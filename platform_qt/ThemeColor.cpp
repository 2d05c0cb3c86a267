/*
 * Maps theme colour indexes to two background colours of the application's palette, read afresh on
 * each call, so a changed palette shows at the next one.
 */
#include "platform_qt/ThemeColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace vantrel {

namespace {
constexpr uint32_t kWhite = 0x00FFFFFF;

// Red goes lowest: red 0x11, green 0x22 and blue 0x33 give 0x00332211; alpha is dropped.
uint32_t Pack(const QColor& colour) {
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}
}  // namespace

uint32_t ThemeColor(int index) {
    if (!QGuiApplication::instance()) {
        return kWhite;
    }
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
        case 13:
        case 16:
        case 36:
            return Pack(palette.color(QPalette::Active, QPalette::Base));
        case 14:
        case 15:
        case 37:
            return Pack(palette.color(QPalette::Active, QPalette::AlternateBase));
        default:
            return kWhite;
    }
}

}  // namespace vantrel
