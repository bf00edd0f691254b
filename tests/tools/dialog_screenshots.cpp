// Shows each dialog over the main window and saves what the screen shows as PNG files, for
// the README. Run it under an X server (scripts/dialog-screenshots.sh uses xvfb-run).

#include "dialogs/DialogSupport.h"
#include "dialogs/VersionFrm.h"
#include "platform/Application.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MainWindowTestSupport.h"
#include "tests/support/SampleSite.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>
#include <atomic>
#include <cstdio>

namespace {

bool shoot(QWidget* dialog, const QWidget* owner, const QString& file)
{
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog))
        return false;
    QTest::qWait(400);
    const QRect area = owner->frameGeometry().united(dialog->frameGeometry()).adjusted(-8, -8, 8, 8);
    const QPixmap shot
        = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    dialog->hide();
    const bool saved = shot.save(file);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    // The main window's browser shares its OpenGL context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(out);

    // The maker's server: the stand-in notice page for the Welcome page, and the version
    // notice's message, short, then none. One handler serves both messages: the server keeps
    // the first handler registered for a path.
    LocalHttpServer server;
    SampleSite::serveNotice(server);
    std::atomic<bool> withMessage = true;
    server.server().Get(
        "/apps/harrowfinch/versionMessage.php", [&withMessage](const httplib::Request&, httplib::Response& res) {
            if (!withMessage) {
                res.set_content(" \r\n", "text/html");
                return;
            }
            res.set_content(
                "<b>Harrowfinch 1.1</b> is out.\r\nIt starts faster and remembers your settings.<br>"
                "<br>Read the <a href=\"http://www.corvane.example/apps/harrowfinch/help.php\">release "
                "notes</a>.",
                "text/html");
        });
    if (!server.start())
        return 2;

    auto main = makeMainForm();
    MainFrm::VersionMessageURL = server.url(QStringLiteral("/apps/harrowfinch/versionMessage.php"));
    MainFrm::WelcomeURL = server.url(QLatin1String(SampleSite::kNoticePath));
    // What the update check found, as the notice shows it.
    MainFrm::SOFTCHECKEDVERSION = QStringLiteral("1.1.0.0");
    bool loaded = false;
    QObject::connect(main.get(), &TMainForm::welcomeBrowserCreated, main.get(),
                     [&loaded](QWebEngineView* browser) {
                         QObject::connect(browser, &QWebEngineView::loadFinished, browser,
                                          [&loaded](bool) { loaded = true; });
                     });
    main->setGeometry(140, 120, 800, 600);
    main->show();
    if (!QTest::qWaitForWindowExposed(main.get()) || !QTest::qWaitFor([&loaded] { return loaded; }, 30000))
        return 3;
    QTest::qWait(1000);

    MainFrm::AppKey = QStringLiteral("284951735180024");
    MainFrm::AppSecret = QStringLiteral("0f3c1d2e9b8a7c6d5e4f3a2b1c0d9e8f");
    const HiddenDialogs dialogs;

    // NAME.png for every window of the window table; the notice once more without its message.
    bool ok = true;
    for (const QString& name : HiddenDialogs::names())
        ok = shoot(dialogs.window(name), main.get(), out + u'/' + name + QStringLiteral(".png")) && ok;
    withMessage = false;
    ok = shoot(dialogs.versionForm(), main.get(), out + QStringLiteral("/notice-no-message.png")) && ok;
    return ok ? 0 : 1;
}
