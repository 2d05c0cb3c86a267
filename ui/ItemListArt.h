#pragma once
// The item list's pictures: the striped background behind the rows and the
// read and unread marks (images 5 and 4 of the main window's image list).
//
// Until the feed tree's shared background picture and image list are in
// place, these are the list's own small versions of them; the list calls
// nothing else, so switching to the shared ones changes only this file's
// source.
#include <QPixmap>
#include <QSize>

namespace vantrel {

enum ItemIconKind : int { kIconUnread = 4, kIconRead = 5 };

// The striped picture of size logical pixels: bands 4 pixels high, the upper
// two rows a horizontal gradient between the theme's view colours, the lower
// two between its alternate colours; rows below the last whole band white.
QPixmap MakeListBackground(QSize size, qreal devicePixelRatio);

// The 16x16 mark of a read or an unread item.
QPixmap ItemIcon(ItemIconKind kind);

}  // namespace vantrel
