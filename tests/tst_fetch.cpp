/*
 * Qt tests for the program's page fetching, run against servers on the loopback address.
 * LocalHttpServer serves routes and records each request; FaultServer writes raw replies and can
 * stall, pause or reset a connection. Most tests check the same path: a first request with a
 * browser User-Agent, then, on failure, one fallback request with the "VevaDez" agent and no-cache
 * headers, and one warning box with MainFrm::abort set when both fail. init and cleanup reset the
 * shared state before and after every row: the abort flag, the download folder and file name, the
 * timeout scale, the quit flag and the box hook that fills m_boxes.
 */
#include "helpers/header.h"
#include "platform/Application.h"
#include "platform/ErrorBox.h"
#include "platform/MessagePresenter.h"
#include "platform/Quitting.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/UrlDownload.h"
#include "state/SharedState.h"
#include "tests/support/FaultServer.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The User-Agent the first (HTTP client) request must carry; tests compare the header to it
// verbatim and tell it apart from the fallback's "VevaDez".
const char kBrowserAgent[] = "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/535.2 (KHTML, like Gecko) "
                             "Chrome/15.0.874.121 Safari/535.2";
// Box text when a fetch fails while MainFrm::abort is still clear; that failure also sets abort to
// 1.
const QString kNoInternet = QStringLiteral(
    "There was an error connecting to the internet. Please check your connection and try again.");
// Box text when a fetch or download is refused or fails with MainFrm::abort already set, in place
// of kNoInternet.
const QString kAborted = QStringLiteral("The process has been aborted.");

// Requiring CRLF on both sides matches only a whole header line: "User-Agent: VevaDez" will not
// match "User-Agent: VevaDezX". The request line can never match, because no CRLF comes before it.
bool hasHeader(const std::string& head, const std::string& line)
{
    return head.find("\r\n" + line + "\r\n") != std::string::npos;
}

// A listener whose accept queue (of one) is already full: the kernel drops further connection
// requests, so connecting to it never completes.
class FullBacklog
{
public:
    // Binds port 0 on loopback so the kernel picks a free port, listens with backlog 0 and reads
    // the chosen port back with getsockname. A filler socket then connects and takes the queue
    // slot. The listener never accepts.
    FullBacklog()
    {
        // Zero-initialised, so sin_port is 0 and bind picks any free port.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // length is the input size for bind and connect, and is in/out for getsockname, which
        // overwrites address with the bound port.
        socklen_t length = sizeof address;
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Any failure returns early with m_port still 0; a listener that was opened is closed by
        // the destructor.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        // The port is published only if the filler connects, so port() > 0 tells the test that the
        // queue is already taken.
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_filler >= 0 && ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), length) == 0)
            m_port = ntohs(address.sin_port);
    }
    // Descriptors left at -1 (never opened, or socket() failed) are skipped.
    ~FullBacklog()
    {
        for (const int fd : {m_filler, m_listener}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    // Copying is deleted because two copies would close the same descriptors twice.
    FullBacklog(const FullBacklog&) = delete;
    FullBacklog& operator=(const FullBacklog&) = delete;

    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    // Stays 0 unless every setup step succeeded.
    int m_port = 0;
};

} // namespace

// Each private slot is a test; a slot named *_data supplies the rows its test runs with. m_boxes
// collects, in order, the message boxes the code under test would show. m_dir is a temporary
// folder used as MainFrm::CurDir and for download targets.
class TestFetch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bodyFromHttpClient_data();
    void bodyFromHttpClient();
    void failedStatusFallsBack_data();
    void failedStatusFallsBack();
    void redirectChain_data();
    void redirectChain();
    void cookieStoreIsPerCall();
    void redirectToOtherSchemeFails_data();
    void redirectToOtherSchemeFails();
    void noConnectionWarnsThenReportsAbort();
    void abortSetSkipsReadingWithoutBox();
    void fallbackKeepsEveryByte_data();
    void fallbackKeepsEveryByte();
    void brokenTransferIsFailedDownload_data();
    void brokenTransferIsFailedDownload();
    void silentServerGivesUpAfterReadTimeout();
    void slowSteadyAnswerIsNotTimedOut();
    void boundedReadEndsWithinItsTime_data();
    void boundedReadEndsWithinItsTime();
    void abortDuringReadDropsChunkAndSucceeds();
    void eventsRunAndNestedFetchWorksDuringFetch();
    void modeTexts_data();
    void modeTexts();
    void downloadReportsProgressBeforeDataAndCanCancel();
    void downloadThatCannotBeStoredFails();
    void downloadFailures_data();
    void downloadFailures();
    void abortCancelsFileDownloadBeforeRequest();
    void downloadGivesUpOnSilence_data();
    void downloadGivesUpOnSilence();
    void quitStopsEveryWaitAtOnce_data();
    void quitStopsEveryWaitAtOnce();
    void longerThanAllowedIsNoText_data();
    void longerThanAllowedIsNoText();
    void sinkErrorOnHeldBackBytesIsTheSinks_data();
    void sinkErrorOnHeldBackBytesIsTheSinks();
    void loadFileOneCharacterPerByte();
    void loadFileErrors_data();
    void loadFileErrors();

private:
    QList<MessagePresenter::Message> m_boxes;
    QTemporaryDir m_dir;
};

// Done once for the whole run; quitStopsEveryWaitAtOnce relies on Quitting::requested() being true
// after QCoreApplication::quit().
void TestFetch::initTestCase()
{
    Application::watchForQuit(qApp);
}

// Runs before every row, so a flag or box from one test cannot leak into the next. The hook
// records boxes in place of showing them, so no dialog blocks the run and tests can count the
// boxes.
void TestFetch::init()
{
    MainFrm::abort = 0;
    // The trailing slash matters: tests and the code build paths as CurDir + ufname with no
    // separator.
    MainFrm::CurDir = m_dir.path() + u'/';
    MainFrm::ufname = QStringLiteral("download.html");
    m_boxes.clear();
    MessagePresenter::setTestHook([this](const MessagePresenter::Message& m) { m_boxes.append(m); });
}

