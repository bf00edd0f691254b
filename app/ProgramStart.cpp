#include "ProgramStart.h"

#include "HeadStart.h"
#include "MainFrm.h"

#include <QApplication>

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

ProgramWindows::ProgramWindows()
    : m_mainForm(std::make_unique<TMainForm>())
{
    MainFrm::MainForm = m_mainForm.get();
    // The dialogs' frames show the program's icon too.
    QApplication::setWindowIcon(m_mainForm->windowIcon());
    m_owner.emplace(m_mainForm.get(), m_mainForm->cxSmallImages);
    QObject::connect(m_mainForm.get(), &TMainForm::firstFrameDrawn, m_mainForm.get(), [this] { m_dialogs.emplace(); });
}

ProgramWindows::~ProgramWindows()
{
    MainFrm::MainForm = nullptr;
}
