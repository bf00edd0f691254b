#include "app/MainFrm.h"
#include "app/ProgramStart.h"
#include "app/UpdateCheck.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/VersionFrm.h"
#include "helpers/header.h"
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/files/VersionInfo.h"

#include <QTimer>
#include <optional>

int main(int argc, char* argv[])
{
    // Answered before any connection to the window system, so they work without a display.
    const CommandLine options = CommandLine::parse(CommandLine::arguments(argc, argv), [] {
        return GetSoftwareVersion({}, QStringLiteral("%d.%d.%d.%d"));
    });
    if (options.outcome != CommandLine::Outcome::Run)
        return options.answer();

    // The toolkit's own options (-reverse, -style, ...) are not ours: it sees only the program.
    const ProgramStart start(argv[0]);

    // The main window, and after its first frame the dialogs, hidden until something shows them.
    ProgramWindows windows;
    TMainForm* mainForm = windows.mainForm();
#ifdef HARROWFINCH_UPDATE_CHECK
    // Destroyed before the notice it may show, which stops a check still under way.
    std::optional<UpdateCheck> updateCheck;
#endif
    QObject::connect(mainForm, &TMainForm::firstFrameDrawn, mainForm, [&] {
#ifdef HARROWFINCH_UPDATE_CHECK
        // Made and started from the event loop, so neither the window nor its Welcome page waits
        // for it, nor for reading our own version. It asks nothing when harrowfinch.conf turns it
        // off (UpdateCheck::isTurnedOff).
        QTimer::singleShot(0, mainForm, [&] {
            updateCheck.emplace(windows.dialogs()->versionForm(), VersionInfo::fileVersionOf());
            updateCheck->start(MainFrm::siteBase());
        });
#endif
        // What the command line asked to see, once the dialogs exist.
        QTimer::singleShot(0, mainForm, [&options] { showRequestedDialogs(options.windows); });
    });

    mainForm->show();
    return Application::exec();
}
