#pragma once
// The feed properties dialog (template 136, caption "RSS属性"): the feed's
// address and the title its node shows, and a button that fetches the title
// from the feed itself. Soft keys 108: "确定" (1) and "取消" (2).
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>

#include "base/CSettings.h"
#include "ui/CDialogWork.h"
#include "ui/CShellDialog.h"

namespace vantrel {

class CFeedDialog : public CShellDialog {
    Q_OBJECT
public:
    enum Control : int {
        IDC_FEED_URL = 1004,     // edit box under the label "源地址"
        IDC_FEED_TITLE = 1005,   // edit box under the label "节点标题"
        IDC_FETCH_TITLE = 1006,  // button "获取新闻标题"
    };

    // url and title: what the boxes show (empty when a feed is added).
    // settings: read for useGateway by the title fetch. openDataConnection:
    // the main window's, false when no connection can be opened.
    CFeedDialog(const std::u16string& url, const std::u16string& title, const CSettings& settings,
                std::function<bool()> openDataConnection, QWidget* owner = nullptr);

    // On a return of 1, the address and title entered (at most 259
    // characters each). A title fetch also sets them (url to the address it
    // fetched, title to what it found), and every size change of the dialog
    // writes them back into the boxes.
    std::u16string url;
    std::u16string title;

    // Button 1006: downloads and parses the feed of the address box and puts
    // its channel title into the title box, or empties the box when the feed
    // cannot be downloaded or parsed. When no data connection can be opened,
    // or the fetch is stopped, the title box gets back the text it had.
    // Returns when the fetch has ended (see CDialogWork).
    void FetchTitle();
    bool Fetching() const { return work.Running(); }

protected:
    // OK with an empty address or title does nothing; while a title is being
    // fetched OK does nothing and cancel stops the fetch.
    void OnCommand(int command) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const CSettings& settings;
    std::function<bool()> openDataConnection;
    QLineEdit* urlEdit;
    QLineEdit* titleEdit;
    QPushButton* fetchButton;
    CDialogWork work;
};

}  // namespace vantrel
