// The program as the entry routine starts it, with its Welcome page on an address given here and
// its scripts on without the sandbox: what tst_welcomepage runs in a process of its own, so that
// its output and its end are the program's own. Lines on standard input act as the user:
// "click" (the middle of the page), "close button" (the ribbon's Close), "close" (the window's
// own close, as its title bar's button). A window other than the main one that appears is named
// on standard error ("window shown: ...") and closed.
//
//   welcome_trial URL

#include "app/MainFrm.h"
#include "app/ProgramStart.h"
#include "app/WelcomePage.h"
#include "platform/Application.h"
#include "tests/support/WelcomeTestSupport.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: welcome_trial URL\n");
        return 64;
    }
    const QString url = QString::fromLocal8Bit(argv[1]);
    const ProgramStart start(argv[0]);
    WelcomePage::runScriptsWithoutSandboxForTests(true);

    ProgramWindows program;
    TMainForm* mainForm = program.mainForm();
    MainFrm::WelcomeURL = url;
    auto windows = std::make_unique<WebTest::WindowWatch>(mainForm);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, mainForm, [&] {
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QByteArray command = pending.left(end);
            if (command == "click" && mainForm->welcomeBrowser()) {
                QWidget* target = mainForm->welcomeBrowser()->focusProxy();
                QTest::mouseClick(target ? target : mainForm->welcomeBrowser(), Qt::LeftButton, {},
                                  mainForm->welcomeBrowser()->rect().center());
            } else if (command == "close button") {
                QTest::mouseClick(mainForm->findChild<QToolButton*>(QStringLiteral("CloseBtn")), Qt::LeftButton);
            } else if (command == "close") {
                mainForm->close();
            }
        }
    });

    mainForm->show();
    const int rc = Application::exec();
    for (const QString& seen : std::as_const(windows->seen))
        std::fprintf(stderr, "window shown: %s\n", qPrintable(seen));
    windows.reset();
    return rc;
}
