// Start-up benchmark: time from process start until the main window is shown and its Welcome
// page has loaded from a local server, and the main process's peak memory, for Harrowfinch
// and for a minimal Qt WebEngine program, run alternately in one go. Exits 1 when either
// ratio is above the target.

#include "LocalHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr double target = 1.15;
constexpr int defaultRounds = 7;

struct Sample
{
    double ms = 0;
    long peakKb = 0;
};

bool runOnce(const QString& program, const QString& url, const QProcessEnvironment& env, Sample& sample)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, {url});
    QByteArray out;
    while (!out.contains('\n') && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    sample.ms = double(clock.nsecsElapsed()) / 1e6;
    child.waitForFinished(30000);
    const QList<QByteArray> words = out.trimmed().split(' ');
    if (words.size() != 2 || words[0] != "ready") {
        std::fprintf(stderr, "%s did not get ready: %s\n", qPrintable(program), out.constData());
        return false;
    }
    sample.peakKb = words[1].toLong();
    return true;
}

template<typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : defaultRounds;

    LocalHttpServer server;
    server.server().Get("/apps/harrowfinch/warning.php", [](const httplib::Request&, httplib::Response& res) {
        std::string body = "<!DOCTYPE html><html><head><title>Notice</title></head><body>"
                           "<h1>Welcome</h1>";
        for (int i = 0; i < 40; ++i)
            body += "<p>This is the notice page that the maker's site serves to every copy.</p>";
        body += "</body></html>";
        res.set_content(body, "text/html; charset=utf-8");
    });
    if (!server.start()) {
        std::fprintf(stderr, "no local server\n");
        return 2;
    }
    const QString url = server.url(QStringLiteral("/apps/harrowfinch/warning.php"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (geteuid() == 0) // Chromium refuses its sandbox as root
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")) + QStringLiteral(" --no-sandbox"));

    const QString dir = QCoreApplication::applicationDirPath();
    const QString programs[2]
        = {dir + QStringLiteral("/bench_startup_app"), dir + QStringLiteral("/bench_startup_minimal")};
    std::vector<double> ms[2];
    std::vector<long> kb[2];
    // One unmeasured round first, so both start from warm caches.
    for (int round = -1; round < rounds; ++round)
        for (int p = 0; p < 2; ++p) {
            Sample s;
            if (!runOnce(programs[p], url, env, s))
                return 2;
            if (round >= 0) {
                ms[p].push_back(s.ms);
                kb[p].push_back(s.peakKb);
            }
        }

    const double msApp = median(ms[0]), msMin = median(ms[1]);
    const long kbApp = median(kb[0]), kbMin = median(kb[1]);
    const double timeRatio = msApp / msMin, memoryRatio = double(kbApp) / double(kbMin);
    std::printf("start-up until shown and page loaded (median of %d):\n", rounds);
    std::printf("  harrowfinch  %8.1f ms   peak %7ld kB\n", msApp, kbApp);
    std::printf("  minimal      %8.1f ms   peak %7ld kB\n", msMin, kbMin);
    std::printf("  ratio time %.3f, memory %.3f (target <= %.2f): %s\n", timeRatio, memoryRatio, target,
                timeRatio <= target && memoryRatio <= target ? "met" : "NOT met");
    return timeRatio <= target && memoryRatio <= target ? 0 : 1;
}
