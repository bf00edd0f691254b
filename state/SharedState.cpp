/*
 * Defines the main-window unit's shared variables. It derives the executable's folder, its
 * settings file and the site addresses from the executable's path, and fillAtStart() runs these
 * steps together.
 */
#include "SharedState.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace MainFrm {

// Starts at 0 (run); fillAtStart() resets it to 0.
int abort = 0;
QString tuid;
QString ufname;
QString SOFTVERSION;
QString SOFTCHECKEDVERSION;
QString AppKey;
QString AppSecret;
QString SoftIniFile;
QString CurDir;
QString WelcomeURL;
QString HelpURL;
QString DownloadURL;
QString VersionMessageURL;
QString CorvaneURL;
QString DevelopersURL;

QString siteBase()
{
    return QStringLiteral(HARROWFINCH_SITE_BASE);
}

// Splits at the last '/' only: "/opt/h/bin/app" gives "/opt/h/bin/", and a path with no '/' gives
// an empty string.
QString folderOf(const QString& executablePath)
{
    const qsizetype slash = executablePath.lastIndexOf(u'/');
    return slash < 0 ? QString() : executablePath.left(slash + 1);
}

QString settingsFileFor(const QString& executablePath)
{
    QString name = executablePath.mid(folderOf(executablePath).size());
    // Case-insensitive, so "App.EXE" becomes "App" before ".ini" is added.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return folderOf(executablePath) + name + QLatin1String(".ini");
}

QString settingsFileFor(const QString& executablePath, const QString& configFolder)
{
    const QString beside = settingsFileFor(executablePath);
    QString folder = configFolder;
    // Adds the separator when configFolder lacks one, so only the file name follows it.
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + beside.mid(folderOf(beside).size());
}

QString installMarker()
{
    return QStringLiteral(HARROWFINCH_INSTALL_MARKER);
}

bool isInstalledCopy(const QString& executablePath, const QString& marker)
{
    const QString folder = folderOf(executablePath);
    // An empty folder or an empty marker means not installed, without touching the file system.
    return !folder.isEmpty() && !marker.isEmpty() && QFileInfo(folder + marker).isFile();
}

QString settingsFileOf(const QString& executablePath)
{
    if (!isInstalledCopy(executablePath))
        return settingsFileFor(executablePath);
    return settingsFileFor(executablePath, QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
}

void assignAddresses(const QString& base)
{
    WelcomeURL = base + QLatin1String("/apps/harrowfinch/warning.php");
    HelpURL = base + QLatin1String("/apps/harrowfinch/help.php");
    DownloadURL = base + QLatin1String("/apps/harrowfinch/download.php");
    VersionMessageURL = base + QLatin1String("/apps/harrowfinch/versionMessage.php");
    // CorvaneURL is the base itself; the developers' address comes from the build, not from base.
    CorvaneURL = base;
    DevelopersURL = QStringLiteral(HARROWFINCH_DEVELOPERS_URL);
}

void fillAtStart(const QString& executablePath, const QString& softVersion)
{
    abort = 0;
    CurDir = folderOf(executablePath);
    SoftIniFile = settingsFileOf(executablePath);
    SOFTVERSION = softVersion;
    assignAddresses(siteBase());
}

} // namespace MainFrm
