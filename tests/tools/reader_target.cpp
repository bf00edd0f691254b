// The program's windows with known content, for tst_reader.py, which reads them from another
// process through the accessibility bus as a screen reader does.
//
//     reader_target all SETTINGS_FILE       main window and every window of the window table
//     reader_target NAME SETTINGS_FILE      main window and the table's window NAME (notice,
//                                           about, settings), active
//
// The Welcome page and the notice's message come from a server of its own on 127.0.0.1.
// Prints "ready" once every window is on the screen; ends when the main window closes or the
// application is asked to quit (the download link does that).

#include "dialogs/DialogSupport.h"
#include "platform/Application.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MainWindowTestSupport.h"

#include <QTest>
#include <cstdio>

namespace {

bool showAndWait(QWidget* window)
{
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

} // namespace

int main(int argc, char** argv)
{
    // The main window's browser shares its OpenGL context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    const QStringList args = app.arguments();
    const QStringList modes = QStringList {QStringLiteral("all")} + HiddenDialogs::names();
    if (args.size() != 3 || !modes.contains(args[1])) {
        std::fprintf(stderr, "usage: reader_target %s SETTINGS_FILE\n", qPrintable(modes.join(u'|')));
        return 2;
    }
    const QString mode = args[1];
    // A caret that blinks would make the look of a focused edit change on its own.
    QApplication::setCursorFlashTime(0);

    LocalHttpServer server;
    server.server().Get("/notice.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<!DOCTYPE html><html><head><title>Welcome</title></head><body>"
                        "<h1>Welcome to Harrowfinch</h1><p>News from Corvane.</p></body></html>",
                        "text/html; charset=utf-8");
    });
    server.server().Get(
        "/apps/harrowfinch/versionMessage.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<b>Harrowfinch 1.1</b> is out.<br>Read the "
                "<a href=\"http://www.corvane.example/apps/harrowfinch/notes.php\">Notes link</a>.",
                "text/html");
        });
    if (!server.start())
        return 3;

    auto main = makeMainForm();
    MainFrm::WelcomeURL = server.url(QStringLiteral("/notice.html"));
    MainFrm::VersionMessageURL = server.url(QStringLiteral("/apps/harrowfinch/versionMessage.php"));
    MainFrm::SoftIniFile = args[2];
    MainFrm::SOFTCHECKEDVERSION = QStringLiteral("1.1.0.0");
    if (!showAndWait(main.get()))
        return 4;

    const HiddenDialogs dialogs;
    for (const QString& name : HiddenDialogs::names()) {
        if (mode != QLatin1String("all") && mode != name)
            continue;
        QWidget* dialog = dialogs.window(name);
        if (!showAndWait(dialog))
            return 5;
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            return 6;
    }

    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
