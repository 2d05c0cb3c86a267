#pragma once
// Runs updates in the background for the main window: the commands "全部更新"
// (137) and "更新"/"停止更新" (32773), the update state, the worker thread and
// stopping it. The worker changes catalogue nodes only on the interface
// thread and reports through the main window's CNotifyWindow.
#include <QObject>
#include <functional>

#include "catalogue/CCatalogue.h"
#include "shell/CSettings.h"
#include "shell/Messages.h"

namespace vantrel {

class CUpdateController : public QObject {
    Q_OBJECT
public:
    // openDataConnection: the main window's OpenDataConnection.
    CUpdateController(CCatalogue& catalogue, CSettings& settings, CNotifyWindow& window,
                      std::function<bool()> openDataConnection, QObject* parent = nullptr);
    ~CUpdateController() override;

    int State() const;  // 0 idle, 1 updating all, 2 updating the selection
    // With node null: every feed of the catalogue; else the feeds under node.
    int CountFeeds(const CCatalogueNode* node) const;

    void OnUpdateAll();  // command 137
    void OnUpdate();     // command 32773: update the selection, or stop
    void StopUpdate();

signals:
    // The state changed (the main window lays out: progress bar, soft key).
    void StateChanged(int state);
};

}  // namespace vantrel
