// Start-up benchmark, four programs run in turn, round after round, in one go:
//   first frame: from process start until the main window is mapped and its first frame drawn,
//     Harrowfinch (bench_startup_app --frame) against the floor, a bare 800 x 600 window of a
//     program linked and set up for Qt WebEngine (bench_startup_floor);
//   page: until the window is shown and its Welcome page has loaded from a local server, and the
//     proportional set size of the whole process tree then (main process and the engine's
//     helpers), Harrowfinch (bench_startup_app) against a minimal Qt WebEngine window on the same
//     page (bench_startup_minimal).
// Every program reports by a line on its standard output (StartupProbe.h). Needs a display: run
// it as scripts/bench.sh startup does, under Xvfb without a window manager. Exits 1 when a ratio
// is above its target.

#include "tests/support/LocalHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kFrameTarget = 1.25;
constexpr double kPageTarget = 1.10;
constexpr double kMemoryTarget = 1.10;
constexpr int kDefaultRounds = 11;

struct Sample
{
    double ms = 0;
    long kb = 0;
};

bool runOnce(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
             const QByteArray& expected, Sample& sample)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    QByteArray out;
    while (!out.contains('\n') && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    sample.ms = double(clock.nsecsElapsed()) / 1e6;
    child.waitForFinished(30000);
    const QList<QByteArray> words = out.trimmed().split(' ');
    if (words.isEmpty() || words[0] != expected) {
        std::fprintf(stderr, "%s did not report \"%s\": %s\n", qPrintable(program), expected.constData(),
                     out.constData());
        return false;
    }
    sample.kb = words.size() > 1 ? words[1].toLong() : 0;
    return true;
}

template<typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printRounds(const char* name, const std::vector<double>& values)
{
    std::printf("    %-22s", name);
    for (double v : values)
        std::printf(" %6.1f", v);
    std::printf("\n");
}

void printRounds(const char* name, const std::vector<long>& values)
{
    std::printf("    %-22s", name);
    for (long v : values)
        std::printf(" %6ld", v / 1024);
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : kDefaultRounds;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY")) || env.value(QStringLiteral("QT_QPA_PLATFORM")) == "offscreen") {
        std::fprintf(stderr, "needs an X display (run it through scripts/bench.sh startup)\n");
        return 2;
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.webenginecontext=false"));
    if (geteuid() == 0 && !env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")).contains("--no-sandbox"))
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), // Chromium refuses its sandbox as root
                   env.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")) + QStringLiteral(" --no-sandbox"));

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

    const QString dir = QCoreApplication::applicationDirPath();
    struct Run
    {
        const char* name;
        QString program;
        QStringList arguments;
        QByteArray report;
        std::vector<double> ms;
        std::vector<long> kb;
    } runs[4] = {
        {"floor (bare window)", dir + "/bench_startup_floor", {}, "shown", {}, {}},
        {"harrowfinch", dir + "/bench_startup_app", {"--frame", url}, "shown", {}, {}},
        {"minimal WebEngine", dir + "/bench_startup_minimal", {url}, "ready", {}, {}},
        {"harrowfinch", dir + "/bench_startup_app", {url}, "ready", {}, {}},
    };
    // One unmeasured round first, so every program starts from warm caches.
    for (int round = -1; round < rounds; ++round)
        for (Run& run : runs) {
            Sample s;
            if (!runOnce(run.program, run.arguments, env, run.report, s))
                return 2;
            if (round >= 0) {
                run.ms.push_back(s.ms);
                run.kb.push_back(s.kb);
            }
        }

    const double frameRatio = median(runs[1].ms) / median(runs[0].ms);
    const double pageRatio = median(runs[3].ms) / median(runs[2].ms);
    const double memoryRatio = double(median(runs[3].kb)) / double(median(runs[2].kb));
    const bool met = frameRatio <= kFrameTarget && pageRatio <= kPageTarget && memoryRatio <= kMemoryTarget;

    std::printf("Xvfb, no window manager; medians of %d interleaved rounds\n", rounds);
    std::printf("first frame drawn (from process start):\n");
    std::printf("  %-22s %8.1f ms\n", runs[0].name, median(runs[0].ms));
    std::printf("  %-22s %8.1f ms   ratio %.3f (target <= %.2f)\n", runs[1].name, median(runs[1].ms), frameRatio,
                kFrameTarget);
    std::printf("window shown and page loaded, PSS of the process tree then:\n");
    std::printf("  %-22s %8.1f ms %9ld kB\n", runs[2].name, median(runs[2].ms), median(runs[2].kb));
    std::printf("  %-22s %8.1f ms %9ld kB   ratio time %.3f (target <= %.2f), memory %.3f (target <= %.2f)\n",
                runs[3].name, median(runs[3].ms), median(runs[3].kb), pageRatio, kPageTarget, memoryRatio,
                kMemoryTarget);
    std::printf("every round (ms):\n");
    for (const Run& run : runs)
        printRounds(run.name, run.ms);
    std::printf("every round (PSS, MiB):\n");
    for (int i = 2; i < 4; ++i)
        printRounds(runs[i].name, runs[i].kb);
    std::printf("targets: %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
