/*
 * Tests the reading of four-part file and product versions from PE and ELF images: fixture files
 * with known versions, the running test binary and the built executable, then damaged, special,
 * truncated and crafted inputs that must give nothing. GetSoftwareVersion formats a file's version
 * with a printf-style pattern and gives an empty string when nothing can be read, while
 * VersionInfo's from* functions give an empty optional. Damaged rows share one temporary
 * directory, rewritten for each row.
 */
#include "helpers/header.h"
#include "platform/files/VersionInfo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestVersionInfo : public QObject
{
    Q_OBJECT

private slots:
    void readsFixture_data();
    void readsFixture();
    void runningProgramReadsFileVersion();
    void builtExecutableCarriesBothVersions();
    void damagedFiles_data();
    void damagedFiles();
    void specialFilesGiveNothing_data();
    void specialFilesGiveNothing();
    void everyTruncationIsSafe_data();
    void everyTruncationIsSafe();
    void hostileHeadersStayCheap_data();
    void hostileHeadersStayCheap();

private:
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        // An unreadable path gives an empty array, which callers treat as a failed read through
        // isEmpty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Removed with the test object; holds the file rewritten by damagedFiles and the FIFO made in
    // specialFilesGiveNothing_data.
    QTemporaryDir m_dir;
};

void TestVersionInfo::readsFixture_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("64-bit exe") << "app64.exe" << "1.0.1.5";
    QTest::newRow("32-bit exe, large build") << "app32.exe" << "2.10.0.65535";
    QTest::newRow("64-bit dll, all maximal") << "lib64.dll" << "65535.65535.65535.65535";
    QTest::newRow("32-bit dll") << "lib32.dll" << "0.0.0.1";
    QTest::newRow("no version resource") << "plain64.exe" << "";
    QTest::newRow("missing file") << "does-not-exist.exe" << "";
}

void TestVersionInfo::readsFixture()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    // An empty expected string covers both a file without a version resource and a missing file.
    QCOMPARE(GetSoftwareVersion(QStringLiteral(FIXTURE_DIR "/") + file, QStringLiteral("%d.%d.%d.%d")), expected);
}

void TestVersionInfo::runningProgramReadsFileVersion()
{
    // The test binary carries the same note as the program: file 1.0.1.5, product 1.0.1.2.
    QCOMPARE(GetSoftwareVersion(QString(), QStringLiteral("%d.%d.%d.%d")), QStringLiteral("1.0.1.5"));
    const auto self = VersionInfo::fromFile(QStringLiteral("/proc/self/exe"));
    QVERIFY(self);
    // The product version differs from the file version in its last part, so the two fields are
    // read separately.
    QCOMPARE(self->productVersion.parts, (std::array<quint16, 4> {1, 0, 1, 2}));
}

void TestVersionInfo::builtExecutableCarriesBothVersions()
{
    const QByteArray image = readAll(QStringLiteral(HARROWFINCH_EXECUTABLE));
    QVERIFY(!image.isEmpty());
    const auto version = VersionInfo::fromElf(image);
    QVERIFY(version);
    QCOMPARE(version->fileVersion.parts, (std::array<quint16, 4> {1, 0, 1, 5}));
    QCOMPARE(version->productVersion.parts, (std::array<quint16, 4> {1, 0, 1, 2}));
    // The explicit length keeps both NULs: 11 letters, a NUL, 7 characters and a NUL give 20; for
    // ProductVersion 14 + 1 + 7 + 1 give 23.
    QVERIFY(image.contains(QByteArray("FileVersion\0" "1.0.1.5\0", 20)));
    QVERIFY(image.contains(QByteArray("ProductVersion\0" "1.0.1.2\0", 23)));
}

void TestVersionInfo::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray pe = readAll(QStringLiteral(FIXTURE_DIR "/app64.exe"));
    const QByteArray elf = readAll(QStringLiteral(HARROWFINCH_EXECUTABLE));
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("FileVersion 1.0.1.5\r\nnot an executable\r\n");
    QTest::newRow("pe header only") << pe.left(0x200);
    QByteArray badOffset = pe;
    // The PE header offset is the 32-bit little-endian field at 0x3C; a top byte of 0x7F makes it
    // at least 0x7F000000, far past the fixture's end.
    badOffset[0x3C] = char(0xFF);
    badOffset[0x3F] = char(0x7F);
    QTest::newRow("pe header offset past the end") << badOffset;
    QTest::newRow("elf header only") << elf.left(64);
    QTest::newRow("magic only") << QByteArray("\x7f" "ELF");
}

