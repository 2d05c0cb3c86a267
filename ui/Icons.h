#pragma once
// The six pictures of the shared image list, drawn as vector shapes so that
// they are crisp at any size and screen density. Indexes are those of
// NodeImage (catalogue/CCatalogue.h): 0 category, 1 feed, 2 feed being
// updated, 3 feed whose last update failed, 4 unread item, 5 read item.
#include <QIcon>
#include <QPainter>
#include <QRect>

namespace vantrel {

// Number of pictures in the image list.
inline constexpr int kImageCount = 6;

// Draws picture index into rect (a square works best; the picture is laid
// out on a 16 x 16 grid scaled to rect). An index outside 0..5 draws nothing.
// The painter's state is left as it was.
void DrawImage(QPainter& painter, int index, const QRectF& rect);

// The same picture as an icon that renders at any requested size; a null
// icon for an index outside 0..5.
QIcon ImageIcon(int index);

// The soft key bar's done button: a tick, drawn like the pictures above
// rather than read from a file, so that no icon plugin loads for it.
QIcon DoneIcon();

}  // namespace vantrel
