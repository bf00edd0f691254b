/*
 * Tests how the main form works out where it runs from and what it sets up when constructed:
 * settings-file names, spotting an installed copy by a marker file, the shared MainFrm statics,
 * that startup shows one window and writes no settings file, and that web links go through
 * QDesktopServices. Path helpers run on temporary trees and a redirected XDG config folder, so
 * real user files are left alone. Tests that build a TMainForm rely on construction filling
 * MainFrm's statics, and the curl check assumes no earlier slot has fetched anything in this
 * process.
 */
#include "app/MainFrm.h"
#include "helpers/header.h"
#include "platform/net/CurlTransfer.h"
#include "tests/support/UrlRecorder.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <dlfcn.h>

namespace {
// Whether the curl the program opens is in the process; another curl that a library of the
// system brings along (Debian 13's Qt Network pulls in libcurl-gnutls) does not count.
bool ownCurlLoaded()
{
    // RTLD_NOLOAD returns a handle only if the library is already in the process and never loads
    // it; the dlclose drops the reference this probe added.
    void* handle = dlopen(Curl::kLibraryName, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void settingsPath_data();
    void settingsPath();
    void installedCopy_data();
    void installedCopy();
    void settingsLocation();
    void sharedStateAfterCreation();
    void oneVisibleWindowAndNoSettingsFile();
    void showWebpageHandsUrlToDesktop();
};

void TestStartup::settingsPath_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("ini");
    // A trailing .exe is replaced by .ini and any other name just gains .ini, so app.v2 becomes
    // app.v2.ini and app.v2.exe also becomes app.v2.ini; dots in the folder are left alone.
    QTest::newRow("dotted name") << "/opt/tools/app.v2" << "/opt/tools/" << "/opt/tools/app.v2.ini";
    QTest::newRow("plain name") << "/usr/bin/harrowfinch" << "/usr/bin/" << "/usr/bin/harrowfinch.ini";
    QTest::newRow("windows style") << "/opt/tools/app.v2.exe" << "/opt/tools/" << "/opt/tools/app.v2.ini";
    QTest::newRow("dotted folder") << "/opt/v1.2/app" << "/opt/v1.2/" << "/opt/v1.2/app.ini";
}

void TestStartup::settingsPath()
{
    QFETCH(QString, exe);
    QFETCH(QString, folder);
    QFETCH(QString, ini);
    // The folder is returned with a trailing slash so a file name can be appended directly.
    QCOMPARE(MainFrm::folderOf(exe), folder);
    QCOMPARE(MainFrm::settingsFileFor(exe), ini);
}

// A tree as the install lays it out under some prefix, and folders it did not make.
void TestStartup::installedCopy_data()
{
    QTest::addColumn<QString>("exe");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("installed");
    const QString marker = MainFrm::installMarker();
    QTest::newRow("installed under a prefix") << "prefix/bin/harrowfinch" << marker << true;
    // The check goes through a symbolic link to the install folder and still finds the marker.
    QTest::newRow("reached through a link to its folder") << "link-to-bin/harrowfinch" << marker << true;
    QTest::newRow("build tree") << "build/harrowfinch" << marker << false;
    // The marker is looked for relative to the program's own folder, so a subfolder of bin does
    // not count.
    QTest::newRow("folder below the install folder") << "prefix/bin/hf/harrowfinch" << marker << false;
    // The marker path exists under other/bin but as a directory, which must not count.
    QTest::newRow("marker is a folder") << "other/bin/harrowfinch" << marker << false;
    // With no marker path given, nothing counts as installed.
    QTest::newRow("no marker path") << "prefix/bin/harrowfinch" << QString() << false;
}

void TestStartup::installedCopy()
{
    QFETCH(QString, exe);
    QFETCH(QString, marker);
    QFETCH(bool, installed);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString bin = root.filePath(QStringLiteral("prefix/bin"));
    const QString installedMarker = QDir::cleanPath(bin + u'/' + MainFrm::installMarker());
    QVERIFY(QDir().mkpath(bin + QStringLiteral("/hf")));
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("build"))));
    // The marker path can have folders of its own, so its parent is made before the file.
    QVERIFY(QDir().mkpath(QFileInfo(installedMarker).absolutePath()));
    QFile file(installedMarker);
    // Opening for writing creates the empty marker file; its presence is all that matters.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(bin, root.filePath(QStringLiteral("link-to-bin"))));
    const QString otherBin = root.filePath(QStringLiteral("other/bin"));
    QVERIFY(QDir().mkpath(QDir::cleanPath(otherBin + u'/' + MainFrm::installMarker())));
    QCOMPARE(MainFrm::isInstalledCopy(root.filePath(exe), marker), installed);
}

