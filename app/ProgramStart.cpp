#include "ProgramStart.h"

#include "HeadStart.h"

#include <QGuiApplication>

ProgramStart::ProgramStart(char* program)
{
    // The embedded browser shares its OpenGL context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // On other cores while the application object is built.
    HeadStart::begin();
    m_argv[0] = program;
    m_app.emplace(m_argc, m_argv);
    // Ties the windows to the desktop entry (its icon and name on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral(HARROWFINCH_APP_ID));
}
