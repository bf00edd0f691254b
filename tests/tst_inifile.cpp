/*
 * Tests IniFile's editing of one section in INI bytes and its saving to disk, plus
 * makePrivateFolder. The edits rows compare withValues output byte for byte. Names match without
 * case or outer blanks, other lines and their breaks are kept, new keys follow the section's last
 * key, and a missing section is appended. The file's encoding is kept. The writeValues tests check
 * mode and owner, that an unchanged file keeps its inode, that line breaks are refused before
 * writing, and that a failed write leaves the old bytes. Root-only tests skip otherwise.
 */
#include "platform/ErrorBox.h"
#include "platform/files/IniFile.h"
#include "platform/files/PrivateFolder.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds little-endian UTF-16 behind its FF FE mark by writing each code unit low byte first. It
// serves for both inputs and expected outputs, so the two are encoded alike.
QByteArray utf16(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Pairs up the flat key, value, key, value list from a data column. A trailing key with no value
// is dropped, because the loop needs i + 1 in range.
QList<IniFile::Entry> entriesOf(const QStringList& keysAndValues)
{
    QList<IniFile::Entry> entries;
    for (qsizetype i = 0; i + 1 < keysAndValues.size(); i += 2)
        entries.append({keysAndValues[i], keysAndValues[i + 1]});
    return entries;
}

// The two entries most save tests write; they give the section text [SETTINGS], AppKey=abc,
// AppSecret=xyz, each line ended by CR LF.
const QList<IniFile::Entry> kAppEntries {{QStringLiteral("AppKey"), QStringLiteral("abc")},
                                         {QStringLiteral("AppSecret"), QStringLiteral("xyz")}};

// Returns a marker rather than empty bytes on failure, so a missing file never compares equal to
// expected empty content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// True only if the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The struct is zero-initialised, so a failed stat yields zero mode, inode and owner rather than
// indeterminate values.
struct stat statOf(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void edits_data();
    void edits();
    void newFileIsExactAndPrivate();
    void existingFileKeepsPermissions();
    void existingFileKeepsModeAndOwner_data();
    void existingFileKeepsModeAndOwner();
    void sharedGroupKeptByUnprivilegedSaver_data();
    void sharedGroupKeptByUnprivilegedSaver();
    void unchangedFileIsNotRewritten();
    void lineBreaksRefused_data();
    void lineBreaksRefused();
    void unwritableFolderRaises();
    void failedWriteLeavesFileAsItWas();
    void privateFolderMadeWhereMissing();
};

void TestIniFile::edits_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("entries"); // key, value, key, value, ...
    QTest::addColumn<QByteArray>("expected");

    const QString S = QStringLiteral("SETTINGS");
    const QStringList app {"AppKey", "abc", "AppSecret", "xyz"};

    // A new file gets CR LF breaks throughout and the keys in the order given.
    QTest::newRow("new file") << QByteArray() << S << app
                              << QByteArray("[SETTINGS]\r\nAppKey=abc\r\nAppSecret=xyz\r\n");
    QTest::newRow("both empty") << QByteArray() << S << QStringList {"AppKey", "", "AppSecret", ""}
                                << QByteArray("[SETTINGS]\r\nAppKey=\r\nAppSecret=\r\n");
    // The first match keeps its spelling and its LF break but loses the blanks around the name and
    // '='. The missing AppSecret is appended with CR LF after the section's last key.
    QTest::newRow("replaced in place, spelling and LF kept")
        << QByteArray("; mine\n[settings]\n  appKEY = old\nOther=1\n") << S << app
        << QByteArray("; mine\n[settings]\nappKEY=abc\nOther=1\nAppSecret=xyz\r\n");
    // A new key goes right after the section's last key line, so the blank line and the comment
    // above [Other] stay with that section.
    QTest::newRow("new key after the last key, before blank and comment")
        << QByteArray("[SETTINGS]\r\nA=1\r\n\r\n; about Other\r\n[Other]\r\nB=2\r\n") << S
        << QStringList {"AppKey", "k"}
        << QByteArray("[SETTINGS]\r\nA=1\r\nAppKey=k\r\n\r\n; about Other\r\n[Other]\r\nB=2\r\n");
    QTest::newRow("several new keys in order")
        << QByteArray("[SETTINGS]\r\nA=1\r\n[Z]\r\n") << S << app
        << QByteArray("[SETTINGS]\r\nA=1\r\nAppKey=abc\r\nAppSecret=xyz\r\n[Z]\r\n");
    QTest::newRow("other sections kept, new section at the end")
        << QByteArray("[Other]\r\nB=2\r\n\r\n") << S << QStringList {"AppKey", "k"}
        << QByteArray("[Other]\r\nB=2\r\n\r\n[SETTINGS]\r\nAppKey=k\r\n");
    // When the last line has no break, CR LF is added before anything is appended, so the new
    // section does not join that line.
    QTest::newRow("no line break at the end")
        << QByteArray("[Other]\r\nB=2") << S << QStringList {"AppKey", "k"}
        << QByteArray("[Other]\r\nB=2\r\n[SETTINGS]\r\nAppKey=k\r\n");
    QTest::newRow("key after an unterminated last line")
        << QByteArray("[SETTINGS]\nA=1") << S << QStringList {"AppKey", "k"}
        << QByteArray("[SETTINGS]\nA=1\r\nAppKey=k\r\n");
    // Section and key names match without regard to case or outer blanks, and a new key is written
    // trimmed: " NewKey" becomes NewKey.
    QTest::newRow("names without case and blanks")
        << QByteArray("[ Settings ]\r\n APPSECRET=old\r\n") << QStringLiteral(" settings ")
        << QStringList {" AppSecret ", "new", " NewKey", "v"}
        << QByteArray("[ Settings ]\r\nAPPSECRET=new\r\nNewKey=v\r\n");
    // Only the first section named S in any case, and its first A, are changed. A=2 and the later
    // [s] stay as they are, and B goes into the first section.
    QTest::newRow("first of duplicate sections and keys")
        << QByteArray("[S]\r\nA=1\r\nA=2\r\n[s]\r\nA=3\r\n") << QStringLiteral("S")
        << QStringList {"A", "9", "B", "b"} << QByteArray("[S]\r\nA=9\r\nA=2\r\nB=b\r\n[s]\r\nA=3\r\n");
    // Only ';' starts a comment. A '#' line is a key whose name begins with '#', so it does not
    // match and AppKey is added.
    QTest::newRow("semicolon comment is no key, hash is")
        << QByteArray("[SETTINGS]\r\n;AppKey=x\r\n#AppKey=y\r\n") << S << QStringList {"AppKey", "k"}
        << QByteArray("[SETTINGS]\r\n;AppKey=x\r\n#AppKey=y\r\nAppKey=k\r\n");
    // With no key line in the section, the new key goes straight under the header, above the
    // comment.
    QTest::newRow("section without keys")
        << QByteArray("[SETTINGS]\r\n; c\r\n") << S << QStringList {"AppKey", "k"}
        << QByteArray("[SETTINGS]\r\nAppKey=k\r\n; c\r\n");
    // A line without '=' that only starts with the key's name is a different name, so it is kept
    // and the key is added.
    QTest::newRow("line without equals kept")
        << QByteArray("[SETTINGS]\r\nAppKeys\r\n") << S << QStringList {"AppKey", "k"}
        << QByteArray("[SETTINGS]\r\nAppKeys\r\nAppKey=k\r\n");
    // A line that is only the key's name is that key: it gains the value where it stands.
    QTest::newRow("line that is the key's name")
        << QByteArray("[SETTINGS]\r\n  appKEY \r\nB=1\n") << S << QStringList {"AppKey", "k", "B", "1"}
        << QByteArray("[SETTINGS]\r\nappKEY=k\r\nB=1\n");
    // The bare name on an unterminated last line gains '=' and the empty value, and still gets no
    // line break.
    QTest::newRow("line that is the key's name, empty value")
        << QByteArray("[SETTINGS]\nAppKey") << S << QStringList {"AppKey", ""}
        << QByteArray("[SETTINGS]\nAppKey=");
    QTest::newRow("line that is the key's name, first of duplicates")
        << QByteArray("[SETTINGS]\r\nAppKey\r\nAppKey=old\r\n") << S << QStringList {"AppKey", "k"}
        << QByteArray("[SETTINGS]\r\nAppKey=k\r\nAppKey=old\r\n");
    // The bare-name rule also holds in UTF-16, where the euro sign is written as one code unit.
    QTest::newRow("UTF-16 line that is the key's name")
        << utf16(QStringLiteral("[SETTINGS]\r\nAppKey\r\n")) << S << QStringList {"AppKey", "\u20ac"}
        << utf16(QStringLiteral("[SETTINGS]\r\nAppKey=\u20ac\r\n"));
    // A value that is equal once trimmed leaves the bytes untouched, blanks included.
    QTest::newRow("same value changes nothing")
        << QByteArray("[SETTINGS]\n AppKey = abc \n") << S << QStringList {"AppKey", "abc"}
        << QByteArray("[SETTINGS]\n AppKey = abc \n");
    // Lines before the first section and bytes that do not decode are copied through unchanged.
    // The explicit lengths keep the leading NUL in both arrays.
    QTest::newRow("bytes above the first section and undecodable bytes kept")
        << QByteArray("\0x\nAppKey=z\n\xFF\xFE\n[SETTINGS]\n", 26) << S << QStringList {"AppKey", "k"}
        << QByteArray("\0x\nAppKey=z\n\xFF\xFE\n[SETTINGS]\nAppKey=k\r\n", 36);
    // With no mark, the value is encoded in the locale codeset; the expected bytes here are the
    // UTF-8 form of é.
    QTest::newRow("no mark: locale codeset")
        << QByteArray("[SETTINGS]\r\n") << S << QStringList {"AppKey", "\u00e9"}
        << QByteArray("[SETTINGS]\r\nAppKey=\xC3\xA9\r\n");
    // The UTF-8 mark stays in front, and the appended section is encoded as UTF-8.
    QTest::newRow("UTF-8 mark kept") << QByteArray("\xEF\xBB\xBF[Other]\r\n") << S
                                     << QStringList {"AppKey", "\u00e9"}
                                     << QByteArray(
                                            "\xEF\xBB\xBF[Other]\r\n[SETTINGS]\r\nAppKey=\xC3\xA9\r\n");
    // A file holding only the mark is edited as empty, with the mark kept in front.
    QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF") << S << QStringList {"AppKey", "k"}
                               << QByteArray("\xEF\xBB\xBF[SETTINGS]\r\nAppKey=k\r\n");
    // UTF-16 input is edited in place and written back as UTF-16 behind the same mark.
    QTest::newRow("UTF-16 stays UTF-16")
        << utf16(QStringLiteral("[Other]\r\nB=\u00e9\r\n[settings]\r\nappkey=old\r\n")) << S << app
        << utf16(QStringLiteral("[Other]\r\nB=\u00e9\r\n[settings]\r\nappkey=abc\r\nAppSecret=xyz\r\n"));
    // A one-line UTF-16 file without a break gets CR LF before the new section, still in UTF-16.
    QTest::newRow("UTF-16 new section")
        << utf16(QStringLiteral("[Other]")) << S << QStringList {"K", "\u20ac"}
        << utf16(QStringLiteral("[Other]\r\n[SETTINGS]\r\nK=\u20ac\r\n"));
    // A UTF-16 file that ends in half a code unit is edited as if a zero byte completed it, or
    // everything added after it would be read one byte out of step (and added again each save).
    QTest::newRow("UTF-16 half unit at the end, new section")
        << utf16(QStringLiteral("[Other]")) + 'x' << S << QStringList {"K", "v"}
        << utf16(QStringLiteral("[Other]")) + QByteArray("x\0", 2)
            + utf16(QStringLiteral("\r\n[SETTINGS]\r\nK=v\r\n")).sliced(2);
    // Each line is decoded by itself: a U+FEFF that starts a name is the name's, not a mark.
    QTest::newRow("key starting with U+FEFF matched again")
        << QByteArray("[SETTINGS]\r\n\xEF\xBB\xBFKey=1\r\n") << S << QStringList {QStringLiteral(u"\uFEFFKey"), "2"}
        << QByteArray("[SETTINGS]\r\n\xEF\xBB\xBFKey=2\r\n");
    // Here the odd byte completes the last unit as LF, so A=1 ends with a lone LF and no further
    // break is added before K=v.
    QTest::newRow("UTF-16 half unit at the end, new key")
        << utf16(QStringLiteral("[SETTINGS]\r\nA=1")) + '\n' << S << QStringList {"K", "v"}
        << utf16(QStringLiteral("[SETTINGS]\r\nA=1\nK=v\r\n"));
}