// Undoes the state tests change: the 0.1 timeout scale set by boundedReadEndsWithinItsTime, the
// quit flag set by quitStopsEveryWaitAtOnce and the box hook, which captures this object.
void TestFetch::cleanup()
{
    Curl::scaleTotalTimeoutsForTests(1);
    Quitting::clear();
    MessagePresenter::setTestHook({});
    MainFrm::abort = 0;
}

// Charset choice for the client's reply. A header charset is honoured. windows-1252 maps 0x80 to
// the euro sign. A meta charset applies when the header has none. An XML declaration outranks the
// header's iso-8859-1. With no declaration at all, each byte becomes the character of the same
// code, so C3 A9 80 gives three characters.
void TestFetch::bodyFromHttpClient_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8 header") << QByteArray("text/html; charset=utf-8")
                                  << QByteArray("caf\xC3\xA9 \xE2\x82\xAC")
                                  << QStringLiteral("caf\u00E9 \u20AC");
    QTest::newRow("windows-1252 header") << QByteArray("text/plain; charset=windows-1252")
                                         << QByteArray("\x80 \xE9") << QStringLiteral("\u20AC \u00E9");
    QTest::newRow("meta charset") << QByteArray("text/html")
                                  << QByteArray("<html><head><meta charset=\"utf-8\"></head>\xC3\xA9</html>")
                                  << QStringLiteral(
                                         "<html><head><meta charset=\"utf-8\"></head>\u00E9</html>");
    QTest::newRow("xml declaration")
        << QByteArray("application/xml; charset=iso-8859-1")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\xA9</a>")
        << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\u00E9</a>");
    QTest::newRow("undeclared: byte codes")
        << QByteArray("text/plain") << QByteArray("\xC3\xA9\x80") << QStringLiteral("\u00C3\u00A9\u0080");
}

void TestFetch::bodyFromHttpClient()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    LocalHttpServer server;
    server.server().Get("/page", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body.toStdString(), contentType.toStdString());
    });
    QVERIFY(server.start());

    // Pre-filled so the check proves the result is replaced, not appended to or left alone.
    QString result = QStringLiteral("stale");
    MyGetContents(server.url("/page"), result);

    QCOMPARE(result, text);
    const auto requests = server.requests();
    QCOMPARE(requests.size(), std::size_t(1)); // no fallback
    QCOMPARE(requests[0].method, std::string("GET"));
    QCOMPARE(requests[0].header("User-Agent"), std::string(kBrowserAgent));
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(MainFrm::abort, 0);
}

// Any non-2xx reply from the client leads to one fallback request, and the caller gets the
// fallback's body, error page included. The 304 rows set no body, so their expected text is empty.
// A 302 without Location is not followed by either request.
void TestFetch::failedStatusFallsBack_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("withLocation");
    QTest::addColumn<QString>("page");
    QTest::addColumn<std::size_t>("requestCount");
    QTest::newRow("404 error page") << 404 << false << QStringLiteral("<h1>Not here</h1>") << std::size_t(2);
    QTest::newRow("500 error page") << 500 << false << QStringLiteral("<h1>Broken</h1>") << std::size_t(2);
    QTest::newRow("304") << 304 << false << QString() << std::size_t(2);
    QTest::newRow("redirect without target")
        << 302 << false << QStringLiteral("moved somewhere") << std::size_t(2);
    // The client does not follow it; the fallback follows any 3xx with a target.
    QTest::newRow("304 with a location") << 304 << true << QString() << std::size_t(3);
}

// Every request after the first must carry the fallback's headers. requests[1] must ask for the
// same /page. In the Location row the fallback follows to /elsewhere, which gives the third
// request.
void TestFetch::failedStatusFallsBack()
{
    QFETCH(int, status);
    QFETCH(bool, withLocation);
    QFETCH(QString, page);
    QFETCH(std::size_t, requestCount);
    LocalHttpServer server;
    server.server().Get("/page", [&](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        if (withLocation)
            res.set_header("Location", "/elsewhere");
        // An empty page means no body at all, so the 304 rows reply without content.
        if (!page.isEmpty())
            res.set_content(page.toStdString(), "text/html");
    });
    QVERIFY(server.start());

    QString result;
    MyGetContents(server.url("/page"), result);

    QCOMPARE(result, page);
    const auto requests = server.requests();
    QCOMPARE(requests.size(), requestCount);
    QCOMPARE(requests[0].header("User-Agent"), std::string(kBrowserAgent));
    QCOMPARE(requests[1].path, std::string("/page"));
    // Starts at 1 because index 0 is the client's request, already checked for the browser agent.
    for (std::size_t i = 1; i < requests.size(); ++i) {
        QCOMPARE(requests[i].header("User-Agent"), std::string("VevaDez"));
        QCOMPARE(requests[i].header("Cache-Control"), std::string("no-cache"));
        QCOMPARE(requests[i].header("Pragma"), std::string("no-cache"));
    }
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(MainFrm::abort, 0);
}

// Trace for 19: /r/1 to /r/19 redirect and /r/20 answers "final", 20 requests. For 20, /r/20 also
// redirects, its target /r/21 is never asked for, the text is empty, and there is no fallback and
// no box.
void TestFetch::redirectChain_data()
{
    QTest::addColumn<int>("redirects");
    QTest::addColumn<QString>("result");
    QTest::newRow("19 followed") << 19 << QStringLiteral("final");
    QTest::newRow("20th ends the request") << 20 << QString();
}

