#pragma once

#include "dialogs/DialogSupport.h"
#include "platform/Application.h"

#include <memory>
#include <optional>

class TMainForm;

// The entry routine's start-up up to the main window, in one place so that the start-up
// benchmark and the screenshot tool run the program's own sequence: the head start and the
// shared OpenGL context (both must precede the application object), the application object,
// which sees only the program's name (the toolkit's own options are not ours), and the desktop
// entry the windows belong to.
class ProgramStart
{
public:
    explicit ProgramStart(char* program);
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

private:
    // QApplication keeps a reference to its argument count for its whole life.
    int m_argc = 1;
    char* m_argv[2] {};
    std::optional<Application> m_app;
};

// The windows as start-up makes them, in one place for the same reason: the main window first
// (its creation fills the shared state the others read), named as its unit's window reference
// and as the dialogs' owner, its icon the application's; then, right after its first frame,
// which thus does not wait for them, and before the browser engine starts, the hidden windows
// of the window table. All live as long as this object; show the main window to begin.
class ProgramWindows
{
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    TMainForm* mainForm() const { return m_mainForm.get(); }
    // Null before the main window's first frame. A handler of TMainForm::firstFrameDrawn
    // connected after this object was made finds them made.
    HiddenDialogs* dialogs() { return m_dialogs ? &*m_dialogs : nullptr; }

private:
    std::unique_ptr<TMainForm> m_mainForm;
    std::optional<DialogOwner> m_owner;
    std::optional<HiddenDialogs> m_dialogs;
};
