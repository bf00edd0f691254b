// The settings' place as the install decides it: copies installed by "cmake --install" with
// another prefix and with DESTDIR keep their settings in the user's configuration folder; a copy
// in the build tree or any folder the install did not make keeps them beside itself, and cannot
// save where the user may not write. Each copy saves as root (when the suite runs as root) and
// as an ordinary user.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString childName = QStringLiteral("installed_child");

struct Saved
{
    QString file;
    QStringList messages;
};

bool makeReadable(const QString& path)
{
    return QFile::setPermissions(path,
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                     | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

} // namespace

class TestInstalled : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saves_data();
    void saves();

private:
    QTemporaryDir m_root;
    uid_t m_userId = 0;
    gid_t m_groupId = 0;

    QString path(const QString& relative) const { return m_root.filePath(relative); }
    void install(const QString& prefix, const QString& destDir);
    QString placeChild(const QString& folder);
    Saved save(const QString& exe, bool asUser, const QString& home);
};

void TestInstalled::install(const QString& prefix, const QString& destDir)
{
    QProcess cmake;
    QStringList arguments {QStringLiteral("--install"), QStringLiteral(HARROWFINCH_BUILD_DIR)};
    if (!prefix.isEmpty())
        arguments << QStringLiteral("--prefix") << prefix;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!destDir.isEmpty())
        env.insert(QStringLiteral("DESTDIR"), destDir);
    cmake.setProcessEnvironment(env);
    cmake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cmake.start(QStringLiteral(HARROWFINCH_CMAKE), arguments);
    QVERIFY(cmake.waitForFinished(60000));
    QCOMPARE(cmake.exitCode(), 0);
}

// A copy of the child beside the installed program (or in a bare folder), for everyone to run.
QString TestInstalled::placeChild(const QString& folder)
{
    const QString exe = folder + u'/' + childName;
    QFile::remove(exe);
    if (!QFile::copy(QStringLiteral(INSTALLED_CHILD), exe) || !makeReadable(exe))
        return {};
    return exe;
}

Saved TestInstalled::save(const QString& exe, bool asUser, const QString& home)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(home);
    if (asUser && ::geteuid() == 0) {
        const uid_t user = m_userId;
        const gid_t group = m_groupId;
        child.setChildProcessModifier([user, group] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
                ::_exit(127);
        });
    }
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(exe, {QStringLiteral("id-1"), QStringLiteral("secret-1")});
    Saved saved;
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return saved;
    for (const QString& line : QString::fromLocal8Bit(child.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QLatin1String("file ")))
            saved.file = line.mid(5);
        else if (line.startsWith(QLatin1String("message ")))
            saved.messages.append(line.mid(8));
    }
    return saved;
}

void TestInstalled::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(makeReadable(m_root.path()));
    // The ordinary user: when the suite runs as root, nobody; otherwise the user running it.
    m_userId = ::geteuid();
    m_groupId = ::getegid();
    if (m_userId == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        QVERIFY(nobody);
        m_userId = nobody->pw_uid;
        m_groupId = nobody->pw_gid;
    }

    install(path(QStringLiteral("opt/hf")), {});
    install({}, path(QStringLiteral("dest")));
    QVERIFY(QDir().mkpath(path(QStringLiteral("copy"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("locked"))));
    for (const QString& home : {QStringLiteral("home-root"), QStringLiteral("home-user")}) {
        QVERIFY(QDir().mkpath(path(home + QStringLiteral("/runtime"))));
        QVERIFY(makeReadable(path(home)));
        QVERIFY(QFile::setPermissions(path(home + QStringLiteral("/runtime")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    for (const QString& own : {QStringLiteral("home-user"), QStringLiteral("home-user/runtime")})
        QCOMPARE(::chown(QFile::encodeName(path(own)).constData(), m_userId, m_groupId), 0);
}

void TestInstalled::saves_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("asUser");
    QTest::addColumn<bool>("writable");
    const struct
    {
        const char* name;
        QString folder;
        bool installed;
        bool writable; // by the ordinary user
    } copies[] = {
        {"cmake --install --prefix", QStringLiteral("opt/hf/" HARROWFINCH_BINDIR), true, true},
        {"DESTDIR", QStringLiteral("dest" HARROWFINCH_FULL_BINDIR), true, true},
        {"bare folder", QStringLiteral("copy"), false, true},
        {"bare folder the user may not write to", QStringLiteral("locked"), false, false},
        // root's when the suite runs as root, else the running user's
        {"build tree", QFileInfo(QStringLiteral(INSTALLED_CHILD)).absolutePath(), false, ::geteuid() != 0},
    };
    for (const auto& copy : copies) {
        if (::geteuid() == 0)
            QTest::addRow("%s, as root", copy.name) << copy.folder << copy.installed << false << true;
        QTest::addRow("%s, as a user", copy.name) << copy.folder << copy.installed << true << copy.writable;
    }
}

void TestInstalled::saves()
{
    QFETCH(QString, folder);
    QFETCH(bool, installed);
    QFETCH(bool, asUser);
    QFETCH(bool, writable);

    const bool buildTree = QDir::isAbsolutePath(folder);
    const QString bin = buildTree ? folder : path(folder);
    QVERIFY(QFileInfo(bin).isDir());
    QCOMPARE(QFileInfo::exists(bin + QStringLiteral("/harrowfinch")), installed);
    const QString exe = buildTree ? QStringLiteral(INSTALLED_CHILD) : placeChild(bin);
    QVERIFY(!exe.isEmpty());
    // Every folder of ours is root's (or the running user's) and open to others to read, as an
    // installed bin folder is; "copy" belongs to the ordinary user, "locked" only lets them read.
    if (!buildTree)
        QVERIFY(makeReadable(bin));
    if (folder == QLatin1String("copy"))
        QCOMPARE(::chown(QFile::encodeName(bin).constData(), m_userId, m_groupId), 0);
    if (folder == QLatin1String("locked") && ::geteuid() != 0)
        QVERIFY(QFile::setPermissions(
            bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    const QString home = path(asUser ? QStringLiteral("home-user") : QStringLiteral("home-root"));
    const QString expected = installed ? home + QStringLiteral("/.config/%1/%1.ini").arg(childName)
                                       : bin + u'/' + childName + QStringLiteral(".ini");
    QFile::remove(expected);
    const Saved saved = save(exe, asUser, home);
    if (!buildTree)
        QVERIFY(makeReadable(bin));
    const auto removeFromBuildTree = qScopeGuard([&] {
        if (buildTree)
            QFile::remove(expected);
    });
    QCOMPARE(saved.file, expected);
    if (!writable) {
        QCOMPARE(saved.messages, QStringList {QStringLiteral("Unable to write to %1.").arg(expected)});
        QVERIFY(!QFileInfo::exists(expected));
        return;
    }
    QCOMPARE(saved.messages, QStringList {QStringLiteral("The app settings have been successfully saved")});
    QFile file(expected);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("AppKey=id-1") && text.contains("AppSecret=secret-1"), text.constData());
    // The saver owns what it made, and nothing landed beside an installed copy.
    struct stat st
    {
    };
    QCOMPARE(::stat(QFile::encodeName(expected).constData(), &st), 0);
    QCOMPARE(st.st_uid, asUser ? m_userId : uid_t(0));
    if (installed)
        QVERIFY(!QFileInfo::exists(bin + u'/' + childName + QStringLiteral(".ini")));
}

QTEST_GUILESS_MAIN(TestInstalled)
#include "tst_installed.moc"