void TestFetch::redirectChain()
{
    QFETCH(int, redirects);
    QFETCH(QString, result);
    LocalHttpServer server;
    // The captured number picks the step: while n <= redirects it redirects to n + 1, with 302 on
    // odd steps and 301 on even steps.
    server.server().Get(R"(/r/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        const int n = std::stoi(req.matches[1]);
        if (n <= redirects) {
            // Relative targets, each with a body that must not reach the caller.
            res.set_redirect("/r/" + std::to_string(n + 1), n % 2 ? 302 : 301);
            res.set_content("redirect body", "text/plain");
        } else {
            res.set_content("final", "text/plain");
        }
    });
    QVERIFY(server.start());

    QString text = QStringLiteral("stale");
    MyGetContents(server.url("/r/1"), text);

    QCOMPARE(text, result);
    const auto requests = server.requests();
    QCOMPARE(requests.size(), std::size_t(20)); // both cases: no fallback request
    for (const auto& request : requests)
        QCOMPARE(request.header("User-Agent"), std::string(kBrowserAgent));
    QCOMPARE(requests.back().path, std::string("/r/20"));
    QVERIFY(m_boxes.isEmpty());
}

// The cookie set by /login is sent when its redirect is followed within the same call. A second
// call starts without it, so /echo sees an empty Cookie header. In total the server sees three
// requests.
void TestFetch::cookieStoreIsPerCall()
{
    LocalHttpServer server;
    server.server().Get("/login", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "session=42; Path=/");
        res.set_redirect("/echo");
    });
    server.server().Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("cookie=" + req.get_header_value("Cookie"), "text/plain");
    });
    QVERIFY(server.start());

    QString text;
    MyGetContents(server.url("/login"), text);
    QCOMPARE(text, QStringLiteral("cookie=session=42"));
    MyGetContents(server.url("/echo"), text);
    QCOMPARE(text, QStringLiteral("cookie="));
    QCOMPARE(server.requests().size(), std::size_t(3));
}

// A redirect off HTTP to file: or ftp: is refused by both the client and the fallback. The caller
// gets empty text, one kNoInternet box and the abort flag.
void TestFetch::redirectToOtherSchemeFails_data()
{
    QTest::addColumn<std::string>("target");
    QTest::newRow("file") << std::string("file:///etc/passwd");
    QTest::newRow("ftp") << std::string("ftp://127.0.0.1/secret");
}

void TestFetch::redirectToOtherSchemeFails()
{
    QFETCH(std::string, target);
    LocalHttpServer server;
    server.server().Get("/page",
                        [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target); });
    QVERIFY(server.start());

    QString text = QStringLiteral("stale");
    MyGetContents(server.url("/page"), text);

    QCOMPARE(text, QString());
    const auto requests = server.requests();
    QCOMPARE(requests.size(), std::size_t(2)); // the client, then the fallback; neither went further
    QCOMPARE(requests[1].header("User-Agent"), std::string("VevaDez"));
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, kNoInternet);
    QCOMPARE(MainFrm::abort, 1);
}

// The first failing call warns with kNoInternet and sets abort. The second call, with abort
// already 1, still shows a box, this time with kAborted, and leaves abort at 1.
void TestFetch::noConnectionWarnsThenReportsAbort()
{
    QString url;
    {
        LocalHttpServer gone;
        QVERIFY(gone.start());
        url = gone.url("/page");
    }
    QString text = QStringLiteral("stale");
    MyGetContents(url, text);
    QCOMPARE(text, QString());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].title, QStringLiteral("Warning"));
    QCOMPARE(m_boxes[0].icon, MessagePresenter::Icon::Warning);
    QCOMPARE(m_boxes[0].text, kNoInternet);
    QCOMPARE(MainFrm::abort, 1);

    text = QStringLiteral("stale");
    MyGetContents(url, text);
    QCOMPARE(text, QString());
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes[1].title, QStringLiteral("Warning"));
    QCOMPARE(m_boxes[1].text, kAborted);
    QCOMPARE(MainFrm::abort, 1);
}

// With abort already set, the client's 404 still leads to a fallback request. Its error page is
// not handed back, and no box is shown.
void TestFetch::abortSetSkipsReadingWithoutBox()
{
    LocalHttpServer server;
    server.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("error page", "text/html");
    });
    QVERIFY(server.start());
    MainFrm::abort = 1;

    QString text = QStringLiteral("stale");
    MyGetContents(server.url("/page"), text);

    QCOMPARE(text, QString());
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(MainFrm::abort, 1);
    const auto requests = server.requests();
    QCOMPARE(requests.size(), std::size_t(2)); // the address was opened all the same
    QCOMPARE(requests[1].header("User-Agent"), std::string("VevaDez"));
}

// Bodies for the fallback reader. The expected text is the UTF-8 decoding of the whole body, so a
// dropped, doubled or wrongly decoded byte anywhere, including around the 4096/4097 marks, fails
// the comparison.
void TestFetch::fallbackKeepsEveryByte_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("chunked");
    const QByteArray lead(4096, 'a');
    // The explicit length 12 keeps the embedded NUL; a QByteArray built from a plain char pointer
    // would stop at it.
    QTest::newRow("zero byte inside a chunk")
        << QByteArray("before\0after", 12) + QByteArray(5000, 'z') << false;
    // 4096 'a' bytes place the two-byte é at bytes 4097 and 4098, counting from 1.
    QTest::newRow("utf-8 character across 4097") << lead + "\xC3\xA9" + QByteArray(100, 'b') << false;
    QTest::newRow("euro sign across 4097, chunked")
        << QByteArray(4095, 'c') + "\xE2\x82\xAC" + "tail" << true;
    // 3 * 4097 = 12291 bytes.
    QTest::newRow("exactly three chunks") << QByteArray(3 * 4097, 'd') << false;
    QTest::newRow("3 MiB: reader lags behind") << QByteArray(3 * 1024 * 1024, 'e') + "end" << false;
    QTest::newRow("empty body") << QByteArray() << false;
}

