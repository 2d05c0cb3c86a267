// Takes the README's screenshots of the main window: vantrel_screenshots
// OUTPUT_FOLDER. Each scene runs on a fresh data folder holding the default
// files, at a handheld or a desktop size; the window paints itself into a
// picture (QWidget::grab), with an open menu drawn over it where it opened.
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <cstdio>
#include <functional>

#include "platform_qt/Resources.h"
#include "tests/TestUtil.h"
#include "ui/CFeedTree.h"
#include "ui/CMainFrame.h"
#include "ui/CUpdateController.h"
#include "update/CItemStore.h"

namespace vantrel {
namespace {

// Each scene builds its own window, puts it in the state to show, paints it to a file and destroys
// it before the next one begins. Scene does this with a set-up function from the caller, and
// Picture does the painting. Run chooses the list of scenes by the device pixel ratio. The palette
// belongs to the whole application and stays set, so the light scenes must come before the dark
// ones. The exit code is 0 only if all the chosen scenes were saved.
void Settle() {
    // More than one round, because handling one event can post others, such as a repaint after a
    // layout.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

// The window with its menu (if open) drawn over it.
QImage Picture(CMainFrame& frame) {
    Settle();
    QImage image = frame.grab().toImage();
    // A menu is a window of its own, so the grab of the frame does not contain it.
    QMenu* menu = frame.SoftKeys()->Menu();
    if (menu && menu->isVisible()) {
        QPainter painter(&image);
        // A menu's position is in screen coordinates: with the frame's inside at (100, 50), a menu
        // at (100, 300) is drawn at (0, 250). The image keeps its device pixel ratio, so the same
        // arithmetic holds at double density.
        const QPoint at = frame.mapFromGlobal(menu->pos());
        painter.drawPixmap(at, menu->grab());
        for (QMenu* sub : menu->findChildren<QMenu*>()) {
            if (sub->isVisible()) {
                painter.drawPixmap(frame.mapFromGlobal(sub->pos()), sub->grab());
            }
        }
    }
    return image;
}

// Searches two levels, each category before its own feeds, and the first equal text wins. The
// catalogue keeps ownership of the node; null means no match.
CCatalogueNode* FindNode(CCatalogue& catalogue, std::u16string_view text) {
    for (const auto& category : catalogue.Categories()) {
        if (category->text == text) {
            return category.get();
        }
        for (const auto& feed : category->Children()) {
            if (feed->text == text) {
                return feed.get();
            }
        }
    }
    return nullptr;
}

bool Scene(const QString& folder, const QString& name, QSize size,
           const std::function<void(CMainFrame&)>& setUp) {
    // Declared before the frame, so the folder exists when the frame is built and is removed only
    // after the frame is gone.
    test::CTempFolder data;
    CMainFrame frame;
    if (!frame.Usable()) {
        return false;
    }
    frame.resize(size);
    frame.show();
    // The window has its final size and layout before setUp runs, so a menu opened there appears
    // at the right place.
    Settle();
    setUp(frame);
    const QString path = folder + QLatin1Char('/') + name;
    const bool saved = Picture(frame).save(path);
    std::printf("%s %s\n", saved ? "wrote" : "cannot write", qPrintable(path));
    // Hidden only now, since Picture draws visible menus only.
    if (QMenu* menu = frame.SoftKeys()->Menu()) {
        menu->hide();
    }
    return saved;
}

// Needs a first category with at least two children: it selects the second one, and neither index
// is checked.
void OpenFirstCategory(CMainFrame& frame) {
    CCatalogue& catalogue = frame.Catalogue();
    catalogue.Categories().front()->expanded = true;
    catalogue.Select(catalogue.Categories().front()->Children()[1].get());
}

// Setting a role without a colour group covers active, inactive and disabled alike. Roles not
// named here keep their default colours.
QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::AlternateBase, QColor(44, 44, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Mid, QColor(80, 80, 80));
    return dark;
}

// At a device pixel ratio of 2 (QT_SCALE_FACTOR=2): the phone and the
// desktop pictures at twice the pixels, "...@2x.png".
int RunDoubleDensity(const QString& folder) {
    bool ok = Scene(folder, "tree-480x640@2x.png", {480, 640}, [](CMainFrame& frame) {
        frame.Catalogue().ExpandAllCategories();
        frame.Catalogue().Select(FindNode(frame.Catalogue(), u"新闻"));
    });
    QApplication::setPalette(DarkPalette());
    // Unlike &&, &= still runs the scene when an earlier one failed, so one failure does not cost
    // the other pictures.
    ok &= Scene(folder, "dark-1280x800@2x.png", {1280, 800}, [](CMainFrame& frame) {
        frame.Catalogue().ExpandAllCategories();
        frame.Catalogue().Select(FindNode(frame.Catalogue(), u"Hacker News"));
    });
    return ok ? 0 : 1;
}

int Run(const QString& folder) {
    // A ratio of 1.25 still takes the ordinary set below; 2 takes the double-density one.
    if (qApp->devicePixelRatio() > 1.5) {
        return RunDoubleDensity(folder);
    }
    bool ok = true;
    ok &= Scene(folder, "tree-240x320.png", {240, 320}, OpenFirstCategory);
    ok &= Scene(folder, "menu-240x320.png", {240, 320}, [](CMainFrame& frame) {
        OpenFirstCategory(frame);
        frame.SoftKeys()->PopupMenu();
        Settle();
    });
    ok &= Scene(folder, "update-480x640.png", {480, 640}, [](CMainFrame& frame) {
        CCatalogue& catalogue = frame.Catalogue();
        catalogue.ExpandAllCategories();
        catalogue.Select(FindNode(catalogue, u"新闻"));
        if (CCatalogueNode* node = FindNode(catalogue, u"BBC 中文网")) {
            node->image = IMAGE_FEED_UPDATING;
        }
        if (CCatalogueNode* node = FindNode(catalogue, u"NPR News")) {
            node->image = IMAGE_FEED_FAILED;
        }
        // The icons were written straight into the nodes, so the catalogue has to announce the
        // change itself.
        catalogue.NotifyChanged();
        // The signal is emitted on the controller's behalf: the window shows a running update
        // though this scene starts none.
        emit frame.Updates()->StateChanged(UpdateState::UpdatingAll);
        frame.SendProgress(PROGRESS_RANGE, 12);
        frame.SendProgress(PROGRESS_STEP, 350);
        frame.SendStatusText(u"正在更新:BBC 中文网");
    });
    QApplication::setPalette(DarkPalette());
    ok &= Scene(folder, "dark-800x600.png", {800, 600}, [](CMainFrame& frame) {
        frame.Catalogue().ExpandAllCategories();
        frame.Catalogue().Select(FindNode(frame.Catalogue(), u"Hacker News"));
    });
    return ok ? 0 : 1;
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    vantrel::InitResources();
    // Checked after QApplication has taken its own options out of argc and argv: "-platform
    // offscreen out" leaves just the folder. Wrong usage exits with 2, a failed scene with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    return vantrel::Run(QString::fromLocal8Bit(argv[1]));
}
