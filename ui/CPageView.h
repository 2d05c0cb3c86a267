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

// The page viewer of the item page screen: a web engine view (made when it
// first shows a page) from the page viewer module, libvantrel_pageview,
// which the first call loads: the installed one (lib/vantrel beside the
// program's bin), else the one in the build tree, or the file the
// environment variable VANTREL_PAGE_VIEWER names. When the module cannot be
// loaded the page is shown in the light view and problem gets the status
// text that says so; else problem is left empty.
CHtmlView* CreatePageView(QWidget* parent, QString& problem);

// Shows item in view as the item page: clear, the page text in the reading
// page of the view's theme (ui/ReadingPage.h), end of source.
void ShowItemPage(CHtmlView& view, const CNewsItem& item);

// Sets what the page viewer needs from the process before the QApplication
// object is made (shared GL contexts). Call once at the top of main. The
// viewer's page scheme is registered by the module when it makes its first
// view.
void PreparePageViewer();

}  // namespace vantrel
