// The yardstick of the first item page: the smallest program that starts and
// shows one QWebEngineView with a small page, at the main window's desktop
// size. With VANTREL_TEST_EVENTS set it prints "page" once the page has
// loaded and its text has come back from the page's renderer, which is when
// the program's item page reports "page ..." (ui/CWebPageView.cpp); it runs
// until it is killed. It starts the
// web engine as the program does: no OpenGL (software drawing), contexts
// shared, the sandbox off only as root.
#include <unistd.h>

#include <QApplication>
#include <QWebEngineView>
#include <cstdio>

namespace {

void Report(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    // As the program (shell/main.cpp): the sandbox is off only as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION") &&
        qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    const bool events = qEnvironmentVariableIsSet("VANTREL_TEST_EVENTS");
    if (events) {
        QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&view](bool ok) {
            if (ok) {
                view.page()->toPlainText([](const QString&) { Report("page"); });
            }
        });
    }
    view.setHtml(
        QStringLiteral("<html><body><h1>新闻标题</h1><p>Vantrel 的一页新闻。"
                       "A short page of news.</p></body></html>"));
    view.resize(420, 680);
    view.show();
    return QApplication::exec();
}