void TestIniFile::edits()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, section);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, expected);
    // Checks withValues on bytes alone; the tests below cover writeValues and the file itself.
    QCOMPARE(IniFile::withValues(original, section, entriesOf(entries)), expected);
}

void TestIniFile::newFileIsExactAndPrivate()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    IniFile::writeValues(path, QStringLiteral("SETTINGS"), kAppEntries);
    QCOMPARE(readAll(path), QByteArray("[SETTINGS]\r\nAppKey=abc\r\nAppSecret=xyz\r\n"));
    // A newly made file is readable and writable by its owner only.
    QCOMPARE(statOf(path).st_mode & 07777, mode_t(0600));
    // Only app.ini is present afterwards, hidden files included, so the save leaves no temporary
    // file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"app.ini"});
    // Another INI reader finds the values.
    const QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(settings.status(), QSettings::NoError);
    QCOMPARE(settings.value(QStringLiteral("SETTINGS/AppKey")).toString(), QStringLiteral("abc"));
    QCOMPARE(settings.value(QStringLiteral("SETTINGS/AppSecret")).toString(), QStringLiteral("xyz"));
}

void TestIniFile::existingFileKeepsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    QVERIFY(writeFile(path, "[Other]\nB=2\n"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    IniFile::writeValues(path, QStringLiteral("SETTINGS"), kAppEntries);
    QCOMPARE(readAll(path), QByteArray("[Other]\nB=2\n[SETTINGS]\r\nAppKey=abc\r\nAppSecret=xyz\r\n"));
    // The existing 0644 is kept, not narrowed to the 0600 given to new files.
    QCOMPARE(statOf(path).st_mode & 07777, mode_t(0644));
}

void TestIniFile::existingFileKeepsModeAndOwner_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner");
    QTest::newRow("read-only") << 0444 << false;
    QTest::newRow("another user's") << 0640 << true;
    QTest::newRow("another user's, set-group-id") << 02660 << true;
}