// Calls the fallback directly, so exactly one request is expected, with the VevaDez agent and
// no-cache headers, and a true result.
void TestFetch::fallbackKeepsEveryByte()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, chunked);
    LocalHttpServer server;
    const std::string bytes = body.toStdString();
    server.server().Get("/page", [&](const httplib::Request&, httplib::Response& res) {
        if (!chunked) {
            res.set_content(bytes, "text/plain");
            return;
        }
        res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
            // 100-byte chunks: the split character comes in two pieces.
            const std::size_t n = std::min<std::size_t>(100, bytes.size() - offset);
            sink.write(bytes.data() + offset, n);
            if (offset + n == bytes.size())
                sink.done();
            return true;
        });
    });
    QVERIFY(server.start());

    QString content = QStringLiteral("stale");
    QVERIFY(DownloadSource(server.url("/page"), content));

    // Sizes are compared first so that a length mismatch is reported as such before the full text
    // comparison.
    QCOMPARE(content.size(), QString::fromUtf8(body).size());
    QCOMPARE(content, QString::fromUtf8(body));
    const auto requests = server.requests();
    QCOMPARE(requests.size(), std::size_t(1));
    QCOMPARE(requests[0].header("User-Agent"), std::string("VevaDez"));
    QCOMPARE(requests[0].header("Cache-Control"), std::string("no-cache"));
    QCOMPARE(requests[0].header("Pragma"), std::string("no-cache"));
}

// Both rows announce 10000 bytes and deliver 3000. One row resets the connection; the other closes
// it, which is taken to happen when the handler returns.
void TestFetch::brokenTransferIsFailedDownload_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("connection reset mid-body") << true;
    QTest::newRow("closed before the announced length") << false;
}

void TestFetch::brokenTransferIsFailedDownload()
{
    QFETCH(bool, reset);
    // The same handler serves every connection, so the fallback's transfer breaks the same way.
    // Both fail, giving one kNoInternet box, abort set and two request heads.
    FaultServer server([reset](FaultServer::Connection& c) {
        c.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 10000\r\n\r\n");
        c.send(std::string(3000, 'x'));
        if (reset)
            c.reset();
    });
    QVERIFY(server.start());

    QString text = QStringLiteral("stale");
    MyGetContents(QString::fromStdString(server.url("/page")), text);

    QCOMPARE(text, QString());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, kNoInternet);
    QCOMPARE(MainFrm::abort, 1);
    const auto heads = server.heads();
    QCOMPARE(heads.size(), std::size_t(2));
    QVERIFY(hasHeader(heads[0], std::string("User-Agent: ") + kBrowserAgent));
    QVERIFY(hasHeader(heads[1], "User-Agent: VevaDez"));
}

// The client must give up on the silent connection after its read timeout, not after the
// one-minute pause, and the fallback's answer becomes the text. The elapsed window expects the
// give-up near four seconds, and no box is shown.
void TestFetch::silentServerGivesUpAfterReadTimeout()
{
    // The first connection is accepted and never answered; the fallback's is.
    std::atomic<bool> answeredOnce {false};
    FaultServer server([&answeredOnce](FaultServer::Connection& c) {
        // exchange returns the previous value, so only the first connection sees false. It is
        // atomic because connections may be handled on other threads.
        if (!answeredOnce.exchange(true)) {
            // Held open until the server stops: the fallback's connection is the second one.
            c.pause(std::chrono::minutes(1));
            return;
        }
        // Content-Length 8 matches the eight characters of "fallback".
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 8\r\nConnection: close\r\n\r\nfallback");
    });
    QVERIFY(server.start());

    QElapsedTimer clock;
    clock.start();
    QString text;
    MyGetContents(QString::fromStdString(server.url("/page")), text);
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(text, QStringLiteral("fallback"));
    QVERIFY2(elapsed >= 3900 && elapsed < 5500, qPrintable(QString::number(elapsed)));
    const auto heads = server.heads();
    QCOMPARE(heads.size(), std::size_t(2));
    QVERIFY(hasHeader(heads[0], std::string("User-Agent: ") + kBrowserAgent));
    QVERIFY(hasHeader(heads[1], "User-Agent: VevaDez"));
    QVERIFY(m_boxes.isEmpty());
}

void TestFetch::slowSteadyAnswerIsNotTimedOut()
{
    // Five pieces, a second apart: longer than the read time-out in total, never silent that long.
    LocalHttpServer server;
    server.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        // The offset is the number of bytes already sent, 0 to 4. The sleep comes before every
        // byte but the first, so the total is about 4 × 1050 ms, and done() follows the fifth
        // byte.
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1050));
            sink.write("x", 1);
            if (offset + 1 == 5)
                sink.done();
            return true;
        });
    });
    QVERIFY(server.start());

    QElapsedTimer clock;
    clock.start();
    QString text;
    MyGetContents(server.url("/slow"), text);

    QCOMPARE(text, QStringLiteral("xxxxx"));
    // A single request shows that no fallback was made, and an elapsed time over 4 s shows the
    // client kept reading through the whole reply.
    QVERIFY(clock.elapsed() > 4000);
    QCOMPARE(server.requests().size(), std::size_t(1));
}

