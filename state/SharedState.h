#pragma once

#include <QString>

// The process-wide state of the main-window unit: written on the UI thread while the main
// window is created, read by every other part of the program.
namespace MainFrm {

// Shared stop request for network work: 0 run, 1 stop. Only the main window's creation
// handler sets it back to 0.
extern int abort;
extern QString tuid;
extern QString ufname;
extern QString SOFTVERSION;
extern QString SOFTCHECKEDVERSION;
extern QString AppKey;
extern QString AppSecret;
extern QString SoftIniFile;
extern QString CurDir;
extern QString WelcomeURL;
extern QString HelpURL;
extern QString DownloadURL;
extern QString VersionMessageURL;
extern QString CorvaneURL;
extern QString DevelopersURL;

// The build's maker site base (plain http, no trailing slash).
QString siteBase();

// Folder of the executable, with its trailing separator.
QString folderOf(const QString& executablePath);
// The settings file beside the executable: a Windows-style ".exe" ending is replaced by
// ".ini", any other name gets ".ini" appended ("app.v2" gives "app.v2.ini").
QString settingsFileFor(const QString& executablePath);
// The settings file in configFolder instead, same name: an installed copy sits in a folder its
// users cannot write to.
QString settingsFileFor(const QString& executablePath, const QString& configFolder);
// The file the install puts in place, as a path from the executable's folder
// ("../share/harrowfinch/installed").
QString installMarker();
// Whether the executable is an installed copy: the install's marker file lies at marker from its
// folder. A copy anywhere else (the build tree, an unpacked folder) runs from its own folder.
bool isInstalledCopy(const QString& executablePath, const QString& marker = installMarker());
// Where this copy keeps its settings: beside the executable, or for the installed copy in the
// user's configuration folder (QStandardPaths::AppConfigLocation).
QString settingsFileOf(const QString& executablePath);
// Fills the address table from the site base, in the order of the table.
void assignAddresses(const QString& base);
// What the main window's creation fills for the executable at executablePath, whose version
// text is softVersion: the stop request back to 0, CurDir, SoftIniFile, SOFTVERSION and the
// address table from siteBase().
void fillAtStart(const QString& executablePath, const QString& softVersion);

} // namespace MainFrm
