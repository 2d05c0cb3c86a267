#pragma once
// The network settings dialog (template 107): the destination network of
// the data connection, direct connection or the carrier's gateway, the two
// offline settings shown read-only, and a test that downloads a small image.
// Soft keys 108: "确定" (1) saves the settings, "取消" (2) leaves them.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <string>

#include "base/CSettings.h"
#include "ui/CDialogWork.h"
#include "ui/CShellDialog.h"

namespace vantrel {

class CNetworkDialog : public CShellDialog {
    Q_OBJECT
public:
    enum Control : int {
        IDC_DESTINATIONS = 1005,       // one-line list of the destinations
        IDC_STORE_OFFLINE = 1008,      // "存储脱机网页", disabled
        IDC_UPDATE_PICTURES = 1010,    // "更新图片", disabled
        IDC_DIRECT = 1011,             // "直接连接互联网": checked = no gateway
        IDC_TEST_NETWORK = 1049,       // "测试网络"
        IDC_DESTINATION_SPIN = 40157,  // up-down control stepping through 1005
    };

    // settings: the main window's record; OK writes the four network fields
    // into it and saves the file, nothing else touches it.
    explicit CNetworkDialog(CSettings& settings, QWidget* owner = nullptr);

    // The index of the selected destination, -1 when none is selected.
    int SelectedDestination() const;
    // Moves the selection by step entries (the up-down control): from no
    // selection any step selects the first entry; the ends do not wrap.
    void StepDestination(int step);

    // Button 1049, with what the dialog shows now: connects to the selected
    // destination and downloads the test image to AppFolder() + "/Test.gif"
    // (through the gateway when 1011 is not checked), then says how it went.
    // The download runs off the interface thread (see CDialogWork); a test
    // stopped with "取消" says nothing.
    void TestNetwork();

protected:
    void OnCommand(int command) override;

private:
    void SelectDestination(int index);

    CSettings& settings;
    QListWidget* destinations;
    QWidget* upDown;
    QCheckBox* direct;
    QCheckBox* storeOffline;
    QCheckBox* updatePictures;
    QPushButton* testButton;
    CDialogWork work;
};

// The address of the test image: path "/bbs/image/wind/old.gif" on a fixed
// web server. Any HTTP answer counts as success (it proves the route), so
// the default host needs no such file. Tests set a server on 127.0.0.1.
std::u16string ConnectionTestUrl();
void SetConnectionTestUrl(const std::u16string& url);

}  // namespace vantrel