void TestFetch::boundedReadEndsWithinItsTime_data()
{
    // Bytes trickled a quarter of a second apart on the first connection, and on the later one.
    QTest::addColumn<int>("firstBytes");
    QTest::addColumn<int>("laterBytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("connections");
    QTest::addColumn<bool>("warned");
    // Each read gives up at its own limit: no text, and the fallback's failure warns as any other.
    QTest::newRow("both too slow") << 60 << 60 << "" << 2 << true;
    // A reply too slow is no reply: the fallback asks again.
    QTest::newRow("first too slow, fallback in time") << 60 << 3 << "xxx" << 2 << false;
    QTest::newRow("slow, within the first limit") << 4 << 0 << "xxxx" << 1 << false;
}

// A trickle that never goes silent for the silence limit still ends: a message read with a
// byte limit gives up on a reply still arriving once its whole-request limit has passed.
void TestFetch::boundedReadEndsWithinItsTime()
{
    QFETCH(int, firstBytes);
    QFETCH(int, laterBytes);
    QFETCH(QString, text);
    QFETCH(int, connections);
    QFETCH(bool, warned);
    // Whole-request limits are cut to a tenth so rows finish in seconds; cleanup sets the scale
    // back to 1. The expected limits use the same factor for the timing windows below.
    constexpr double kScale = 0.1;
    Curl::scaleTotalTimeoutsForTests(kScale);
    const qint64 firstLimit = qint64(FetchLimits::kFirstRead.count() * kScale);
    const qint64 fallbackLimit = qint64(FetchLimits::kFallback.count() * kScale);

    QElapsedTimer clock;
    clock.start();
    std::mutex mutex;
    std::vector<qint64> arrivals;
    // Arrival times are recorded under the mutex because connections may be served on other
    // threads. The first connection gets firstBytes and every later one laterBytes. The loop ends
    // as soon as a pause or a send reports failure.
    FaultServer server([&](FaultServer::Connection& c) {
        int bytes = 0;
        {
            const std::lock_guard lock(mutex);
            arrivals.push_back(clock.elapsed());
            bytes = arrivals.size() == 1 ? firstBytes : laterBytes;
        }
        c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes)
               + "\r\nContent-Type: text/plain\r\n\r\n");
        for (int i = 0; i < bytes; ++i) {
            if (!c.pause(std::chrono::milliseconds(250)) || !c.send("x"))
                return;
        }
    });
    QVERIFY(server.start());

    QString result = QStringLiteral("stale");
    // 65536 is the byte limit that makes this a bounded read, which is the kind that the
    // whole-request limit applies to.
    MyGetContents(QString::fromStdString(server.url("/message")), result, 65536);
    const qint64 elapsed = clock.elapsed();
    server.stop();

    QStringList at;
    for (const qint64 ms : arrivals)
        at << QString::number(ms);
    qInfo("returned after %lld ms; connections at %s ms", elapsed, qPrintable(at.join(QStringLiteral(", "))));
    QCOMPARE(result, text);
    QCOMPARE(int(arrivals.size()), connections);
    if (connections == 2) {
        // The first read gave up at its limit, not at the end of its reply.
        QVERIFY2(arrivals[1] >= firstLimit - 50 && arrivals[1] < firstLimit + 1000,
                 qPrintable(QString::number(arrivals[1])));
    }
    if (warned) {
        // Both reads ran to their limits, so the total is close to the sum of the two.
        QVERIFY2(elapsed >= firstLimit + fallbackLimit - 100 && elapsed < firstLimit + fallbackLimit + 2000,
                 qPrintable(QString::number(elapsed)));
        QCOMPARE(m_boxes.size(), 1);
        QCOMPARE(m_boxes[0].text, kNoInternet);
        QCOMPARE(MainFrm::abort, 1);
    } else {
        QVERIFY(m_boxes.isEmpty());
        QCOMPARE(MainFrm::abort, 0);
    }
}

// The first 5000 bytes arrive at once, and the second piece follows a 400 ms sleep. The abort at
// 150 ms falls in that gap. DownloadSource still returns true with just the first piece, and
// "late" is dropped. With abort set, a NORMAL MyDownload then returns empty text and shows no box.
void TestFetch::abortDuringReadDropsChunkAndSucceeds()
{
    const std::string first(5000, 'f');
    LocalHttpServer server;
    server.server().Get("/page", [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [&](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) {
                sink.write(first.data(), first.size());
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                sink.write("late", 4);
                sink.done();
            }
            return true;
        });
    });
    QVERIFY(server.start());
    // Fires while the loop waits for the second piece.
    QTimer::singleShot(150, [] { MainFrm::abort = 1; });

    QString content;
    QVERIFY(DownloadSource(server.url("/page"), content));
    QCOMPARE(content, QString::fromStdString(first));
    QCOMPARE(MainFrm::abort, 1);

    MyDownload(QStringLiteral("NORMAL"), server.url("/page"), content);
    QCOMPARE(content, QString());
    QVERIFY(m_boxes.isEmpty());
}

// A 5 ms ticker must tick at least 30 times during the roughly 600 ms slow fetch, so events keep
// running while it waits. The timer at 100 ms starts a nested fetch that must finish inside the
// outer one, for two requests in all.
void TestFetch::eventsRunAndNestedFetchWorksDuringFetch()
{
    LocalHttpServer server;
    server.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        res.set_content("outer", "text/plain");
    });
    server.server().Get("/quick", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("inner", "text/plain");
    });
    QVERIFY(server.start());

    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(5);
    QString inner;
    QTimer::singleShot(100, this, [&] { MyGetContents(server.url("/quick"), inner); });

    QString outer;
    MyGetContents(server.url("/slow"), outer);

    QCOMPARE(outer, QStringLiteral("outer"));
    QCOMPARE(inner, QStringLiteral("inner"));
    QVERIFY2(ticks >= 30, qPrintable(QString::number(ticks)));
    QCOMPARE(server.requests().size(), std::size_t(2));
}

// Mode names match exactly: "fstorefile" and "FSTOREHTML " with a space fall to the session path,
// which uses the VevaDez agent and decodes UTF-8. FSTOREFILE keeps the file and returns its path.
// FSTOREHTML returns the file read one character per byte and leaves no file behind.
void TestFetch::modeTexts_data()
{
    const QString fromSession = QStringLiteral("\u00E9t\u00E9"); // UTF-8, decoded
    const QString fromFile = QStringLiteral("\u00C3\u00A9t\u00C3\u00A9"); // one character per byte
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("result"); // empty: the target path
    QTest::addColumn<bool>("viaSession");
    QTest::newRow("FSTOREFILE") << "FSTOREFILE" << QString() << false;
    QTest::newRow("FSTOREHTML") << "FSTOREHTML" << fromFile << false;
    QTest::newRow("NORMAL") << "NORMAL" << fromSession << true;
    QTest::newRow("fstorefile reads into text") << "fstorefile" << fromSession << true;
    QTest::newRow("FSTOREHTML with a space") << "FSTOREHTML " << fromSession << true;
}

