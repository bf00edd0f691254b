#pragma once

#include <QString>

#include <memory>

class ImageList;
class QWidget;
class TAboutForm;
class TFBAppSettingsForm;
class TVersionForm;

// The window the dialogs belong to, for as long as this object lives: they centre on it and
// take the look of its frame, the version notice names its caption, and the settings dialog's
// buttons borrow its small images. The entry routine names the main window; the dialogs read
// nothing else of it. Without an owner they stay where the platform puts them.
class DialogOwner
{
public:
    DialogOwner(QWidget* window, const ImageList& smallImages);
    ~DialogOwner();
    DialogOwner(const DialogOwner&) = delete;
    DialogOwner& operator=(const DialogOwner&) = delete;

    // Null while no owner lives.
    static QWidget* window();
    static const ImageList* smallImages();

private:
    QWidget* m_window;
    const ImageList* m_smallImages;
    const DialogOwner* m_previous;
};

// Registers the dialogs' glyphs and pictures, which live in a static library, and their fonts.
void initDialogResources();

// Shows the About box and/or the settings dialog over the main window, as the command line
// asked (the dialogs exist already).
void showRequestedDialogs(bool about, bool settings);

// The three dialogs start-up makes, hidden, in their order (version notice, About, settings),
// each behind its unit's window reference for as long as this object lives. The shared state
// must be filled and the owner named first: that is what they read.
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
