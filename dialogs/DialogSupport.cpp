/*
 * Keeps a stack of DialogOwner objects through one file-level pointer, so the static accessors
 * return the innermost living owner. Also registers dialog resources and, through the
 * HARROWFINCH_WINDOWS table macro, creates, publishes, shows, names and tears down every table
 * window. All these functions expand the same table, so positions and names stay in step.
 */
#include "DialogSupport.h"

#include "dialogs/WindowForms.h"
#include "platform/ui/Look.h"
#include "resources/Resources.h"

namespace {
// The innermost living owner; null when none lives.
const DialogOwner* currentOwner = nullptr;
}

DialogOwner::DialogOwner(QWidget* window, const ImageList& smallImages)
    : m_window(window)
    , m_smallImages(&smallImages)
    , m_previous(currentOwner)
{
    // Owners must die in reverse order of creation, or the pointer is left on a destroyed owner.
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

void showRequestedDialogs(const QStringList& windows)
{
    const auto bringUp = [](QWidget* dialog) {
        // A unit reference is null while no HiddenDialogs lives.
        if (!dialog)
            return;
        dialog->show();
        // Raise and activate after show, so the window comes up above the main window with focus.
        dialog->raise();
        dialog->activateWindow();
    };
#define HARROWFINCH_SHOW(name, cls, unit, reference, title, optionHelp)                                      \
    if (windows.contains(QLatin1String(#name)))                                                              \
        bringUp(unit::reference);
    HARROWFINCH_WINDOWS(HARROWFINCH_SHOW)
#undef HARROWFINCH_SHOW
}

HiddenDialogs::HiddenDialogs()
{
#define HARROWFINCH_MAKE(name, cls, unit, reference, title, optionHelp)                                      \
    {                                                                                                        \
        auto form = std::make_unique<cls>();                                                                 \
        unit::reference = form.get();                                                                        \
        m_windows.push_back(std::move(form));                                                                \
    }
    HARROWFINCH_WINDOWS(HARROWFINCH_MAKE)
#undef HARROWFINCH_MAKE
}

HiddenDialogs::~HiddenDialogs()
{
#define HARROWFINCH_FORGET(name, cls, unit, reference, title, optionHelp) unit::reference = nullptr;
    // References are cleared before any window is destroyed, so nothing reaches a dying window
    // through them.
    HARROWFINCH_WINDOWS(HARROWFINCH_FORGET)
#undef HARROWFINCH_FORGET
    // The last made goes first.
    while (!m_windows.empty())
        m_windows.pop_back();
}

TVersionForm* HiddenDialogs::versionForm() const
{
    return VersionFrm::VersionForm;
}

QWidget* HiddenDialogs::window(const QString& name) const
{
    const qsizetype index = names().indexOf(name);
    // Valid because names() and m_windows follow the same table order; the third name maps to
    // m_windows[2], and an unknown name gives -1, so null.
    return index < 0 ? nullptr : m_windows[std::size_t(index)].get();
}

QStringList HiddenDialogs::names()
{
    QStringList list;
#define HARROWFINCH_NAME(name, cls, unit, reference, title, optionHelp) list << QStringLiteral(#name);
    HARROWFINCH_WINDOWS(HARROWFINCH_NAME)
#undef HARROWFINCH_NAME
    return list;
}
