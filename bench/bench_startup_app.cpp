// Harrowfinch's own start-up, as the entry routine does it, with the Welcome page pointed at
// the benchmark's local server (argument 1) before the window is shown.

#include "Application.h"
#include "MainFrm.h"
#include "StartupProbe.h"

#include <memory>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    if (argc < 2)
        return 64;

    auto mainForm = std::make_unique<TMainForm>();
    MainFrm::MainForm = mainForm.get();
    MainFrm::WelcomeURL = QString::fromLocal8Bit(argv[1]);
    StartupProbe::reportWhenReady(mainForm.get(),
                                  mainForm->findChild<QWebEngineView*>(QStringLiteral("WelcomeBrowser")));

    mainForm->show();
    const int rc = Application::exec();
    MainFrm::MainForm = nullptr;
    return rc;
}
