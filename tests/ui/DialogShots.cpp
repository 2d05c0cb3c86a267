// Renders the dialogs of the feed tree screen at a handheld size (240x320)
// and a desktop size (640x480) into PNG files, for the README's gallery:
//   vantrel_dialog_shots OUTPUT_FOLDER
// It uses a temporary data folder and simulated network interfaces, and
// sends nothing over the network.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

#include "base/CSettings.h"
#include "platform/NetInterfaces.h"
#include "platform/Paths.h"
#include "platform_qt/Resources.h"
#include "ui/CAboutDialog.h"
#include "ui/CCategoryDialog.h"
#include "ui/CFeedDialog.h"
#include "ui/CNetworkDialog.h"
#include "ui/CSyncAccountDialog.h"

using namespace vantrel;

namespace {

// Saves one picture for each pairing of a dialog with a window size. main prepares the
// application, the data folder and the interface list first, because the factories build their
// dialogs from that state. Each factory gets an owner widget from Render, which shows the dialog
// on it, grabs it and saves the file. Some factories capture the settings in main by reference, so
// the settings have to outlive the table. A picture that can't be written is counted and turns the
// exit code to 1.
struct CShot {
    const char* name;
    std::function<CShellDialog*(QWidget* owner)> make;
};

bool Render(const CShot& shot, const QSize& size, const QString& file) {
    // Only the owner gets the requested size; the dialog is shown without one being set on it
    // here.
    QWidget owner;
    owner.setGeometry(QRect(QPoint(0, 0), size));
    owner.show();
    CShellDialog* dialog = shot.make(&owner);
    dialog->show();
    // Runs the event loop for 50 ms so that pending layout and paint events are handled before the
    // grab.
    QTest::qWait(50);
    const bool saved = dialog->grab().save(file);
    // Deleted while the owner still exists, since the dialog was built with a pointer to it.
    delete dialog;
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    InitResources();
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel_dialog_shots OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir data;
    SetAppFolder(data.path().toStdU16String());
    SetNetInterfaceSource([] {
        return std::vector<CNetInterface>{{"eth0", true, true, false},
                                          {"wlan0", true, true, false}};
    });
    CSettings settings;
    settings.connection = 2;
    settings.storeOffline = true;

    const CShot shots[] = {
        {"category",
         [](QWidget* owner) {
             auto* dialog = new CCategoryDialog(u"", owner);
             dialog->findChild<QLineEdit*>("1003")->setText(QStringLiteral("科技新闻"));
             return dialog;
         }},
        {"feed",
         [&](QWidget* owner) {
             return new CFeedDialog(
                 u"https://example.com/news/rss.xml", u"示例新闻", settings, [] { return true; },
                 owner);
         }},
        {"network", [&](QWidget* owner) { return new CNetworkDialog(settings, owner); }},
        {"sync",
         [](QWidget* owner) {
             return new CSyncAccountDialog({"https://rss.example.com/api/greader.php", "reader"},
                                           "api-password", u"", owner);
         }},
        {"about", [](QWidget* owner) { return new CAboutDialog(owner); }},
    };
    const struct {
        const char* name;
        QSize size;
    } sizes[] = {{"handheld", {240, 320}}, {"desktop", {640, 480}}};

    int failures = 0;
    for (const CShot& shot : shots) {
        for (const auto& size : sizes) {
            const QString file =
                output.filePath(QStringLiteral("dialog-%1-%2.png").arg(shot.name, size.name));
            if (!Render(shot, size.size, file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                ++failures;
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
