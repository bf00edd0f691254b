#include "helpers/header.h"
#include "platform/net/HttpClient.h"
#include "platform/net/InternetSession.h"
#include "state/SharedState.h"
#include "tests/support/FaultServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

// The fetch layer against servers that misbehave: the HTTP client (httpGetText: text, or an
// error) and the fallback read (DownloadSource: success and text) each meet every fault. No
// case may crash or outlast the time-outs; the sanitized run checks that every handle and
// buffer is released.

using namespace std::chrono_literals;

namespace {

constexpr qsizetype kBigBody = 64 * 1024 * 1024;
constexpr std::size_t kEmptyTargetBody = 1024 * 1024;

std::string response(const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers
        + "Connection: close\r\n\r\n" + body;
}

// A response whose head (status line to blank line) is exactly `lines` lines and `bytes` bytes,
// with a body of "body"; `status` other than 200 makes it a redirect to `location`.
std::string headOf(int lines, std::size_t bytes, int status = 200, const std::string& location = {})
{
    std::string head
        = status == 200 ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\n";
    head += "Content-Length: 4\r\nConnection: close\r\n";
    const int fixed = status == 200 ? 4 : 5; // with the blank line
    std::vector<std::string> fillers;
    for (int i = 0; i < lines - fixed; ++i)
        fillers.push_back("X-F" + std::to_string(i) + ": v\r\n");
    std::size_t size = head.size() + 2;
    for (const std::string& filler : fillers)
        size += filler.size();
    // The rest of the bytes spread over the fillers, each line well below curl's own line cap.
    for (std::size_t i = 0; size < bytes && !fillers.empty(); i = (i + 1) % fillers.size()) {
        const std::size_t add = std::min<std::size_t>(bytes - size, 1000);
        fillers[i].insert(fillers[i].size() - 2, add, 'v');
        size += add;
    }
    for (const std::string& filler : fillers)
        head += filler;
    return head + "\r\nbody";
}

// "/head?lines=L&bytes=B" (and "/head-redirect?...", the same head on a redirect to it).
bool parseHead(const std::string& path, int& lines, std::size_t& bytes)
{
    unsigned long size = 0;
    if (std::sscanf(path.c_str(), "%*[^?]?lines=%d&bytes=%lu", &lines, &size) != 2)
        return false;
    bytes = size;
    return true;
}

std::string redirect(const std::string& location)
{
    return "HTTP/1.1 302 Found\r\n" + (location.empty() ? std::string() : "Location: " + location + "\r\n")
        + "Content-Length: 9\r\nConnection: close\r\n\r\nredirect.";
}

// Every misbehaviour, chosen by the request's path.
void misbehave(FaultServer::Connection& c)
{
    const std::string& path = c.target();
    int lines = 0;
    std::size_t bytes = 0;
    if (path == "/silent") {
        FaultServer::staysSilent(c);
    } else if (path == "/stall") {
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nContent-Type: text/plain\r\n\r\nstart");
        c.pause(120s); // longer than any time-out; stop() wakes it
    } else if (path == "/trickle") {
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Type: text/plain\r\n\r\n");
        for (const char ch : std::string("0123456789")) {
            if (!c.pause(1s) || !c.send(std::string(1, ch)))
                return;
        }
    } else if (path == "/reset") {
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nContent-Type: text/plain\r\n\r\n");
        c.send(std::string(5000, 'r'));
        c.pause(100ms);
        c.reset();
    } else if (path == "/chunked-truncated") {
        c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: text/plain\r\n\r\n"
               "5\r\nhello\r\n10\r\nonly part");
    } else if (path == "/many-headers") {
        std::string headers;
        for (int i = 0; i < 10000; ++i)
            headers += "X-Filler-" + std::to_string(i) + ": " + std::to_string(i * 7) + "\r\n";
        c.send(response(headers, "after many headers"));
    } else if (path.starts_with("/head?") && parseHead(path, lines, bytes)) {
        c.send(headOf(lines, bytes));
    } else if (path.starts_with("/head-redirect?") && parseHead(path, lines, bytes)) {
        c.send(headOf(lines, bytes, 302, "/head" + path.substr(path.find('?'))));
    } else if (path == "/interim") {
        // An interim head of 60 lines, then a final one of 60: 120 for the one request.
        c.send("HTTP/1.1 100 Continue\r\n");
        for (int i = 0; i < 58; ++i)
            c.send("X-Interim-" + std::to_string(i) + ": v\r\n");
        c.send("\r\n" + headOf(60, 0));
    } else if (path == "/loop") {
        c.send(redirect("/loop"));
    } else if (path == "/to-file") {
        c.send(redirect("file:///etc/passwd"));
    } else if (path == "/to-ftp") {
        c.send(redirect("ftp://127.0.0.1/file"));
    } else if (path == "/relative") {
        c.send(redirect("target?from=relative"));
    } else if (path == "/target?from=relative") {
        c.send(response("Content-Type: text/plain\r\n", "the target"));
    } else if (path == "/no-target") {
        c.send(redirect(""));
    } else if (path == "/empty-target-big") {
        // Past the fallback's hold-back mark: its reader has to take this body as the body.
        c.send("HTTP/1.1 302 Found\r\nLocation: \r\nContent-Length: " + std::to_string(kEmptyTargetBody)
               + "\r\nConnection: close\r\n\r\n" + std::string(kEmptyTargetBody, 'm'));
    } else if (path == "/unknown-charset") {
        c.send(response("Content-Type: text/html; charset=x-no-such-set\r\n", "caf\xe9"));
    } else if (path == "/invalid-utf8") {
        c.send(
            response("Content-Type: text/plain; charset=utf-8\r\n", "ok \xc3\x28 \xed\xa0\x80 \xc3\xa9nd"));
    } else if (path == "/big") {
        c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBigBody)
               + "\r\nContent-Type: text/plain\r\n\r\n");
        const std::string block(1024 * 1024, 'b');
        for (qsizetype sent = 0; sent < kBigBody; sent += qsizetype(block.size())) {
            if (!c.send(block))
                return;
        }
    } else {
        c.send("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
}

struct Outcome
{
    bool ok = false;
    QString text;
    qint64 ms = 0;
    QString error;
};

Outcome viaClient(const QString& url)
{
    QElapsedTimer timer;
    timer.start();
    Outcome outcome;
    try {
        outcome.text = httpGetText(url);
        outcome.ok = true;
    } catch (const std::exception& e) {
        outcome.ok = false;
        outcome.error = QString::fromUtf8(e.what());
    }
    outcome.ms = timer.elapsed();
    return outcome;
}

Outcome viaFallback(const QString& url)
{
    QElapsedTimer timer;
    timer.start();
    Outcome outcome;
    outcome.ok = DownloadSource(url, outcome.text);
    outcome.ms = timer.elapsed();
    return outcome;
}

// The process's peak resident memory in bytes since the last resetPeak().
qint64 peakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

class TestFaultServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bigBodyStaysWithinMemory_data();
    void bigBodyStaysWithinMemory();
    void faults_data();
    void faults();
    void headerRule_data();
    void headerRule();
    void slowServersEndWithinTheirTimeouts();

private:
    std::unique_ptr<FaultServer> m_server;
};

