#include "VersionInfo.h"
#include "header.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    void everyTruncationIsSafe_data();
    void everyTruncationIsSafe();
    void format_data();
    void format();

private:
    static QByteArray readAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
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
    QCOMPARE(GetSoftwareVersion(QStringLiteral(FIXTURE_DIR "/") + file, QStringLiteral("%d.%d.%d.%d")), expected);
}

void TestVersionInfo::runningProgramReadsFileVersion()
{
    // The test binary carries the same note as the program: file 1.0.1.5, product 1.0.1.2.
    QCOMPARE(GetSoftwareVersion(QString(), QStringLiteral("%d.%d.%d.%d")), QStringLiteral("1.0.1.5"));
    const auto self = VersionInfo::fromFile(QStringLiteral("/proc/self/exe"));
    QVERIFY(self);
    QCOMPARE(self->productVersion, (std::array<quint16, 4> {1, 0, 1, 2}));
}

void TestVersionInfo::builtExecutableCarriesBothVersions()
{
    const QByteArray image = readAll(QStringLiteral(HARROWFINCH_EXECUTABLE));
    QVERIFY(!image.isEmpty());
    const auto version = VersionInfo::fromElf(image);
    QVERIFY(version);
    QCOMPARE(version->fileVersion, (std::array<quint16, 4> {1, 0, 1, 5}));
    QCOMPARE(version->productVersion, (std::array<quint16, 4> {1, 0, 1, 2}));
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
    for (qsizetype n = 0; n < image.size(); n += 7) {
        const QByteArray cut = image.left(n); // a copy, so the sanitizer sees its exact end
        const auto v = VersionInfo::fromImage(cut);
        QVERIFY2(!v || *v == *full, qPrintable(QString::number(n)));
    }
}

void TestVersionInfo::format_data()
{
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dotted") << "%d.%d.%d.%d" << "2.10.0.65535";
    QTest::newRow("other conversions") << "v%u-%i %x/%X" << "v2-10 0/FFFF";
    QTest::newRow("width and zero pad") << "%03d|%-3d|%3d" << "002|10 |  0";
    QTest::newRow("percent sign") << "%d%%" << "2%";
    QTest::newRow("no printf strings") << "%s %n %p %d" << "%s %n %p 2";
    QTest::newRow("more than four") << "%d.%d.%d.%d.%d" << "2.10.0.65535.%d";
    QTest::newRow("dangling percent") << "%d%" << "2%";
}

void TestVersionInfo::format()
{
    QFETCH(QString, fmt);
    QFETCH(QString, expected);
    QCOMPARE(VersionInfo::format(fmt, {2, 10, 0, 65535}), expected);
}

QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