void TestIniFile::existingFileKeepsModeAndOwner()
{
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    // chown to another user and saving over a read-only file both need root, so other runs skip.
    if (::geteuid() != 0)
        QSKIP("only root may save another user's file or a read-only one");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(writeFile(path, "[Other]\nB=2\n"));
    // Numeric ids are passed straight to chown, which root may do whether or not an account has
    // those ids.
    const uid_t uid = otherOwner ? 4242 : ::geteuid();
    const gid_t gid = otherOwner ? 4343 : ::getegid();
    QCOMPARE(::chown(name.constData(), uid, gid), 0);
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);

    IniFile::writeValues(path, QStringLiteral("SETTINGS"), kAppEntries);

    QCOMPARE(readAll(path), QByteArray("[Other]\nB=2\n[SETTINGS]\r\nAppKey=abc\r\nAppSecret=xyz\r\n"));
    const struct stat after = statOf(path);
    // The saved file must have the old mode, set-group-id bit included, and the old owner and
    // group.
    QCOMPARE(after.st_mode & 07777, mode_t(mode));
    QCOMPARE(after.st_uid, uid);
    QCOMPARE(after.st_gid, gid);
}

void TestIniFile::sharedGroupKeptByUnprivilegedSaver_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("group-writable") << 0660;
    QTest::newRow("group-writable, set-group-id") << 02660;
}

