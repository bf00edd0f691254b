// Child of tst_installed: saves the settings as the program does, from wherever it was copied.
// `installed_child KEY SECRET` decides the settings file as the program does for its own
// executable, types KEY and SECRET into the settings dialog and clicks Save. It prints
// "file <path>" and then "message <text>" for every message box the save shows.

#include "dialogs/FBAppSettingsFrm.h"
#include "platform/MessagePresenter.h"
#include "state/SharedState.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    QApplication app(argc, argv);
    MainFrm::SoftIniFile = MainFrm::settingsFileOf(QCoreApplication::applicationFilePath());
    std::printf("file %s\n", qPrintable(MainFrm::SoftIniFile));
    MessagePresenter::setTestHook(
        [](const MessagePresenter::Message& m) { std::printf("message %s\n", qPrintable(m.text)); });

    TFBAppSettingsForm form;
    form.findChild<QLineEdit*>(QStringLiteral("AppKeyEdit"))->setText(QString::fromLocal8Bit(argv[1]));
    form.findChild<QLineEdit*>(QStringLiteral("SecretKeyEdit"))->setText(QString::fromLocal8Bit(argv[2]));
    form.findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
    MessagePresenter::setTestHook({});
    std::fflush(stdout);
    return 0;
}
