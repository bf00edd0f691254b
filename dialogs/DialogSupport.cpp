#include "DialogSupport.h"

#include "AboutFrm.h"
#include "FBAppSettingsFrm.h"
#include "VersionFrm.h"
#include "platform/ui/Look.h"
#include "resources/Resources.h"

void initDialogResources()
{
    harrowfinchInitResources();
    // Registers the fonts the dialogs name.
    Look::windowFont();
}

void showRequestedDialogs(bool about, bool settings)
{
    const auto bringUp = [](QWidget* dialog) {
        if (!dialog)
            return;
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };
    if (about)
        bringUp(AboutFrm::AboutForm);
    if (settings)
        bringUp(FBAppSettingsFrm::FBAppSettingsForm);
}

HiddenDialogs::HiddenDialogs()
{
    m_versionForm = std::make_unique<TVersionForm>();
    VersionFrm::VersionForm = m_versionForm.get();
    m_aboutForm = std::make_unique<TAboutForm>();
    AboutFrm::AboutForm = m_aboutForm.get();
    m_fbAppSettingsForm = std::make_unique<TFBAppSettingsForm>();
    FBAppSettingsFrm::FBAppSettingsForm = m_fbAppSettingsForm.get();
}

HiddenDialogs::~HiddenDialogs()
{
    FBAppSettingsFrm::FBAppSettingsForm = nullptr;
    AboutFrm::AboutForm = nullptr;
    VersionFrm::VersionForm = nullptr;
}
