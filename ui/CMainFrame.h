#pragma once
// The main window: the catalogue, the status line, the progress bar and the
// soft-key bar of the current screen. It owns the settings record and the
// catalogue, dispatches every menu command and receives the status texts
// and progress of the other parts.
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTreeWidget>
#include <QWidget>
#include <string>

#include "catalogue/CCatalogue.h"
#include "catalogue/CFeedListFile.h"
#include "shell/CSettings.h"
#include "shell/Messages.h"
#include "ui/CShellKeys.h"
#include "ui/CSoftKeyBar.h"

namespace vantrel {

class CMainFrame : public QWidget, public CNotifyWindow {
    Q_OBJECT
public:
    // Loads the settings, prepares the data folder and mounts the item store;
    // when the store cannot be mounted it says so (message 40250) and the
    // window is not Usable(). Otherwise it loads the catalogue and shows the
    // welcome text. The caller shows the window.
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // False when start-up failed and the program is to end without showing
    // the window.
    bool Usable() const { return usable; }

    // Runs a menu or soft-key command (ui/Commands.h).
    void OnCommand(int command);

    // Shows the window again, restored from the background and in front.
    void RestoreFromBackground();
    // Takes the window out of the way (minimised); nothing stops.
    void HideToBackground();

    const CSettings& Settings() const { return settings; }
    CCatalogue& Catalogue() { return catalogue; }

    // CNotifyWindow; from any thread, blocking a worker until handled.
    void SendStatusText(const std::u16string& text) override;
    void SendProgress(int code, int64_t amount) override;

private:
    void BuildWidgets();
    void InitWindow();
    void FillTree();
    void OnBackKey();
    void ApplyFullScreen();
    void UpdateMenuItems(QMenu* menu);
    void ShowStatusText(const QString& text);
    void ShowProgress(int code, int64_t amount);

    CSettings settings;
    CCatalogue catalogue;
    CFeedListFile feedList;
    std::u16string reservedFileName;  // the name of the next new feed's store
    bool usable = true;
    int currentScreen = 0;  // 0 feed tree; the item list and page come later

    QTreeWidget* tree = nullptr;
    QLabel* status = nullptr;
    QProgressBar* progress = nullptr;
    CSoftKeyBar* softKeys = nullptr;
    CShellKeys* keys = nullptr;
};

}  // namespace vantrel