void TestFetch::modeTexts()
{
    QFETCH(QString, mode);
    QFETCH(QString, result);
    QFETCH(bool, viaSession);
    LocalHttpServer server;
    server.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("\xC3\xA9t\xC3\xA9", "text/plain");
    });
    QVERIFY(server.start());
    const QString target = MainFrm::CurDir + MainFrm::ufname;

    QString output;
    MyDownload(mode, server.url("/page"), output);

    // An empty expected result marks the FSTOREFILE row: output must be the target path, and the
    // file must hold the raw bytes.
    const bool fileKept = result.isEmpty();
    QCOMPARE(output, fileKept ? target : result);
    QCOMPARE(QFile::exists(target), fileKept);
    if (fileKept) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\xC3\xA9t\xC3\xA9"));
        QVERIFY(file.remove());
    }
    const auto requests = server.requests();
    QCOMPARE(requests.size(), std::size_t(1));
    // The agent decides the route: VevaDez only for the session path, another agent for the file
    // modes.
    QCOMPARE(requests[0].header("User-Agent") == "VevaDez", viaSession);
    QVERIFY(m_boxes.isEmpty());
}

// The first callback reports Connecting before the server has seen any request. The last reports
// Finished with progress equal to the 262144 bytes sent, and the file holds all of them. A
// download cancelled once progress is above 0 throws HarrowfinchError and leaves no file.
void TestFetch::downloadReportsProgressBeforeDataAndCanCancel()
{
    const std::string body(256 * 1024, 'p');
    LocalHttpServer server;
    server.server().Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    QVERIFY(server.start());
    const QString target = m_dir.filePath(QStringLiteral("big.bin"));

    // One snapshot per callback, including how many requests the server had seen by then.
    struct Call
    {
        quint32 progress;
        UrlDownload::Status status;
        std::size_t requestsSeen;
    };
    QList<Call> calls;
    UrlDownload download(server.url("/big"), target,
                         [&](UrlDownload* sender, quint32 progress, quint32, UrlDownload::Status status,
                             const QString&, bool&) {
                             QCOMPARE(sender->fileName(), target);
                             calls.append({progress, status, server.requests().size()});
                         });
    download.execute();
    QVERIFY(calls.size() >= 3);
    QCOMPARE(calls.first().status, UrlDownload::Status::Connecting);
    QCOMPARE(calls.first().requestsSeen, std::size_t(0)); // before the request went out
    QCOMPARE(calls.last().status, UrlDownload::Status::Finished);
    QCOMPARE(calls.last().progress, quint32(body.size()));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), qint64(body.size()));
    file.close();
    QVERIFY(file.remove());

    // Cancelled once data flows: an error, and no file.
    UrlDownload cancelled(server.url("/big"), target,
                          [](UrlDownload*, quint32 progress, quint32, UrlDownload::Status, const QString&,
                             bool& cancel) { cancel = progress > 0; });
    QVERIFY_THROWS_EXCEPTION(HarrowfinchError, cancelled.execute());
    QVERIFY(!QFile::exists(target));
}

void TestFetch::downloadThatCannotBeStoredFails()
{
    // Small enough to sit in the file's write buffer until the end, larger than the disk allows:
    // only the final flush fails, and that must fail the download.
    const std::string body(8 * 1024, 'd');
    LocalHttpServer server;
    server.server().Get("/body", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "application/octet-stream");
    });
    QVERIFY(server.start());
    const QString target = m_dir.filePath(QStringLiteral("full-disk.bin"));

    bool failed = false;
    {
        // The limit is active only inside this block, so the checks after it run without it.
        const FileSizeLimit limit(1024);
        QVERIFY(limit.isActive());
        try {
            UrlDownload(server.url("/body"), target, {}).execute();
        } catch (const HarrowfinchError&) {
            failed = true;
        }
    }

    QVERIFY(failed);
    QVERIFY(!QFile::exists(target));
}

// A 404 gives one request per call. A file: address and an empty file name, whose target would be
// the folder itself, are refused before any request.
void TestFetch::downloadFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("ufname");
    QTest::addColumn<std::size_t>("requests");
    QTest::newRow("404") << "/missing"
                         << "download.html" << std::size_t(1);
    QTest::newRow("file address") << "file:///etc/hostname"
                                  << "download.html" << std::size_t(0);
    QTest::newRow("no file name: the folder") << "/page"
                                              << "" << std::size_t(0);
}

// Download_HTML and Download_HTML_File each try the address, hence 2 * requests. The file name is
// set to CurDir + ufname even on failure, the folder survives and no file is made. MyDownload then
// turns the same failure into a kNoInternet box and sets abort.
void TestFetch::downloadFailures()
{
    QFETCH(QString, path);
    QFETCH(QString, ufname);
    QFETCH(std::size_t, requests);
    LocalHttpServer server;
    server.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("page", "text/plain");
    });
    QVERIFY(server.start());
    MainFrm::ufname = ufname;
    // A value starting with '/' is a path on the local server; anything else is used as a full
    // address.
    const QString url = path.startsWith(u'/') ? server.url(path) : path;

    QString content = QStringLiteral("stale");
    QVERIFY(!Download_HTML(url, content));
    QCOMPARE(content, QString());
    QString fileName;
    QVERIFY(!Download_HTML_File(url, fileName));
    QCOMPARE(fileName, MainFrm::CurDir + ufname);
    QCOMPARE(server.requests().size(), 2 * requests);
    QVERIFY(QFileInfo(MainFrm::CurDir).isDir());
    QVERIFY(!QFileInfo(MainFrm::CurDir + ufname).isFile());

    MyDownload(QStringLiteral("FSTOREHTML"), url, content);
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes[0].text, kNoInternet);
    QCOMPARE(MainFrm::abort, 1);
}

