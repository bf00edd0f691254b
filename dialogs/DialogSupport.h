#pragma once

#include <QString>

#include <memory>

class TAboutForm;
class TFBAppSettingsForm;
class TVersionForm;

// Registers the dialogs' glyphs and pictures, which live in a static library, and their fonts.
void initDialogResources();

// Shows the About box and/or the settings dialog over the main window, as the command line
// asked (the dialogs exist already).
void showRequestedDialogs(bool about, bool settings);

// The three dialogs start-up makes, hidden, in their order (version notice, About, settings),
// each behind its unit's window reference for as long as this object lives. The main window
// must exist first: its state and images are what they read.
class HiddenDialogs
{
public:
    HiddenDialogs();
    ~HiddenDialogs();
    HiddenDialogs(const HiddenDialogs&) = delete;
    HiddenDialogs& operator=(const HiddenDialogs&) = delete;

    TVersionForm* versionForm() const { return m_versionForm.get(); }

private:
    std::unique_ptr<TVersionForm> m_versionForm;
    std::unique_ptr<TAboutForm> m_aboutForm;
    std::unique_ptr<TFBAppSettingsForm> m_fbAppSettingsForm;
};
