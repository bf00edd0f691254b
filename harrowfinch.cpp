#include "AboutFrm.h"
#include "Application.h"
#include "FBAppSettingsFrm.h"
#include "MainFrm.h"
#include "VersionFrm.h"

#include <memory>

int main(int argc, char* argv[])
{
    // The embedded browser shares its OpenGL context with the widgets; this must precede the
    // application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);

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
    const int rc = Application::exec();
    FBAppSettingsFrm::FBAppSettingsForm = nullptr;
    AboutFrm::AboutForm = nullptr;
    VersionFrm::VersionForm = nullptr;
    MainFrm::MainForm = nullptr;
    return rc;
}