// A copy run from its own folder keeps its settings beside it; an installed copy in the user's
// configuration folder.
void TestStartup::settingsLocation()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Pointing XDG_CONFIG_HOME into the temporary folder makes AppConfigLocation resolve to
    // config/<application name> there.
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QCOMPARE(config, home.filePath(QStringLiteral("config/tst_startup")));

    const QString exe = QCoreApplication::applicationFilePath();
    // The test binary has no marker beside it, so its settings stay next to it as the executable's
    // path plus .ini.
    QVERIFY(!MainFrm::isInstalledCopy(exe));
    QCOMPARE(MainFrm::settingsFileOf(exe), exe + QStringLiteral(".ini"));
    const QString bin = home.filePath(QStringLiteral("prefix/bin"));
    const QString marker = QDir::cleanPath(bin + u'/' + MainFrm::installMarker());
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(QFileInfo(marker).absolutePath()));
    QFile file(marker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A program beside a marker is an installed copy and keeps its settings in the config folder,
    // named after the program.
    QCOMPARE(MainFrm::settingsFileOf(bin + QStringLiteral("/harrowfinch")),
             config + QStringLiteral("/harrowfinch.ini"));
    // Given a folder, settingsFileFor uses that folder instead of the program's own and still
    // replaces .exe with .ini.
    QCOMPARE(MainFrm::settingsFileFor(QStringLiteral("/usr/bin/app.exe"), QStringLiteral("/home/u/.config/app/")),
             QStringLiteral("/home/u/.config/app/app.ini"));

    // Deciding the place creates nothing.
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("config"))));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestStartup::sharedStateAfterCreation()
{
    // Set beforehand so that reading 0 afterwards shows the constructor clears it.
    MainFrm::abort = 1;
    TMainForm form;
    const QString exe = QCoreApplication::applicationFilePath();
    QCOMPARE(MainFrm::abort, 0);
    QVERIFY(MainFrm::CurDir.endsWith(u'/'));
    // CurDir is the program's folder with its trailing slash, so adding the binary name gives the
    // full path back.
    QCOMPARE(MainFrm::CurDir + QStringLiteral("tst_startup"), exe);
    QCOMPARE(MainFrm::SoftIniFile, exe + QStringLiteral(".ini"));
    QCOMPARE(MainFrm::SOFTVERSION, QStringLiteral("1.0.1.5"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Harrowfinch - v1.0.1.5"));

    // Every site address is built from this base, which has no trailing slash, so each path is
    // appended with a leading slash.
    const QString base = MainFrm::siteBase();
    QVERIFY(base.startsWith(QStringLiteral("http://")));
    QVERIFY(!base.endsWith(u'/'));
    QCOMPARE(MainFrm::WelcomeURL, base + QStringLiteral("/apps/harrowfinch/warning.php"));
    QCOMPARE(MainFrm::HelpURL, base + QStringLiteral("/apps/harrowfinch/help.php"));
    QCOMPARE(MainFrm::DownloadURL, base + QStringLiteral("/apps/harrowfinch/download.php"));
    QCOMPARE(MainFrm::VersionMessageURL, base + QStringLiteral("/apps/harrowfinch/versionMessage.php"));
    QCOMPARE(MainFrm::CorvaneURL, base);
    QVERIFY(MainFrm::DevelopersURL.startsWith(QStringLiteral("https://")));
    QVERIFY(MainFrm::DevelopersURL.endsWith(u'/'));
    // Before any settings are read, the user, checked-version and key fields start empty.
    QVERIFY(MainFrm::tuid.isEmpty() && MainFrm::ufname.isEmpty() && MainFrm::SOFTCHECKEDVERSION.isEmpty());
    QVERIFY(MainFrm::AppKey.isEmpty() && MainFrm::AppSecret.isEmpty());
}

void TestStartup::oneVisibleWindowAndNoSettingsFile()
{
    // A settings file left by an earlier run would make the no-file check below pass or fail for
    // the wrong reason.
    QFile::remove(QCoreApplication::applicationFilePath() + QStringLiteral(".ini"));
    TMainForm form;
    // Set for the lifetime of the form and cleared once it has closed, before it is destroyed at
    // the end of the test.
    MainFrm::MainForm = &form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidgetList visible;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            visible.append(w);
    QCOMPARE(visible.size(), 1);
    QCOMPARE(visible.first(), &form);
    QVERIFY(!QFile::exists(MainFrm::SoftIniFile));
    // The network library is opened by the first fetch, not by the start.
    QVERIFY(!ownCurlLoaded());

    // Closing the main window ends the event loop.
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    // Queued so the close runs only once exec has started the loop.
    QTimer::singleShot(0, &form, &QWidget::close);
    // If the close does not end the loop within 5 s, this exits with 1 and the comparison fails
    // instead of the test hanging.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    MainFrm::MainForm = nullptr;

    // The first use opens it, and the check above sees that.
    Curl::ensureGlobalInit();
    QVERIFY(ownCurlLoaded());
}

void TestStartup::showWebpageHandsUrlToDesktop()
{
    UrlRecorder recorder;
    // Routes http links to the recorder's open slot instead of a browser, so each opened URL is
    // captured in order.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    TMainForm form;
    // The button opens the plain site base, the first URL recorded.
    form.CorvaneBtnClick(&form);
    ShowWebpage(MainFrm::DownloadURL + QStringLiteral("?ver=1.0.1.5&title=Harrowfinch - v1.0.1.5"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(recorder.urls.size(), 2);
    QCOMPARE(recorder.urls[0].toString(), MainFrm::CorvaneURL);
    QVERIFY(recorder.urls[1].isValid());
    // Spaces and the ampersand in the query must reach the desktop handler unchanged once decoded.
    QCOMPARE(recorder.urls[1].query(QUrl::FullyDecoded), QStringLiteral("ver=1.0.1.5&title=Harrowfinch - v1.0.1.5"));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
