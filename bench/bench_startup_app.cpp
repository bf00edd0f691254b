// Harrowfinch's own start-up, step for step as the entry routine does it (without the update
// check, which would ask the real site), with the Welcome page pointed at the benchmark's
// local server before the window is shown.
//
//   bench_startup_app URL           until the window is shown and its page has loaded
//   bench_startup_app --frame URL   until the window's first frame is drawn

#include "StartupProbe.h"
#include "app/MainFrm.h"
#include "app/ProgramStart.h"
#include "platform/Application.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    const ProgramStart start(argv[0]);
    const bool frameOnly = argc > 2 && qstrcmp(argv[1], "--frame") == 0;
    if (argc < (frameOnly ? 3 : 2))
        return 64;

    ProgramWindows program;
    TMainForm* mainForm = program.mainForm();
    MainFrm::WelcomeURL = QString::fromLocal8Bit(argv[frameOnly ? 2 : 1]);
    if (frameOnly) {
        StartupProbe::reportFirstFrame(mainForm);
    } else {
        QObject::connect(mainForm, &TMainForm::welcomeBrowserCreated, mainForm,
                         [mainForm](QWebEngineView* browser) {
                             StartupProbe::reportWhenReady(mainForm, browser);
                         });
    }


    mainForm->show();
    return Application::exec();
}