// With abort set before the call, neither mode sends a request and each shows a kAborted box.
// FSTOREFILE still returns the target path, while FSTOREHTML returns empty text.
void TestFetch::abortCancelsFileDownloadBeforeRequest()
{
    LocalHttpServer server;
    server.server().Get("/page", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("page", "text/plain");
    });
    QVERIFY(server.start());
    MainFrm::abort = 1;

    QString output = QStringLiteral("stale");
    MyDownload(QStringLiteral("FSTOREFILE"), server.url("/page"), output);
    QCOMPARE(output, MainFrm::CurDir + MainFrm::ufname);
    MyDownload(QStringLiteral("FSTOREHTML"), server.url("/page"), output);
    QCOMPARE(output, QString());

    QCOMPARE(server.requests().size(), std::size_t(0));
    QCOMPARE(m_boxes.size(), 2);
    QCOMPARE(m_boxes[0].text, kAborted);
    QCOMPARE(m_boxes[1].text, kAborted);
    QCOMPARE(MainFrm::abort, 1);
}

void TestFetch::downloadGivesUpOnSilence_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("connection never completes") << "connect";
    QTest::newRow("accepted, never answered") << "silent";
    QTest::newRow("body stalls") << "stall";
}

// In the "connect" row the address is the FullBacklog port, so FaultServer sees no connection at
// all. The other rows connect once and then stall.
void TestFetch::downloadGivesUpOnSilence()
{
    QFETCH(QString, fault);
    FaultServer server([&fault](FaultServer::Connection& c) {
        // "some" is 4 of the 1000 announced bytes, so the body then goes silent.
        if (fault == QLatin1String("stall"))
            c.send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nsome");
        c.pause(std::chrono::minutes(1)); // stop() wakes it
    });
    QVERIFY(server.start());
    FullBacklog full;
    QVERIFY(full.port() > 0);
    const QString url = fault == QLatin1String("connect")
        ? QStringLiteral("http://127.0.0.1:%1/file").arg(full.port())
        : QString::fromStdString(server.url("/file"));

    QElapsedTimer clock;
    clock.start();
    // Without limits the download would wait for ever: the callback ends it after 5 s.
    UrlDownload download(url, m_dir.filePath(QStringLiteral("stalled.bin")),
                         [&clock](UrlDownload*, quint32, quint32, UrlDownload::Status, const QString&,
                                  bool& cancel) { cancel = clock.elapsed() > 5000; });
    // Both limits set to 300 ms; the elapsed window of 250 to 2000 ms shows these limits, not the
    // 5 s cancel, ended the download.
    download.setTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(300));
    QVERIFY_THROWS_EXCEPTION(HarrowfinchError, download.execute());
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= 250 && elapsed < 2000, qPrintable(QString::number(elapsed)));
    QVERIFY(!QFile::exists(download.fileName()));
    QCOMPARE(server.connections(), fault == QLatin1String("connect") ? 0 : 1);
}

void TestFetch::quitStopsEveryWaitAtOnce_data()
{
    QTest::addColumn<QString>("mode"); // empty: MyGetContents
    QTest::addColumn<bool>("answer"); // the server sends headers and part of the body
    QTest::newRow("HTTP client's wait") << QString() << false;
    QTest::newRow("fallback's read") << "NORMAL" << true;
    QTest::newRow("download's progress") << "FSTOREHTML" << true;
}

// The fetch must return within 500 ms of the quit request, with empty text and no fallback.
// Quitting must be requested, no box shown and abort left at 0.
void TestFetch::quitStopsEveryWaitAtOnce()
{
    QFETCH(QString, mode);
    QFETCH(bool, answer);
    FaultServer server([answer](FaultServer::Connection& c) {
        if (answer)
            c.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 's'));
        c.pause(std::chrono::minutes(1)); // stop() wakes it
    });
    QVERIFY(server.start());
    const QString url = QString::fromStdString(server.url("/page"));

    // The fetch runs inside the event loop, as every fetch of the program does; the
    // application is asked to quit while it waits.
    QString text = QStringLiteral("stale");
    QElapsedTimer sinceQuit;
    qint64 returnedAfter = -1;
    // Posted so the fetch starts only once exec() runs the loop; the fetch's own wait keeps events
    // running, so the 400 ms timer fires inside it.
    QTimer::singleShot(0, this, [&] {
        if (mode.isEmpty())
            MyGetContents(url, text);
        else
            MyDownload(mode, url, text);
        // If the fetch returned before quit was asked, sinceQuit is still invalid and the -1 fails
        // the check below.
        returnedAfter = sinceQuit.isValid() ? sinceQuit.elapsed() : -1;
    });
    QTimer::singleShot(400, this, [&] {
        sinceQuit.start();
        QCoreApplication::quit();
    });
    QCOMPARE(QCoreApplication::exec(), 0);

    QVERIFY2(returnedAfter >= 0 && returnedAfter < 500, qPrintable(QString::number(returnedAfter)));
    QVERIFY(Quitting::requested());
    QCOMPARE(text, QString());
    QCOMPARE(server.connections(), 1); // no fallback after the client was stopped
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(MainFrm::abort, 0);
}

