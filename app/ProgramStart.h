#pragma once

#include "platform/Application.h"

#include <optional>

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
