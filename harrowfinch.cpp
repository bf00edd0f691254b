#include "AboutFrm.h"
#include "Application.h"
#include "CommandLine.h"
#include "DialogSupport.h"
#include "FBAppSettingsFrm.h"
#include "MainFrm.h"
#include "UpdateCheck.h"
#include "VersionFrm.h"
#include "header.h"

#include <QTimer>
#include <memory>

int main(int argc, char* argv[])
{
    // Answered before any connection to the window system, so they work without a display.
    const CommandLine options
        = CommandLine::parse(CommandLine::arguments(argc, argv), GetSoftwareVersion({}, QStringLiteral("%d.%d.%d.%d")));
    if (options.outcome != CommandLine::Outcome::Run)
        return options.answer();

    // The embedded browser shares its OpenGL context with the widgets; this must precede the
    // application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The toolkit's own options (-reverse, -style, ...) are not ours: it sees only the program.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    Application app(qtArgc, qtArgv);
    // Ties the windows to the desktop entry (its icon and name on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral(HARROWFINCH_APP_ID));
    // The dialogs' frames show the program's icon too.
    QApplication::setWindowIcon(harrowfinchIcon());

    // The main window comes first: its creation handler fills the shared state the dialogs read.
    auto mainForm = std::make_unique<TMainForm>();
    MainFrm::MainForm = mainForm.get();

    // The dialogs exist for the whole run, hidden until something shows them.
    auto versionForm = std::make_unique<TVersionForm>();
    VersionFrm::VersionForm = versionForm.get();
    auto aboutForm = std::make_unique<TAboutForm>();
    AboutFrm::AboutForm = aboutForm.get();
    auto fbAppSettingsForm = std::make_unique<TFBAppSettingsForm>();
    FBAppSettingsFrm::FBAppSettingsForm = fbAppSettingsForm.get();

    mainForm->show();
#ifdef HARROWFINCH_UPDATE_CHECK
    // Started from the event loop, so neither the window nor its Welcome page waits for it;
    // destroyed before the notice it may show, which stops a check still under way.
    UpdateCheck updateCheck(versionForm.get());
    QTimer::singleShot(0, &updateCheck, [&updateCheck] { updateCheck.start(MainFrm::siteBase()); });
#endif
    QTimer::singleShot(0, mainForm.get(), [&options] { ShowRequestedDialogs(options.about, options.settings); });
    const int rc = Application::exec();
    FBAppSettingsFrm::FBAppSettingsForm = nullptr;
    AboutFrm::AboutForm = nullptr;
    VersionFrm::VersionForm = nullptr;
    MainFrm::MainForm = nullptr;
    return rc;
}
