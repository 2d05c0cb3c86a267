// The yardstick of the start-up benchmark: the smallest Qt Widgets window
// (one label), shown at the main window's desktop size. With
// VANTREL_TEST_EVENTS set it prints "first-frame" once its first frame has
// been painted, as the program does; it runs until it is killed.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace {

class CFirstFrameWatch : public QObject {
public:
    explicit CFirstFrameWatch(QWidget* window) : QObject(window) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                std::printf("first-frame\n");
                std::fflush(stdout);
            });
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Vantrel"));
    window.setAlignment(Qt::AlignCenter);
    if (qEnvironmentVariableIsSet("VANTREL_TEST_EVENTS")) {
        new CFirstFrameWatch(&window);
    }
    window.resize(420, 680);
    window.show();
    return QApplication::exec();
}
