// Fetch benchmark: a 64 MiB body from 127.0.0.1 through MyGetContents and DownloadSource,
// each against a bare libcurl routine doing the same work (body into memory with the announced
// length reserved, then one decoding to text with the decoder the routine uses); peak memory of
// each; 200 small pages through MyGetContents against bare in-process requests; and how long
// the UI thread goes without processing a 5 ms timer while each routine fetches a trickle and a
// 64 MiB body, beside an idle event loop with the same timer ticking on a thread of its own at
// the same moments, interleaved.
//
//   bench_fetch            runs everything and prints the figures (exit 1 if a target is missed)
//   bench_fetch --gaps     the UI gap rows only
//   bench_fetch --serve    the server process (prints its port, serves until stdin closes)
//   bench_fetch --measure getcontents|downloadsource|bare-declared|bare-local URL
//                          one fetch in a fresh process: "<seconds> <peak bytes> <chars>"

#include "helpers/header.h"
#include "platform/MessagePresenter.h"
#include "UiGaps.h"
#include "state/SharedState.h"
#include "tests/support/LocalHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <curl/curl.h>
#include <iostream>
#include <langinfo.h>
#include <optional>
#include <vector>

namespace {

constexpr qint64 kBodySize = 64 * 1024 * 1024;
constexpr qint64 kSmallSize = 1024;
constexpr int kRuns = 11;
constexpr int kSmallCalls = 200;
constexpr double kMaxTimeRatio = 1.25;
constexpr double kMaxMemoryRatio = 1.05;
constexpr double kMaxSmallRatio = 1.2;
// A gap may exceed the idle loop's by one frame at 60 Hz; its 99th percentile by 5 ms.
constexpr double kMaxLongestOverIdleMs = 17;
constexpr double kMaxP99OverIdleMs = 5;
constexpr int kGapRounds = 5;
constexpr qint64 kTrickleSize = 30 * 1024;

int serve()
{
    static const std::string block(1024 * 1024, 'x');
    LocalHttpServer server;
    server.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(
            kBodySize, "text/plain; charset=utf-8",
            [](size_t offset, size_t length, httplib::DataSink& sink) {
                return sink.write(block.data(), std::min(length, block.size() - offset % block.size()));
            });
    });
    server.server().Get("/small", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(block.data(), kSmallSize, "text/html; charset=utf-8");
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

// The yardstick: the same work with nothing in the way. One easy handle, the body appended to
// an array reserved for the announced length, then decoded in one pass.
struct Bare
{
    QByteArray body;
    QByteArray contentType;
    CURL* easy = nullptr;

    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        auto* bare = static_cast<Bare*>(self);
        if (bare->body.isEmpty()) {
            curl_off_t length = -1;
            curl_easy_getinfo(bare->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            if (length > 0)
                bare->body.reserve(qsizetype(length));
        }
        bare->body.append(data, qsizetype(size * count));
        return size * count;
    }
};

// `declared`: the charset the response declares (MyGetContents); otherwise the locale's codeset
// (DownloadSource).
bool bareFetch(const QString& url, bool declared, QString& text)
{
    Bare bare;
    bare.easy = curl_easy_init();
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(bare.easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(bare.easy, CURLOPT_WRITEFUNCTION, &Bare::onWrite);
    curl_easy_setopt(bare.easy, CURLOPT_WRITEDATA, &bare);
    // The receive buffer ours use: a tuning of curl, not work in the way.
    curl_easy_setopt(bare.easy, CURLOPT_BUFFERSIZE, 256L * 1024);
    const CURLcode code = curl_easy_perform(bare.easy);
    char* contentType = nullptr;
    curl_easy_getinfo(bare.easy, CURLINFO_CONTENT_TYPE, &contentType);
    bare.contentType = contentType;
    curl_easy_cleanup(bare.easy);
    if (code != CURLE_OK)
        return false;
    QByteArray charset = "ISO-8859-1";
    if (!declared) {
        charset = nl_langinfo(CODESET);
    } else if (const qsizetype at = bare.contentType.indexOf("charset="); at >= 0) {
        charset = bare.contentType.mid(at + 8);
    }
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    text = QString(decoder.requiredSpace(bare.body.size()), Qt::Uninitialized);
    text.truncate(decoder.appendToBuffer(text.data(), bare.body) - text.constData());
    return true;
}

void fetch(const QString& kind, const QString& url, QString& text)
{
    if (kind == QLatin1String("bare-declared") || kind == QLatin1String("bare-local")) {
        bareFetch(url, kind == QLatin1String("bare-declared"), text);
    } else if (kind == QLatin1String("getcontents")) {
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
    // A bare program linked with libcurl has it loaded and set up before it starts; ours open it
    // at their first fetch, which is part of their figure.
    if (kind.startsWith(QLatin1String("bare-")))
        curl_global_init(CURL_GLOBAL_DEFAULT);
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

// The gaps of this thread while it fetches (a fetch processes events itself), beside those of an
// idle event loop (see UiGaps.h). None when the fetch did not return the whole body.
std::optional<GapPair> fetchGaps(const QString& kind, const QString& url, qint64 size)
{
    QString text;
    const GapPair pair = gapsBesideIdleLoop([&] { fetch(kind, url, text); });
    if (text.size() != size)
        return std::nullopt;
    return pair;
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
    const bool gapsOnly = argc > 1 && qstrcmp(argv[1], "--gaps") == 0;

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the benchmark server did not start\n");
        return 1;
    }
    const int port = server.readLine().trimmed().toInt();
    const QString big = QStringLiteral("http://127.0.0.1:%1/big").arg(port);
    const QString trickle = QStringLiteral("http://127.0.0.1:%1/trickle").arg(port);

    const QString small = QStringLiteral("http://127.0.0.1:%1/small").arg(port);
    bool met = true;

    const QString kinds[4] = {QStringLiteral("getcontents"), QStringLiteral("bare-declared"),
                              QStringLiteral("downloadsource"), QStringLiteral("bare-local")};
    const char* names[4] = {"MyGetContents", "bare (declared)", "DownloadSource", "bare (locale)"};
    if (!gapsOnly) {
        // Each fetch in a fresh process, the four kinds interleaved round by round.
        struct Figures
        {
            std::vector<double> seconds;
            std::vector<double> peak;
        };
        Figures figures[4];
        for (int i = 0; i < kRuns; ++i) {
            for (int k = 0; k < 4; ++k) {
                const QList<QByteArray> out
                    = run(QCoreApplication::applicationFilePath(), {"--measure", kinds[k], big})
                          .trimmed()
                          .split(' ');
                if (out.size() != 3 || out[2].toLongLong() != kBodySize) {
                    std::fprintf(stderr, "%s did not return the whole body\n", qPrintable(kinds[k]));
                    return 1;
                }
                figures[k].seconds.push_back(out[0].toDouble());
                figures[k].peak.push_back(out[1].toDouble());
            }
        }
        std::printf("64 MiB from 127.0.0.1, each fetch in a fresh process, median of %d interleaved runs\n",
                    kRuns);
        std::printf("%-16s %9s %8s %12s %8s\n", "routine", "seconds", "/ bare", "peak memory", "/ bare");
        for (int k = 0; k < 4; ++k) {
            const double seconds = median(figures[k].seconds);
            const double peak = median(figures[k].peak);
            if (k % 2 == 1) {
                std::printf("%-16s %9.3f %8s %8.1f MiB %8s\n", names[k], seconds, "",
                            peak / (1024.0 * 1024.0), "");
                continue;
            }
            const double timeRatio = seconds / median(figures[k + 1].seconds);
            const double memoryRatio = peak / median(figures[k + 1].peak);
            met = met && timeRatio <= kMaxTimeRatio && memoryRatio <= kMaxMemoryRatio;
            std::printf("%-16s %9.3f %8.3f %8.1f MiB %8.3f\n", names[k], seconds, timeRatio,
                        peak / (1024.0 * 1024.0), memoryRatio);
        }

        // Small pages in this process: per-call time of rounds of 200, ours and bare alternating.
        std::vector<double> smallOurs;
        std::vector<double> smallBare;
        for (int i = 0; i < kRuns; ++i) {
            for (int k = 0; k < 2; ++k) {
                QElapsedTimer clock;
                clock.start();
                for (int call = 0; call < kSmallCalls; ++call) {
                    QString text;
                    if (k == 0)
                        MyGetContents(small, text);
                    else
                        bareFetch(small, true, text);
                    if (text.size() != kSmallSize) {
                        std::fprintf(stderr, "a small page came back with %lld characters\n",
                                     static_cast<long long>(text.size()));
                        return 1;
                    }
                }
                (k == 0 ? smallOurs : smallBare).push_back(clock.nsecsElapsed() / 1e3 / kSmallCalls);
            }
        }
        const double smallRatio = median(smallOurs) / median(smallBare);
        met = met && smallRatio <= kMaxSmallRatio;
        std::printf("%d x 1 KiB page, per call, median of %d interleaved rounds:\n", kSmallCalls, kRuns);
        std::printf("%-16s %9.1f us %8.3f\n", "MyGetContents", median(smallOurs), smallRatio);
        std::printf("%-16s %9.1f us\n", "bare (fresh handle)", median(smallBare));
    }

    // Gaps between 5 ms ticks: each fetch in this process beside an idle loop on a thread of its
    // own, rows interleaved round by round.
    struct GapRow
    {
        const char* name = nullptr;
        QString kind;
        QString url;
        qint64 size = 0;
        std::vector<double> longest, onCpu, p99, idleLongest, idleP99;
    };
    std::vector<GapRow> gapRows;
    const QString gapKinds[3] = {kinds[0], kinds[2], QStringLiteral("download")};
    const char* gapNames[3] = {names[0], names[2], "Download_HTML"};
    for (int body = 0; body < 2; ++body) {
        for (int k = 0; k < 3; ++k) {
            GapRow& row = gapRows.emplace_back();
            row.name = gapNames[k];
            row.kind = gapKinds[k];
            row.url = body == 0 ? trickle : big;
            row.size = body == 0 ? kTrickleSize : kBodySize;
        }
    }
    for (int round = 0; round < kGapRounds; ++round) {
        for (GapRow& row : gapRows) {
            const std::optional<GapPair> gaps = fetchGaps(row.kind, row.url, row.size);
            if (!gaps) {
                std::fprintf(stderr, "%s did not return the whole body\n", row.name);
                return 1;
            }
            row.longest.push_back(gaps->ours.longestMs);
            row.onCpu.push_back(gaps->ours.longestOnCpuMs);
            row.p99.push_back(gaps->ours.p99Ms);
            row.idleLongest.push_back(gaps->idle.longestMs);
            row.idleP99.push_back(gaps->idle.p99Ms);
        }
    }
    std::printf(
        "gaps between 5 ms ticks (ms), median of %d interleaved rounds, beside an idle loop ticking at the "
        "same moments; \"on CPU\": how long the fetching thread ran during its longest gap:\n",
        kGapRounds);
    std::printf("%-16s %-22s %8s %8s %8s %8s %8s\n", "routine", "body", "longest", "idle", "on CPU", "p99",
                "idle");
    for (size_t r = 0; r < gapRows.size(); ++r) {
        const GapRow& row = gapRows[r];
        const double longest = median(row.longest);
        const double idleLongest = median(row.idleLongest);
        const double p99 = median(row.p99);
        const double idleP99 = median(row.idleP99);
        met = met && longest <= idleLongest + kMaxLongestOverIdleMs && p99 <= idleP99 + kMaxP99OverIdleMs;
        std::printf("%-16s %-22s %8.1f %8.1f %8.1f %8.1f %8.1f\n", row.name,
                    r < 3 ? "1 KiB / 100 ms for 3 s" : "64 MiB", longest, idleLongest, median(row.onCpu), p99,
                    idleP99);
    }
    std::printf(
        "targets (64 MiB: time <= %.2f x bare, peak memory <= %.2f x bare; small page <= %.1f x bare; "
        "gaps: longest <= idle + %.0f ms, p99 <= idle + %.0f ms): %s\n",
        kMaxTimeRatio, kMaxMemoryRatio, kMaxSmallRatio, kMaxLongestOverIdleMs, kMaxP99OverIdleMs,
        met ? "met" : "MISSED");

    server.closeWriteChannel();
    server.waitForFinished(5000);
    return met ? 0 : 1;
}
