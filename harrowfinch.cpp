#include "Application.h"
#include "MainFrm.h"

#include <memory>

int main(int argc, char* argv[])
{
    // The embedded browser shares its OpenGL context with the widgets; this must precede the
    // application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);

    // The main window comes first: its creation handler fills the shared state the dialogs read.
    auto mainForm = std::make_unique<TMainForm>();
    MainFrm::MainForm = mainForm.get();

    mainForm->show();
    const int rc = Application::exec();
    MainFrm::MainForm = nullptr;
    return rc;
}
