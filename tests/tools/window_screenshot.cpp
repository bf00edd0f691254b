// The main window as the program starts it, photographed for the README: its Welcome page on a
// stand-in notice page served from 127.0.0.1 (SampleSite.h), or with --offline on the build's
// own address, as it looks when no answer comes. Run it under an X server with a window manager
// (scripts/screenshot.sh, scripts/screenshot-scale2.sh); it writes a PNG of the whole screen.
//
//   window_screenshot OUT.png [--offline] [--about]

#include "app/MainFrm.h"
#include "app/ProgramStart.h"
#include "dialogs/AboutFrm.h"
#include "dialogs/DialogSupport.h"
#include "platform/Application.h"
#include "tests/support/SampleSite.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool offline = args.removeAll(QStringLiteral("--offline")) > 0;
    const bool about = args.removeAll(QStringLiteral("--about")) > 0;
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        std::fprintf(stderr, "usage: window_screenshot OUT.png [--offline] [--about]\n");
        return 64;
    }
    const QString out = args.first();

    // The entry routine's start-up, step for step.
    const ProgramStart start(argv[0]);

    LocalHttpServer site;
    SampleSite::serveNotice(site);
    if (!offline && !site.start())
        return 2;

    ProgramWindows program;
    TMainForm* mainForm = program.mainForm();
    if (!offline)
        MainFrm::WelcomeURL = site.url(QLatin1String(SampleSite::kNoticePath));

    bool loaded = false;
    QObject::connect(mainForm, &TMainForm::welcomeBrowserCreated, mainForm,
                     [&loaded](QWebEngineView* browser) {
                         QObject::connect(browser, &QWebEngineView::loadFinished, browser,
                                          [&loaded](bool) { loaded = true; });
                     });

    mainForm->show();
    if (!QTest::qWaitForWindowExposed(mainForm) || !QTest::qWaitFor([&] { return loaded; }, 30000)) {
        std::fprintf(stderr, "the Welcome page did not load\n");
        return 3;
    }
    if (about) {
        showRequestedDialogs({QStringLiteral("about")});
        if (!AboutFrm::AboutForm || !QTest::qWaitForWindowExposed(AboutFrm::AboutForm))
            return 4;
    }
    // Time for the page and the frames to settle.
    QTest::qWait(1000);
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(out);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(out));
    return saved ? 0 : 1;
}