void TestFaultServer::initTestCase()
{
    MainFrm::abort = 0;
    m_server = std::make_unique<FaultServer>(misbehave);
    QVERIFY(m_server->start());
}

void TestFaultServer::bigBodyStaysWithinMemory_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::newRow("client") << false;
    QTest::newRow("fallback") << true;
}

void TestFaultServer::bigBodyStaysWithinMemory()
{
    QFETCH(bool, fallback);
#if defined(__SANITIZE_THREAD__)
    QSKIP("ThreadSanitizer shadows every byte written: the peak is the sanitizer's (the plain and "
          "AddressSanitizer runs check it)");
#endif
    if (!resetPeak())
        QSKIP("this kernel cannot reset the peak memory figure");
    const qint64 before = peakResident();
    const QString url = QString::fromStdString(m_server->url("/big"));
    const Outcome outcome = fallback ? viaFallback(url) : viaClient(url);
    const qint64 growth = peakResident() - before;
    QVERIFY(outcome.ok);
    QCOMPARE(outcome.text.size(), kBigBody);
    QVERIFY(outcome.text.startsWith(u'b') && outcome.text.endsWith(u'b'));
    // The bytes, the text (two bytes a character) and a buffer being grown: about four times
    // the body. AddressSanitizer keeps up to 256 MiB of freed blocks in quarantine on top.
    qint64 allowed = 5 * kBigBody;
#if defined(__SANITIZE_ADDRESS__)
    allowed += 256 * 1024 * 1024;
#endif
    qInfo("peak grew by %lld MiB for a %lld MiB body", growth >> 20, kBigBody >> 20);
    QVERIFY2(growth <= allowed, qPrintable(QString::number(growth >> 20) + " MiB"));
}

