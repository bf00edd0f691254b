#include "AboutFrm.h"
#include "Application.h"
#include "FBAppSettingsFrm.h"
#include "Look.h"
#include "MainFrm.h"
#include "UpdateCheck.h"
#include "VersionFrm.h"

#include <QTimer>
#include <memory>
#include <optional>

int main(int argc, char* argv[])
{
    // The embedded browser shares its OpenGL context with the widgets; this must precede the
    // application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // On other cores while the application object is built.
    Look::prepareFonts();
    TMainForm::preparePictures();
    Application app(argc, argv);

    // The main window comes first: its creation handler fills the shared state the dialogs read.
    auto mainForm = std::make_unique<TMainForm>();
    MainFrm::MainForm = mainForm.get();

    // The dialogs exist for the whole run, hidden until something shows them. They are made in
    // order right after the main window's first frame, which thus does not wait for them, before
    // the browser engine starts and before the event loop handles anything else.
    std::unique_ptr<TVersionForm> versionForm;
    std::unique_ptr<TAboutForm> aboutForm;
    std::unique_ptr<TFBAppSettingsForm> fbAppSettingsForm;
#ifdef HARROWFINCH_UPDATE_CHECK
    // Destroyed before the notice it may show, which stops a check still under way.
    std::optional<UpdateCheck> updateCheck;
#endif
    QObject::connect(mainForm.get(), &TMainForm::firstFrameDrawn, mainForm.get(), [&] {
        versionForm = std::make_unique<TVersionForm>();
        VersionFrm::VersionForm = versionForm.get();
        aboutForm = std::make_unique<TAboutForm>();
        AboutFrm::AboutForm = aboutForm.get();
        fbAppSettingsForm = std::make_unique<TFBAppSettingsForm>();
        FBAppSettingsFrm::FBAppSettingsForm = fbAppSettingsForm.get();
#ifdef HARROWFINCH_UPDATE_CHECK
        // Started from the event loop, so neither the window nor its Welcome page waits for it.
        updateCheck.emplace(versionForm.get());
        QTimer::singleShot(0, &*updateCheck, [&updateCheck] { updateCheck->start(MainFrm::siteBase()); });
#endif
    });

    mainForm->show();
    const int rc = Application::exec();
    FBAppSettingsFrm::FBAppSettingsForm = nullptr;
    AboutFrm::AboutForm = nullptr;
    VersionFrm::VersionForm = nullptr;
    MainFrm::MainForm = nullptr;
    return rc;
}
