#include "platform/files/IniFile.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

// A child process saves the settings file in a loop and is killed at a random moment; whatever
// the moment, the file must hold either the settings before or after one save, never a torn or
// empty file.
class TestSaveCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesOldOrNewFile();
};

static QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void TestSaveCrash::killedSaveLeavesOldOrNewFile()
{
    const QStringList first {QStringLiteral("111111111111111"), QStringLiteral("first secret")};
    const QStringList second {QStringLiteral("2"), QStringLiteral("the second, longer secret")};
    const auto entries = [](const QStringList& values) {
        return QList<IniFile::Entry> {{QStringLiteral("AppKey"), values[0]},
                                      {QStringLiteral("AppSecret"), values[1]}};
    };
    // Other programs' sections around ours make each save write some 200 KiB, so that a kill
    // lands inside the write often.
    QByteArray base = "; settings shared with other programs\r\n";
    for (int i = 0; i < 2000; ++i)
        base += "[Other" + QByteArray::number(i) + "]\r\nname=" + QByteArray(80, 'x') + "\r\n";
    base += "[SETTINGS]\r\nAppKey=\r\nAppSecret=\r\n[Last]\r\nkept=1\r\n";
    const QByteArray old = IniFile::withValues(base, QStringLiteral("SETTINGS"), entries(first));
    const QByteArray updated = IniFile::withValues(old, QStringLiteral("SETTINGS"), entries(second));
    QCOMPARE(IniFile::withValues(updated, QStringLiteral("SETTINGS"), entries(first)), old);
    QVERIFY(old != updated);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    int sawOld = 0;
    int sawNew = 0;
    for (int round = 0; round < 200; ++round) {
        QFile seed(path);
        QVERIFY(seed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(seed.write(old), old.size());
        seed.close();

        QProcess child;
        child.start(QStringLiteral(SAVECRASH_CHILD), {path, first[0], first[1], second[0], second[1]});
        QVERIFY2(child.waitForReadyRead(10000), qPrintable(child.errorString()));
        std::this_thread::sleep_for(std::chrono::microseconds(QRandomGenerator::global()->bounded(30000)));
        QCOMPARE(child.state(), QProcess::Running); // still saving: no save failed
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        const QByteArray now = readAll(path);
        QVERIFY2(now == old || now == updated,
                 qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(now.size())));
        ++(now == old ? sawOld : sawNew);
    }
    qInfo("old content %d times, new content %d times", sawOld, sawNew);
    // Both states seen: the kills really fell between and inside saves.
    QVERIFY(sawOld > 0);
    QVERIFY(sawNew > 0);
}

QTEST_GUILESS_MAIN(TestSaveCrash)
#include "tst_savecrash.moc"