// Another user's file, writable by a group the saver belongs to besides its primary group. Only
// root can set that up: the save then runs in a child that drops to an unprivileged saver.
void TestIniFile::sharedGroupKeptByUnprivilegedSaver()
{
    QFETCH(int, mode);
    if (::geteuid() != 0)
        QSKIP("only root can make another user's file and become an unprivileged saver");
    // Fixed numeric ids for the file's owner, the saver, the saver's primary group and the group
    // they share.
    constexpr uid_t owner = 4242;
    constexpr uid_t saver = 4243;
    constexpr gid_t saverPrimary = 4343;
    constexpr gid_t shared = 4444;
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // The saver replaces the file, so it must be able to create one beside it.
    QCOMPARE(::chown(folder.constData(), saver, saverPrimary), 0);
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    const QByteArray name = QFile::encodeName(path);
    QVERIFY(writeFile(path, "[Other]\nB=2\n"));
    QCOMPARE(::chown(name.constData(), owner, shared), 0);
    QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The child keeps only the shared group as a supplementary group, then takes the saver's
        // primary group and user. Exit 3 marks a failed drop, 1 a save error and 0 success, and
        // the parent checks for 0.
        const gid_t groups[] = {shared};
        if (::setgroups(1, groups) != 0 || ::setgid(saverPrimary) != 0 || ::setuid(saver) != 0
            || ::geteuid() != saver)
            ::_exit(3);
        try {
            IniFile::writeValues(path, QStringLiteral("SETTINGS"), kAppEntries);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    // Reaps the child. A signal or any non-zero exit code fails the test.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);

    QCOMPARE(readAll(path), QByteArray("[Other]\nB=2\n[SETTINGS]\r\nAppKey=abc\r\nAppSecret=xyz\r\n"));
    const struct stat after = statOf(path);
    // The replacement is the saver's own; its group and mode are the file's.
    QCOMPARE(after.st_uid, saver);
    QCOMPARE(after.st_gid, shared);
    QCOMPARE(after.st_mode & 07777, mode_t(mode));
}

void TestIniFile::unchangedFileIsNotRewritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    IniFile::writeValues(path, QStringLiteral("SETTINGS"), kAppEntries);
    const ino_t before = statOf(path).st_ino;
    // A rewrite replaces the file by a new one, which has a new inode.
    IniFile::writeValues(path, QStringLiteral("settings"), kAppEntries);
    // The same values under the section name in other case find nothing to change, so the file is
    // not replaced.
    QCOMPARE(statOf(path).st_ino, before);
    IniFile::writeValues(path, QStringLiteral("SETTINGS"),
                         {{QStringLiteral("AppKey"), QStringLiteral("new")}});
    // A real change replaces the file, giving it a new inode.
    QVERIFY(statOf(path).st_ino != before);
}