void TestFaultServer::faults_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("clientOk");
    QTest::addColumn<QString>("clientText");
    QTest::addColumn<bool>("fallbackOk");
    QTest::addColumn<QString>("fallbackText");
    const auto at = [this](const char* path) { return QString::fromStdString(m_server->url(path)); };
    const QString closed = QStringLiteral("http://127.0.0.1:%1/").arg(FaultServer::closedPort());

    QTest::newRow("connection refused") << closed << false << "" << false << "";
    // A transfer broken off midway is a failure in both paths, not a shorter page.
    QTest::newRow("reset mid-body") << at("/reset") << false << "" << false << "";
    QTest::newRow("truncated chunked body") << at("/chunked-truncated") << false << "" << false << "";
    // Refused by the program's own header rule, whichever curl (headerRule).
    QTest::newRow("10 000 headers") << at("/many-headers") << false << "" << false << "";
    // The client's twentieth redirect ends the request without a body and without an error;
    // the fallback gives up on the loop.
    QTest::newRow("redirect loop") << at("/loop") << true << "" << false << "";
    // Redirects leave the web only as an error: never a local file or another protocol.
    QTest::newRow("redirect to file:") << at("/to-file") << false << "" << false << "";
    QTest::newRow("redirect to ftp:") << at("/to-ftp") << false << "" << false << "";
    QTest::newRow("relative redirect") << at("/relative") << true << "the target" << true << "the target";
    // The client fails; the fallback looks at no status and returns the body it got.
    QTest::newRow("redirect without target") << at("/no-target") << false << "" << true << "redirect.";
    // An empty target is no target: curl does not follow, so this response is the final one.
    QTest::newRow("redirect with an empty target, 1 MiB body")
        << at("/empty-target-big") << false << "" << true << QString(qsizetype(kEmptyTargetBody), u'm');
    // Unknown set: one character per byte. The fallback decodes in the locale's set (UTF-8).
    QTest::newRow("unknown charset") << at("/unknown-charset") << true << QStringLiteral(u"caf\u00e9") << true
                                     << QStringLiteral(u"caf\ufffd");
    QTest::newRow("invalid UTF-8") << at("/invalid-utf8") << true
                                   << QStringLiteral(u"ok \ufffd( \ufffd\ufffd\ufffd \u00e9nd") << true
                                   << QStringLiteral(u"ok \ufffd( \ufffd\ufffd\ufffd \u00e9nd");
}

void TestFaultServer::faults()
{
    QFETCH(QString, url);
    QFETCH(bool, clientOk);
    QFETCH(QString, clientText);
    QFETCH(bool, fallbackOk);
    QFETCH(QString, fallbackText);
    const Outcome client = viaClient(url);
    QCOMPARE(client.ok, clientOk);
    QCOMPARE(client.text, clientText);
    const Outcome fallback = viaFallback(url);
    QCOMPARE(fallback.ok, fallbackOk);
    QCOMPARE(fallback.text, fallbackText);
    QVERIFY2(client.ms < 3000 && fallback.ms < 3000,
             qPrintable(QStringLiteral("%1 ms, %2 ms").arg(client.ms).arg(fallback.ms)));
}

