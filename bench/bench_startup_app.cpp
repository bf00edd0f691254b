// Harrowfinch's own start-up, step for step as the entry routine does it (without the update
// check, which would ask the real site), with the Welcome page pointed at the benchmark's
// local server before the window is shown.
//
//   bench_startup_app URL           until the window is shown and its page has loaded
//   bench_startup_app --frame URL   until the window's first frame is drawn

#include "StartupProbe.h"
#include "app/ProgramStart.h"
#include "app/MainFrm.h"
#include "dialogs/DialogSupport.h"
#include "platform/Application.h"

#include <QApplication>
#include <memory>
#include <optional>

int main(int argc, char* argv[])
{
    const ProgramStart start(argv[0]);
    const bool frameOnly = argc > 2 && qstrcmp(argv[1], "--frame") == 0;
    if (argc < (frameOnly ? 3 : 2))
        return 64;

    auto mainForm = std::make_unique<TMainForm>();
    MainFrm::MainForm = mainForm.get();
    // The dialogs' frames show the program's icon too.
    QApplication::setWindowIcon(mainForm->windowIcon());
    const DialogOwner dialogOwner(mainForm.get(), mainForm->cxSmallImages);
    MainFrm::WelcomeURL = QString::fromLocal8Bit(argv[frameOnly ? 2 : 1]);
    if (frameOnly) {
        StartupProbe::reportFirstFrame(mainForm.get());
    } else {
        QObject::connect(mainForm.get(), &TMainForm::welcomeBrowserCreated, mainForm.get(),
                         [&mainForm](QWebEngineView* browser) {
                             StartupProbe::reportWhenReady(mainForm.get(), browser);
                         });
    }

    std::optional<HiddenDialogs> dialogs;
    QObject::connect(mainForm.get(), &TMainForm::firstFrameDrawn, mainForm.get(), [&] { dialogs.emplace(); });

    mainForm->show();
    const int rc = Application::exec();
    MainFrm::MainForm = nullptr;
    return rc;
}
