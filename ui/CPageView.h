#pragma once
// The item page: composing an item's page and the viewer that shows it.
#include <QString>
#include <QWidget>

#include "ui/CHtmlView.h"
#include "update/CNewsItem.h"

namespace vantrel {

// The page text of item: bold centred title, description, and the link to
// the saved offline copy when it exists, else to the full text.
QString ComposeItemPage(const CNewsItem& item);

// The page viewer of the item page screen (a web engine view behind the
// CHtmlView operations).
CHtmlView* CreatePageView(QWidget* parent);

}  // namespace vantrel
