#pragma once
// The item page: composing an item's page and the viewer that shows it.
#include <QString>
#include <QWidget>

#include "ui/CHtmlView.h"
#include "update/CNewsItem.h"

namespace vantrel {

// The body of item's page: the title (h1), its date (p.date: the full local
// date of the store's time, else the feed's date text, else none), the
// description (div.content), and the link to the saved offline copy when it
// can be read, else to the full text (p.more). Title, date, description and
// link are put in unchanged; in the offline link only the characters that
// would end or change a file URL (% # ? & " < > \, spaces and control
// characters) are percent-encoded.
QString ComposeItemPage(const CNewsItem& item);

// The page viewer of the item page screen (a web engine view behind the
// CHtmlView operations, made when it first shows a page).
CHtmlView* CreatePageView(QWidget* parent);

// Shows item in view as the item page: clear, the page text in the reading
// page of the view's theme (ui/ReadingPage.h), end of source.
void ShowItemPage(CHtmlView& view, const CNewsItem& item);

// Registers what the page viewer needs from the process before the
// QApplication object is made (its page scheme, shared GL contexts). Call
// once at the top of main; calling it later works while no web view exists.
void PreparePageViewer();

}  // namespace vantrel