void TestIniFile::lineBreaksRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("why");
    // Each row pairs a line break in a section, key or value with the reason the error must give.
    // Reasons for values name the key; those for key and section names do not.
    QTest::newRow("LF in a value") << "SETTINGS"
                                   << "AppKey"
                                   << "1234\n[Other]\nX=evil"
                                   << "the value of AppKey holds a line break";
    QTest::newRow("lone CR in a value") << "SETTINGS"
                                        << "AppSecret"
                                        << "s\recret"
                                        << "the value of AppSecret holds a line break";
    QTest::newRow("CR LF at the end of a value") << "SETTINGS"
                                                 << "AppKey"
                                                 << "1234\r\n"
                                                 << "the value of AppKey holds a line break";
    QTest::newRow("key name") << "SETTINGS"
                              << "App\nKey"
                              << "1"
                              << "a key name holds a line break";
    // A break in a section name could end the header and open another section.
    QTest::newRow("section name") << "SETTINGS]\r\n[Other"
                                  << "AppKey"
                                  << "1"
                                  << "the section name holds a line break";
}

void TestIniFile::lineBreaksRefused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, why);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    const QByteArray old("[SETTINGS]\r\nAppKey=old\r\nAppSecret=old\r\n");
    QVERIFY(writeFile(path, old));
    const ino_t inode = statOf(path).st_ino;

    // The good entry first: it is not written either.
    const QList<IniFile::Entry> entries {{QStringLiteral("Good"), QStringLiteral("g")}, {key, value}};
    QString error;
    try {
        IniFile::writeValues(path, section, entries);
    } catch (const HarrowfinchError& e) {
        error = e.message();
    }
    // The message joins the path and the reason with a colon.
    QCOMPARE(error, QStringLiteral("Unable to write to %1: %2").arg(path, why));
    QCOMPARE(readAll(path), old);
    // The unchanged inode shows the file was not replaced either.
    QCOMPARE(statOf(path).st_ino, inode);
    // withValues throws for the same entries too, without any file involved.
    QVERIFY_THROWS_EXCEPTION(HarrowfinchError, IniFile::withValues(old, section, entries));
}

