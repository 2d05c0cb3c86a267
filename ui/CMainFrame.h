#pragma once
#include <QWidget>

namespace vantrel {

// The main window.
class CMainFrame : public QWidget {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
};

}  // namespace vantrel
