#include "app/ProgramStart.h"
#include "app/MainFrm.h"
#include "app/UpdateCheck.h"
#include "dialogs/DialogSupport.h"
#include "dialogs/VersionFrm.h"
#include "helpers/header.h"
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/files/VersionInfo.h"

#include <QTimer>
#include <memory>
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

    // The main window comes first: its creation handler fills the shared state the dialogs read.
    auto mainForm = std::make_unique<TMainForm>();
    MainFrm::MainForm = mainForm.get();
    // The dialogs' frames show the program's icon too.
    QApplication::setWindowIcon(mainForm->windowIcon());
    const DialogOwner dialogOwner(mainForm.get(), mainForm->cxSmallImages);

    // The dialogs exist for the whole run, hidden until something shows them. They are made in
    // order right after the main window's first frame, which thus does not wait for them, before
    // the browser engine starts and before the event loop handles anything else.
    std::optional<HiddenDialogs> dialogs;
#ifdef HARROWFINCH_UPDATE_CHECK
    // Destroyed before the notice it may show, which stops a check still under way.
    std::optional<UpdateCheck> updateCheck;
#endif
    QObject::connect(mainForm.get(), &TMainForm::firstFrameDrawn, mainForm.get(), [&] {
        dialogs.emplace();
#ifdef HARROWFINCH_UPDATE_CHECK
        // Started from the event loop, so neither the window nor its Welcome page waits for it.
        // It asks nothing when harrowfinch.conf turns it off (UpdateCheck::isTurnedOff).
        updateCheck.emplace(dialogs->versionForm(), VersionInfo::fileVersionOf());
        QTimer::singleShot(0, &*updateCheck, [&updateCheck] { updateCheck->start(MainFrm::siteBase()); });
#endif
        // What the command line asked to see, once the dialogs exist.
        QTimer::singleShot(0, mainForm.get(), [&options] { showRequestedDialogs(options.windows); });
    });

    mainForm->show();
    const int rc = Application::exec();
    MainFrm::MainForm = nullptr;
    return rc;
}