void TestIniFile::unwritableFolderRaises()
{
    // Root may write into read-only folders, but nobody can create a file below a plain file.
    QTemporaryDir dir;
    // A plain file stands where a folder would need to be.
    const QString notAFolder = dir.filePath(QStringLiteral("tools"));
    QVERIFY(writeFile(notAFolder, "x"));
    const QString path = notAFolder + QStringLiteral("/app.ini");
    try {
        IniFile::writeValues(path, QStringLiteral("SETTINGS"), kAppEntries);
        QFAIL("no error raised");
    } catch (const HarrowfinchError& e) {
        // This message ends at the path, with no reason after it, unlike the line-break refusals.
        QCOMPARE(e.message(), QStringLiteral("Unable to write to ") + path);
    }
    // The plain file in the way keeps its content.
    QCOMPARE(readAll(notAFolder), QByteArray("x"));
}

void TestIniFile::failedWriteLeavesFileAsItWas()
{
    // A file-size limit makes the write fail like a full disk, even for root.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.ini"));
    const QByteArray old("[SETTINGS]\r\nAppKey=old\r\nAppSecret=old\r\n");
    QVERIFY(writeFile(path, old));
    const QString longValue(4096, u'v');

    QString error;
    {
        // The limit applies only within this block. The new content holds over 4096 bytes, well
        // past the 1024-byte limit.
        const FileSizeLimit limit(1024);
        QVERIFY(limit.isActive());
        try {
            IniFile::writeValues(
                path, QStringLiteral("SETTINGS"),
                {{QStringLiteral("AppKey"), QStringLiteral("new")}, {QStringLiteral("AppSecret"), longValue}});
        } catch (const HarrowfinchError& e) {
            error = e.message();
        }
    }

    QCOMPARE(error, QStringLiteral("Unable to write to ") + path);
    // Neither the new ID beside the old secret nor a torn file, and no temporary file left.
    QCOMPARE(readAll(path), old);
    // Hidden files are listed too, so a leftover temporary file would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"app.ini"});
}

// The settings folder of an installed copy: every missing level is made for its owner only,
// existing folders keep their permissions, and a file in the way fails.
void TestIniFile::privateFolderMadeWhereMissing()
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(existing));
    QVERIFY(QFile::setPermissions(existing, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };

    const QString target = existing + QStringLiteral("/.config/harrowfinch");
    // Both missing levels, .config and harrowfinch, are made 0700, while the existing home folder
    // keeps 0755.
    QVERIFY(makePrivateFolder(target));
    QCOMPARE(modeOf(existing), 0755);
    QCOMPARE(modeOf(existing + QStringLiteral("/.config")), 0700);
    QCOMPARE(modeOf(target), 0700);
    // Already there: nothing changes.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup));
    // A trailing slash names the same folder. The call succeeds and leaves the 0750 set just above
    // alone.
    QVERIFY(makePrivateFolder(target + u'/'));
    QCOMPARE(modeOf(target), 0750);

    const QString blocked = dir.filePath(QStringLiteral("file"));
    QVERIFY(writeFile(blocked, "x"));
    // A path below a plain file fails, and so does the plain file itself.
    QVERIFY(!makePrivateFolder(blocked + QStringLiteral("/below")));
    QVERIFY(!makePrivateFolder(blocked));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