// The limit is 65536 bytes, and a reply of exactly that length is kept. A client reply over the
// limit gives empty text and no fallback. A 503 sends the request to the fallback, whose
// over-limit reply is likewise dropped. kMaxHeaderLines extra headers, added to the server's own,
// put the head over the header rule.
void TestFetch::longerThanAllowedIsNoText_data()
{
    QTest::addColumn<bool>("clientFails"); // it gets a 503; the fallback gets the body
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<std::size_t>("requestCount");
    QTest::addColumn<int>("extraHeaders"); // header lines added to the reply
    QTest::newRow("client, at the limit") << false << qsizetype(65536) << true << std::size_t(1) << 0;
    // The server answered; asking again would give the same.
    QTest::newRow("client, one byte over: no fallback")
        << false << qsizetype(65537) << false << std::size_t(1) << 0;
    QTest::newRow("client, 8 MiB") << false << qsizetype(8 << 20) << false << std::size_t(1) << 0;
    QTest::newRow("fallback, at the limit") << true << qsizetype(65536) << true << std::size_t(2) << 0;
    QTest::newRow("fallback, one byte over") << true << qsizetype(65537) << false << std::size_t(2) << 0;
    QTest::newRow("fallback, 8 MiB") << true << qsizetype(8 << 20) << false << std::size_t(2) << 0;
    // A head over the program's header rule is a reply too long as well.
    QTest::newRow("client, head over the rule: no fallback")
        << false << qsizetype(100) << false << std::size_t(1) << Curl::Transfer::kMaxHeaderLines;
    QTest::newRow("fallback, head over the rule")
        << true << qsizetype(100) << false << std::size_t(2) << Curl::Transfer::kMaxHeaderLines;
}

void TestFetch::longerThanAllowedIsNoText()
{
    QFETCH(bool, clientFails);
    QFETCH(qsizetype, size);
    QFETCH(bool, kept);
    QFETCH(std::size_t, requestCount);
    QFETCH(int, extraHeaders);
    // "<b>message</b>" is 14 characters, so the body length equals size exactly: 65537 gives 14 +
    // 65523.
    const std::string body = "<b>message</b>" + std::string(std::size_t(size) - 14, 'x');
    LocalHttpServer server;
    server.server().Get("/page", [&](const httplib::Request& req, httplib::Response& res) {
        // Only the client's requests get the 503; the fallback is recognised by its VevaDez agent.
        if (clientFails && req.get_header_value("User-Agent") != "VevaDez") {
            res.status = 503;
            return;
        }
        for (int i = 0; i < extraHeaders; ++i)
            res.set_header("X-Filler-" + std::to_string(i), "v");
        res.set_content(body, "text/html");
    });
    QVERIFY(server.start());

    QString text = QStringLiteral("stale");
    MyGetContents(server.url("/page"), text, 65536);

    QCOMPARE(text, kept ? QString::fromStdString(body) : QString());
    QCOMPARE(server.requests().size(), requestCount);
    QVERIFY(m_boxes.isEmpty());
    QCOMPARE(MainFrm::abort, 0);
}

void TestFetch::sinkErrorOnHeldBackBytesIsTheSinks_data()
{
    QTest::addColumn<bool>("sinkPauses");
    QTest::newRow("held back when the round's time is up") << false;
    QTest::newRow("held back by the sink, then resumed") << true;
}

// Body bytes curl held back reach the sink when the transfer goes on. A sink that fails on them
// (a reply over its limit) fails the transfer with its own error, as on any other bytes: told
// apart from a broken connection, it sends MyGetContents to no fallback.
void TestFetch::sinkErrorOnHeldBackBytesIsTheSinks()
{
    QFETCH(bool, sinkPauses);
    // An exception type of its own, so the checks prove the sink's error came through unchanged
    // and not as a transfer error.
    struct SinkFull
    {
    };
    // Two chunks in one segment: curl hands them to the sink one after the other in one call.
    FaultServer server([](FaultServer::Connection& c) {
        c.send("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n"
               "5\r\nfirst\r\n6\r\nsecond\r\n0\r\n\r\n");
    });
    QVERIFY(server.start());

    Curl::Transfer transfer;
    Curl::setStartAddress(transfer.easy(), QString::fromStdString(server.url("/page")));
    int calls = 0;
    // The first call either pauses or spends the round's time, so curl holds the second chunk
    // back; the second call throws.
    transfer.setBodySink([&](const char*, size_t size) -> size_t {
        if (++calls > 1)
            throw SinkFull();
        if (sinkPauses)
            return CURL_WRITEFUNC_PAUSE;
        // Spends the round's time, so curl holds the second chunk back.
        std::this_thread::sleep_for(2 * Curl::Transfer::kRoundBudget);
        return size;
    });
    transfer.start();
    if (sinkPauses) {
        // pump is expected to return false once the sink has paused on the first chunk. resume
        // then delivers the held-back chunk, so the sink's exception must come out of resume.
        QVERIFY(!transfer.pump([&calls] { return calls > 0; }));
        QVERIFY_THROWS_EXCEPTION(SinkFull, transfer.resume());
    } else {
        QVERIFY_THROWS_EXCEPTION(SinkFull, transfer.pump());
    }
    // Exactly two sink calls: the second threw, and no third followed.
    QCOMPARE(calls, 2);
    QVERIFY(transfer.finished());
}

// All 256 byte values are written, and LoadFile must map each byte to the character with the same
// code, giving 256 characters.
void TestFetch::loadFileOneCharacterPerByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    const QString path = m_dir.filePath(QStringLiteral("bytes.bin"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const QString text = LoadFile(path);
    QCOMPARE(text.size(), 256);
    for (int i = 0; i < 256; ++i)
        QCOMPARE(text.at(i).unicode(), ushort(i));
}

// A missing file, a folder, and a file that opens but fails to read, since reading /proc/self/mem
// from its start fails on Linux. Each must throw HarrowfinchError.
void TestFetch::loadFileErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing") << QStringLiteral("/nonexistent/harrowfinch.html");
    QTest::newRow("a folder") << QStringLiteral("/tmp");
    QTest::newRow("read fails after open") << QStringLiteral("/proc/self/mem");
}

void TestFetch::loadFileErrors()
{
    QFETCH(QString, path);
    QVERIFY_THROWS_EXCEPTION(HarrowfinchError, LoadFile(path));
}

// Supplies main for the test object; the .moc include compiles the meta-object code for the
// Q_OBJECT class defined in this .cpp.
QTEST_MAIN(TestFetch)
#include "tst_fetch.moc"
