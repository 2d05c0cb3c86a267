#pragma once
// The striped background of the feed tree and the item list.
#include <QImage>
#include <QSize>

namespace vantrel {

// A picture of size (logical pixels) cut into bands 4 pixels high from the
// top: in each band the upper 2 rows run in a horizontal gradient from theme
// colour 36 at the left edge to 37 at the right edge, the lower 2 rows from
// 15 to 16 (ThemeColor, platform_qt/ThemeColor.h). The rows below the last
// whole band keep the fill, theme colour 16: white in a light theme, the
// view background in a dark one. An empty size gives a null picture.
// User-interface thread only (it reads the theme).
QImage MakeBackgroundPicture(const QSize& size);

}  // namespace vantrel
