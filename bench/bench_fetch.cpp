// Fetch benchmark: a 64 MiB body from 127.0.0.1 through MyGetContents and DownloadSource,
// against `curl -s -o /dev/null` of the same address; peak memory of each fetch; and how long
// the UI thread goes without processing a 5 ms timer while a slow server trickles.
//
//   bench_fetch            runs everything and prints the figures (exit 1 if a target is missed)
//   bench_fetch --serve    the server process (prints its port, serves until stdin closes)
//   bench_fetch --measure getcontents|downloadsource URL
//                          one fetch in a fresh process: "<seconds> <peak bytes> <chars>"

#include "LocalHttpServer.h"
#include "MessagePresenter.h"
#include "SharedState.h"
#include "header.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

namespace {

constexpr qint64 kBodySize = 64 * 1024 * 1024;
constexpr int kRuns = 5;
constexpr double kMaxTimeRatio = 1.5;
constexpr double kMaxMemoryFactor = 4.0;
constexpr qint64 kMaxUiGapMs = 50;

int serve()
{
    static const std::string block(1024 * 1024, 'x');
    LocalHttpServer server;
    server.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(
            kBodySize, "text/plain", [](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(block.data(), std::min(length, block.size() - offset % block.size()));
            });
    });
    // 1 KiB every 100 ms for 3 s.
    server.server().Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sink.write(block.data(), 1024);
            if (offset + 1024 >= 30 * 1024)
                sink.done();
            return true;
        });
    });
    if (!server.start())
        return 1;
    std::cout << server.port() << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) { }
    return 0;
}

qint64 statusField(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qstrlen(name)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

void fetch(const QString& kind, const QString& url, QString& text)
{
    if (kind == QLatin1String("getcontents")) {
        MyGetContents(url, text);
    } else if (kind == QLatin1String("download")) {
        const QTemporaryDir folder;
        MainFrm::CurDir = folder.path() + u'/';
        MainFrm::ufname = QStringLiteral("bench.html");
        Download_HTML(url, text);
    } else {
        DownloadSource(url, text);
    }
}

int measure(const QString& kind, const QString& url)
{
    const qint64 before = statusField("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    QString text;
    fetch(kind, url, text);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qint64 peak = statusField("VmHWM:") - before;
    std::printf("%.4f %lld %lld\n", seconds, static_cast<long long>(peak),
                static_cast<long long>(text.size()));
    return text.size() == kBodySize ? 0 : 1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return process.readAllStandardOutput();
}

// Longest time the UI thread spends without running a 5 ms timer while `kind` fetches `url`.
qint64 longestUiGap(const QString& kind, const QString& url)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    ticker.start(5);
    clock.start();
    QString text;
    fetch(kind, url, text);
    longest = std::max(longest, clock.elapsed() - last);
    return text.size() == 30 * 1024 ? longest : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--serve") == 0)
        return serve();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A failed fetch must not wait for a click.
    MessagePresenter::setTestHook(
        [](const MessagePresenter::Message& m) { std::fprintf(stderr, "box: %s\n", qPrintable(m.text)); });
    if (argc > 3 && qstrcmp(argv[1], "--measure") == 0)
        return measure(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the benchmark server did not start\n");
        return 1;
    }
    const int port = server.readLine().trimmed().toInt();
    const QString big = QStringLiteral("http://127.0.0.1:%1/big").arg(port);
    const QString trickle = QStringLiteral("http://127.0.0.1:%1/trickle").arg(port);

    // curl's own transfer time (-w time_total) and the wall time of the whole command.
    std::vector<double> curlTimes;
    std::vector<double> curlWallTimes;
    struct Figures
    {
        std::vector<double> seconds;
        qint64 peak = 0;
    } figures[2];
    const QString kinds[2] = {QStringLiteral("getcontents"), QStringLiteral("downloadsource")};
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer wall;
        wall.start();
        curlTimes.push_back(
            run(QStringLiteral("curl"), {"-s", "-o", "/dev/null", "-w", "%{time_total}", big}).toDouble());
        curlWallTimes.push_back(wall.nsecsElapsed() / 1e9);
        for (int k = 0; k < 2; ++k) {
            const QList<QByteArray> out
                = run(QCoreApplication::applicationFilePath(), {"--measure", kinds[k], big})
                      .trimmed()
                      .split(' ');
            if (out.size() != 3 || out[2].toLongLong() != kBodySize) {
                std::fprintf(stderr, "%s did not return the whole body\n", qPrintable(kinds[k]));
                return 1;
            }
            figures[k].seconds.push_back(out[0].toDouble());
            figures[k].peak = std::max(figures[k].peak, out[1].toLongLong());
        }
    }

    const double curlSeconds = median(curlTimes);
    const double curlWallSeconds = median(curlWallTimes);
    bool met = true;
    std::printf("64 MiB from 127.0.0.1, median of %d runs\n", kRuns);
    std::printf("curl -s -o /dev/null: %.3f s transfer (time_total), %.3f s command wall time\n", curlSeconds,
                curlWallSeconds);
    std::printf("%-16s %9s %12s %12s %14s %8s\n", "routine", "seconds", "/ transfer", "/ command",
                "peak memory", "x body");
    const char* names[2] = {"MyGetContents", "DownloadSource"};
    for (int k = 0; k < 2; ++k) {
        const double seconds = median(figures[k].seconds);
        const double ratio = seconds / curlSeconds;
        const double factor = double(figures[k].peak) / kBodySize;
        met = met && ratio <= kMaxTimeRatio && factor <= kMaxMemoryFactor;
        std::printf("%-16s %9.3f %12.2f %12.2f %10.1f MiB %8.2f\n", names[k], seconds, ratio,
                    seconds / curlWallSeconds, figures[k].peak / (1024.0 * 1024.0), factor);
    }

    std::printf("longest gap between 5 ms ticks, 1 KiB every 100 ms for 3 s:\n");
    const QString gapKinds[3] = {kinds[0], kinds[1], QStringLiteral("download")};
    const char* gapNames[3] = {names[0], names[1], "Download_HTML"};
    for (int k = 0; k < 3; ++k) {
        const qint64 gap = longestUiGap(gapKinds[k], trickle);
        met = met && gap >= 0 && gap <= kMaxUiGapMs;
        std::printf("%-16s %6lld ms\n", gapNames[k], static_cast<long long>(gap));
    }
    std::printf(
        "targets (time ratio to the transfer <= %.1f, memory <= %.0f x body, UI gap <= %lld ms): %s\n",
        kMaxTimeRatio, kMaxMemoryFactor, static_cast<long long>(kMaxUiGapMs), met ? "met" : "MISSED");

    server.closeWriteChannel();
    server.waitForFinished(5000);
    return met ? 0 : 1;
}
