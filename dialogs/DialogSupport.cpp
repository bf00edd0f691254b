#include "DialogSupport.h"

#include "AboutFrm.h"
#include "FBAppSettingsFrm.h"
#include "VersionFrm.h"
#include "platform/ui/Look.h"
#include "resources/Resources.h"

namespace {
const DialogOwner* currentOwner = nullptr;
}

DialogOwner::DialogOwner(QWidget* window, const ImageList& smallImages)
    : m_window(window)
    , m_smallImages(&smallImages)
    , m_previous(currentOwner)
{
    currentOwner = this;
}

DialogOwner::~DialogOwner()
{
    currentOwner = m_previous;
}

QWidget* DialogOwner::window()
{
    return currentOwner ? currentOwner->m_window : nullptr;
}

const ImageList* DialogOwner::smallImages()
{
    return currentOwner ? currentOwner->m_smallImages : nullptr;
}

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