void TestVersionInfo::damagedFiles()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("damaged"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    QCOMPARE(GetSoftwareVersion(path, QStringLiteral("%d.%d.%d.%d")), QString());
}

void TestVersionInfo::specialFilesGiveNothing_data()
{
    QTest::addColumn<QString>("path");
    const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QTest::newRow("fifo without a writer") << fifo;
    QTest::newRow("directory") << m_dir.path();
    QTest::newRow("character device") << QStringLiteral("/dev/zero");
}

void TestVersionInfo::specialFilesGiveNothing()
{
    QFETCH(QString, path);
    // The future from std::async waits for its thread when destroyed, so a read stuck on the FIFO
    // would hang the test unless it is released below.
    auto read = std::async(std::launch::async, [&] { return VersionInfo::fromFile(path); });
    const bool finished = read.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!finished) // a reader stuck on the FIFO: open its other end so the thread can end
        ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
    QVERIFY(finished);
    QVERIFY(!read.get());
}

void TestVersionInfo::everyTruncationIsSafe_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("pe32") << QStringLiteral(FIXTURE_DIR "/app32.exe");
    QTest::newRow("pe64 dll") << QStringLiteral(FIXTURE_DIR "/lib64.dll");
}

void TestVersionInfo::everyTruncationIsSafe()
{
    // Cutting the file anywhere must never read past the end (the sanitized run checks that)
    // and must give either nothing or the right version, never garbage.
    QFETCH(QString, file);
    const QByteArray image = readAll(file);
    QVERIFY(!image.isEmpty());
    const auto full = VersionInfo::fromPe(image);
    QVERIFY(full);
    // Cut lengths step by 7 from 0 and stop short of the full size, which the full read already
    // covers.
    for (qsizetype n = 0; n < image.size(); n += 7) {
        const QByteArray cut = image.left(n); // a copy, so the sanitizer sees its exact end
        const auto v = VersionInfo::fromImage(cut);
        // On failure the message gives the cut length n.
        QVERIFY2(!v || *v == *full, qPrintable(QString::number(n)));
    }
}

// A 64-bit ELF whose 65535 section headers (or program headers) all name the same area of
// empty notes: walking that area once per header took half a minute for these 4 MiB.
static QByteArray elfWithRepeatedNoteArea(bool sections)
{
    // Writes value as width little-endian bytes from offset at.
    const auto put = [](QByteArray& b, qsizetype at, quint64 value, int width) {
        for (int i = 0; i < width; ++i)
            b[at + i] = char(value >> (8 * i));
    };
    const quint64 count = 65535;
    const quint64 entrySize = sections ? 64 : 56;
    const quint64 table = 64;
    // For sections 64 + 65535 × 64 = 4194304 bytes of headers precede the note area; for segments
    // 64 + 65535 × 56 = 3670024.
    const quint64 area = table + count * entrySize;
    const quint64 areaSize = 256 * 1024;
    QByteArray image(qsizetype(area + areaSize), '\0');
    image.replace(0, 7, "\177ELF\2\1\1"); // 64-bit, little-endian, version 1
    // ELF64 header fields: section table offset at 0x28 with entry size at 0x3A and count at 0x3C;
    // program table offset at 0x20 with entry size at 0x36 and count at 0x38.
    put(image, sections ? 0x28 : 0x20, table, 8);
    put(image, sections ? 0x3A : 0x36, entrySize, 2);
    put(image, sections ? 0x3C : 0x38, count, 2);
    for (quint64 i = 0; i < count; ++i) {
        const qsizetype header = qsizetype(table + i * entrySize);
        put(image, header + (sections ? 4 : 0), sections ? 7 : 4, 4); // SHT_NOTE / PT_NOTE
        // Every entry's offset (0x18 in a section header, 0x08 in a program header) and size at
        // 0x20 point at the same zero-filled area.
        put(image, header + (sections ? 0x18 : 0x08), area, 8);
        put(image, header + 0x20, areaSize, 8);
    }
    return image;
}

void TestVersionInfo::hostileHeadersStayCheap_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::newRow("note sections over one area") << elfWithRepeatedNoteArea(true);
    QTest::newRow("note segments over one area") << elfWithRepeatedNoteArea(false);
}

void TestVersionInfo::hostileHeadersStayCheap()
{
    QFETCH(QByteArray, image);
    QElapsedTimer timer;
    timer.start();
    // An area of zeros holds no usable version note, so the result must be empty as well as quick.
    QVERIFY(!VersionInfo::fromImage(image));
    QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed()) + " ms"));
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