void TestFaultServer::headerRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error"); // empty: taken, the body read

    const int lines = Curl::Transfer::kMaxHeaderLines;
    const auto bytes = std::size_t(Curl::Transfer::kMaxHeaderBytes);
    const auto head
        = [](int l, std::size_t b) { return QStringLiteral("/head?lines=%1&bytes=%2").arg(l).arg(b); };
    const QString overLines = QStringLiteral("Response headers over %1 lines").arg(lines);
    const QString overBytes = QStringLiteral("Response headers over %1 bytes").arg(bytes);
    QTest::newRow("100 lines") << head(lines, 2000) << "";
    QTest::newRow("101 lines") << head(lines + 1, 2000) << overLines;
    QTest::newRow("64 KiB") << head(20, bytes) << "";
    QTest::newRow("64 KiB and a byte") << head(20, bytes + 1) << overBytes;
    QTest::newRow("100 lines of 64 KiB") << head(lines, bytes) << "";
    QTest::newRow("10 000 headers") << QStringLiteral("/many-headers") << overLines;
    // Every request has its own count: a redirect's head does not count against its target's.
    QTest::newRow("100 lines, redirected to 100 lines")
        << QStringLiteral("/head-redirect?lines=%1&bytes=%2").arg(lines).arg(bytes) << "";
    // An interim head belongs to the request it precedes.
    QTest::newRow("interim and final head, 120 lines") << QStringLiteral("/interim") << overLines;
}

// The program's own rule for response heads, the same with every curl: the client and the
// fallback read both take a head within it and refuse one beyond it with the rule's error.
void TestFaultServer::headerRule()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    const QString url = QString::fromStdString(m_server->url(path.toStdString()));

    const Outcome client = viaClient(url);
    QCOMPARE(client.error, error);
    QCOMPARE(client.text, error.isEmpty() ? QStringLiteral("body") : QString());

    const InternetSession session(QStringLiteral("test"));
    InternetRequest request(session, url);
    QCOMPARE(request.errorText(), error);
    QCOMPARE(request.isOpen(), error.isEmpty());
    const Outcome fallback = viaFallback(url);
    QCOMPARE(fallback.ok, error.isEmpty());
    QCOMPARE(fallback.text, error.isEmpty() ? QStringLiteral("body") : QString());
}

// Silence counts, not total time: the client gives up after 4 s without a byte and the fallback
// after a minute, wherever the silence falls, but both read a slow answer that never pauses that
// long to its end. All servers are asked at once so that the suite waits for the slowest only.
void TestFaultServer::slowServersEndWithinTheirTimeouts()
{
    const auto ask = [this](Outcome (*fetch)(const QString&), const char* path) {
        return std::async(std::launch::async, fetch, QString::fromStdString(m_server->url(path)));
    };
    struct Expected
    {
        const char* what;
        std::future<Outcome> outcome;
        bool ok;
        qint64 atLeastMs;
        qint64 belowMs;
    };
    Expected cases[] = {
        {"client, silent server", ask(viaClient, "/silent"), false, 3500, 8000},
        {"client, stalled body", ask(viaClient, "/stall"), false, 3500, 8000},
        {"client, trickle", ask(viaClient, "/trickle"), true, 9000, 15000},
        {"fallback, silent server", ask(viaFallback, "/silent"), false, 59000, 70000},
        {"fallback, stalled body", ask(viaFallback, "/stall"), false, 59000, 70000},
        {"fallback, trickle", ask(viaFallback, "/trickle"), true, 9000, 15000},
    };
    for (Expected& c : cases) {
        const Outcome o = c.outcome.get();
        const QString what = QStringLiteral("%1: %2 ms").arg(QLatin1String(c.what)).arg(o.ms);
        QVERIFY2(o.ok == c.ok, qPrintable(what));
        QVERIFY2(o.ms >= c.atLeastMs && o.ms < c.belowMs, qPrintable(what));
        if (c.ok)
            QCOMPARE(o.text, QStringLiteral("0123456789"));
    }
}

QTEST_GUILESS_MAIN(TestFaultServer)
#include "tst_faultserver.moc"
