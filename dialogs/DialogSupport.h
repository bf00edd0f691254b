#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ImageList;
class QWidget;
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

// Shows the windows of those names in the window table (platform/WindowTable.h) over the main
// window, as the command line asked (the windows exist already); other names are ignored.
void showRequestedDialogs(const QStringList& windows);

// The windows of the window table, which start-up makes hidden in the table's order, each
// behind its unit's window reference for as long as this object lives. The shared state must be
// filled and the owner named first: that is what they read.
class HiddenDialogs
{
public:
    HiddenDialogs();
    ~HiddenDialogs();
    HiddenDialogs(const HiddenDialogs&) = delete;
    HiddenDialogs& operator=(const HiddenDialogs&) = delete;

    TVersionForm* versionForm() const;
    // The window of that name in the table; null for any other name.
    QWidget* window(const QString& name) const;
    // Every name in the table, in its order.
    static QStringList names();

private:
    std::vector<std::unique_ptr<QWidget>> m_windows;
};
