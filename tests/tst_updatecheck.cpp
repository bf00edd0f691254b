/*
 * Tests the start-up version check. Each test runs UpdateCheck against one of several servers: a
 * local HTTP server, or a FaultServer that refuses, stays silent or trickles its reply. It then
 * checks the requests the server saw, the finished and unanswered signals, whether the
 * TVersionForm notice became visible, MainFrm::SOFTCHECKEDVERSION, the message log and
 * MainFrm::abort. initTestCase scales the retry schedule and points the XDG configuration
 * variables at empty temporary folders for the whole run. init rebuilds the forms and resets the
 * MainFrm statics before each test, and cleanup restores the curl time-out scale. Several tests
 * run the application's own loop with QCoreApplication::exec and close the main window from a
 * timer; a later single-shot exits with 1, so a hang fails the test rather than blocking it.
 */
#include "app/UpdateCheck.h"
#include "dialogs/VersionFrm.h"
#include "helpers/header.h"
#include "platform/Quitting.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/HttpClient.h"
#include "platform/net/RetrySchedule.h"
#include "tests/support/MainWindowTestSupport.h"
#include "tests/support/FaultServer.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/WebTestMain.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The site's version page; serve() answers here, and tests count requests by this path.
const std::string kVersionPath = "/apps/harrowfinch/version.php";
// The notice's message page; a request here shows the notice tried to fill in its message.
const std::string kMessagePath = "/apps/harrowfinch/versionMessage.php";

// Every retry pause at a fifth: the first is 1 s.
constexpr double kRetryScale = 0.2;
// This is scaled the same way initTestCase scales the schedule, so tests can wait for the first
// retry with a few seconds of slack added.
const int kFirstPauseMs = int(RetrySchedule::kFirstPause.count() * kRetryScale);

// Records how often, and how regularly, the UI thread got to run a timer.
class TickCounter
{
public:
    // The clock starts before the timer, so the first gap is measured from construction.
    TickCounter()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // restart() returns the milliseconds since the last tick, so m_longestGap is the worst
            // stall of the UI thread; a blocked event loop shows up as one long gap.
            m_longestGap = qMax(m_longestGap, m_clock.restart());
            ++m_ticks;
        });
        // At 20 ms per tick, 5000 ms of free running gives about 250 ticks.
        m_timer.start(20);
    }
    int ticks() const { return m_ticks; }
    qint64 longestGapMs() const { return m_longestGap; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_ticks = 0;
    qint64 m_longestGap = 0;
};

// Counts the times a window becomes visible.
class ShowCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds as 0 or 1; returning false lets every event through untouched.
        count += event->type() == QEvent::Show;
        return false;
    }
};

// Every file and folder below root.
QStringList everythingBelow(const QString& root)
{
    QStringList paths;
    // Hidden and System make dot-files and special entries count too; NoDotAndDotDot leaves out
    // the . and .. entries.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // The list is sorted so that two listings of the same tree compare equal whatever order the
    // iterator used.
    paths.sort();
    return paths;
}

// Sets an environment variable (null: unsets it) until the object goes.
class ScopedEnv
{
public:
    // Whether the variable was set is kept apart from its value, so a variable that was set to an
    // empty string is restored as set.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        // A null QByteArray unsets the variable; an empty but non-null one sets it to the empty
        // string.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Puts back exactly the earlier state. Copying is deleted, so this restore runs once per set.
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

QByteArray padded(const QByteArray& text, qsizetype size)
{
    return text + QByteArray(size - text.size(), ' ');
}

} // namespace

// m_form, m_main, setUpForms, tearDownForms and child<>() are not declared here, so they come from
// the DialogFixture base.
class TestUpdateCheck : public QObject, private DialogFixture<TVersionForm, MainFormForTests>
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reply_data();
    void reply();
    void noVersionOfOurOwnAsksNothing();
    void silentServerLeavesWindowUsable();
    void tricklingServerIsNoAnswer();
    void secondAttemptFindsNewerVersion();
    void noRetryAfterClose();
    void quittingDuringCheckReturnsAtOnce();
    void closingMainWindowStopsFetchAtOnce();
    void closingDuringNoticeMessageShowsNothing();
    void configurationTurnsTheCheckOff_data();
    void configurationTurnsTheCheckOff();

private:
    // Serves `body` with `status` as the version page, and a message for the notice.
    void serve(LocalHttpServer& server, int status, const QByteArray& body);
    // The label is looked up by object name on each call, so it follows whatever form is current.
    QLabel* availableLabel() const { return child<QLabel>("AvailableLabel"); }

    // The version the tests' program has installed, as SOFTVERSION shows it.
    static constexpr SoftwareVersion kInstalled {{1, 0, 1, 5}};

    // Recreated for each test; every test asserts its shown list stays empty.
    std::unique_ptr<MessageLog> m_log;
    // Empty configuration folders: the machine's own harrowfinch.conf does not count here.
    QTemporaryDir m_noConfiguration;
    // Held for the whole run so no test reads the machine's real configuration. These are optional
    // because they can only be built once initTestCase knows the temporary folder's path.
    std::optional<ScopedEnv> m_configHome;
    std::optional<ScopedEnv> m_configDirs;
};

void TestUpdateCheck::initTestCase()
{
    // Set once for every test; each retry pause shrinks to a fifth.
    RetrySchedule::setTimeScale(kRetryScale);
    QVERIFY(m_noConfiguration.isValid());
    // The home and etc subfolders are never created; the "no file" row shows that an absent file
    // leaves the check on.
    m_configHome.emplace("XDG_CONFIG_HOME",
                         (m_noConfiguration.path() + QStringLiteral("/home")).toLocal8Bit());
    m_configDirs.emplace("XDG_CONFIG_DIRS",
                         (m_noConfiguration.path() + QStringLiteral("/etc")).toLocal8Bit());
}

void TestUpdateCheck::init()
{
    m_log = std::make_unique<MessageLog>();
    // Builds fresh forms for each test, with the main window at this geometry.
    setUpForms(QRect(50, 60, 1000, 801));
    // Matches kInstalled; reply() expects this text in the ?ver= query.
    MainFrm::SOFTVERSION = QStringLiteral("1.0.1.5");
    // Cleared so a version found by an earlier test cannot leak into this test's comparison.
    MainFrm::SOFTCHECKEDVERSION.clear();
    MainFrm::abort = 0;
    // Nothing listens on the discard port; the tests that show the notice serve its message.
    MainFrm::VersionMessageURL = QStringLiteral("http://127.0.0.1:9") + QString::fromStdString(kMessagePath);
}

void TestUpdateCheck::cleanup()
{
    // Undoes the scaling that tricklingServerIsNoAnswer sets, even when that test fails before its
    // end.
    Curl::scaleTotalTimeoutsForTests(1);
    tearDownForms();
    m_log.reset();
}

// The handlers run after serve() returns, so status and body are captured by value.
void TestUpdateCheck::serve(LocalHttpServer& server, int status, const QByteArray& body)
{
    server.server().Get(kVersionPath, [status, body](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body.toStdString(), "text/plain; charset=utf-8");
    });
    // Always answers with the default 200 and a fixed text, so a shown notice grows to its taller,
    // message-bearing height.
    server.server().Get(kMessagePath, [](const httplib::Request&, httplib::Response& res) {
        res.set_content("Faster start-up.", "text/html");
    });
}

void TestUpdateCheck::reply_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("available"); // empty: nothing shown

    QTest::newRow("newer build") << 200 << QByteArray("1.0.1.6") << "1.0.1.6";
    QTest::newRow("newer by number, older by text") << 200 << QByteArray("1.0.1.10") << "1.0.1.10";
    QTest::newRow("newer, normalised") << 200 << QByteArray("01.0.2.0") << "1.0.2.0";
    QTest::newRow("newer with line end") << 200 << QByteArray("\r\n 2.0.0.0 \r\n") << "2.0.0.0";
    // 1024 bytes is the largest body accepted; the 1025-byte row further down is refused.
    QTest::newRow("newer, 1 KiB exactly") << 200 << padded("1.0.2.0", 1024) << "1.0.2.0";
    // Any 2xx status counts as an answer, 203 included.
    QTest::newRow("other 2xx status") << 203 << QByteArray("1.0.2.0") << "1.0.2.0";

    // These rows are not newer: the check finishes and nothing is shown.
    QTest::newRow("equal") << 200 << QByteArray("1.0.1.5") << "";
    QTest::newRow("equal once normalised") << 200 << QByteArray("1.0.01.05") << "";
    QTest::newRow("older build") << 200 << QByteArray("1.0.1.4") << "";
    // The first part is compared first, and 0 < 1 wins over larger lower parts. 65535 is accepted
    // as a part, while 65536 below is not.
    QTest::newRow("older major, larger rest") << 200 << QByteArray("0.65535.65535.65535") << "";

    // These bodies are malformed or unusable; each still counts as an answer and shows nothing.
    QTest::newRow("empty") << 200 << QByteArray() << "";
    QTest::newRow("three parts") << 200 << QByteArray("1.0.2") << "";
    QTest::newRow("part too large") << 200 << QByteArray("65536.0.0.0") << "";
    QTest::newRow("page around it") << 200 << QByteArray("<html><body>1.0.2.0</body></html>") << "";
    // Digits other than ASCII 0-9 are not taken as digits.
    QTest::newRow("other digits") << 200 << QByteArray("\xd9\xa1.0.2.0") << "";
    // The explicit length of 8 makes the trailing NUL part of the body instead of ending the
    // literal.
    QTest::newRow("NUL after") << 200 << QByteArray("1.0.2.0\0", 8) << "";
    QTest::newRow("oversized by one") << 200 << padded("1.0.2.0", 1025) << "";
    QTest::newRow("large") << 200 << padded("1.0.2.0", 1 << 20) << "";
    // A non-2xx status shows nothing, even with a valid newer version in the body.
    QTest::newRow("not found") << 404 << QByteArray("1.0.2.0") << "";
    QTest::newRow("server error") << 500 << QByteArray("9.9.9.9") << "";
    QTest::newRow("not modified") << 304 << QByteArray() << "";
}

void TestUpdateCheck::reply()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, available);
    LocalHttpServer server;
    serve(server, status, body);
    QVERIFY(server.start());
    // Points the notice at this server, so a shown notice can fetch its message.
    MainFrm::VersionMessageURL = server.url(QString::fromStdString(kMessagePath));

    UpdateCheck check(m_form.get(), kInstalled);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    // start() takes the site's base address; the request target checked below shows the check adds
    // the version path and ?ver=.
    check.start(server.url());
    QVERIFY(finished.wait(10000));

    // Exactly one GET, carrying the installed version as its query and HttpGet's user agent.
    QCOMPARE(server.requestCount(kVersionPath), std::size_t(1));
    const LocalHttpServer::Request request = server.requests().front();
    QCOMPARE(request.method, std::string("GET"));
    QCOMPARE(request.target, kVersionPath + "?ver=1.0.1.5");
    QCOMPARE(request.header("User-Agent"), std::string(HttpGet::kUserAgent));

    // An empty expected version means no notice was shown.
    const bool shown = !available.isEmpty();
    QCOMPARE(m_form->isVisible(), shown);
    QCOMPARE(MainFrm::SOFTCHECKEDVERSION, available);
    // The message is fetched only when the notice is shown.
    QCOMPARE(server.requestCount(kMessagePath), std::size_t(shown ? 1 : 0));
    if (shown) {
        // The notice is shown modeless, so the main window stays usable behind it.
        QVERIFY(!m_form->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(availableLabel()->text(), QStringLiteral("Available Version: ") + available);
        // Its show handler ran: the served message made it the taller notice.
        QCOMPARE(m_form->outerGeometry().height(), TVersionForm::kHeightWithMessage);
    }
    QVERIFY(m_log->shown.isEmpty());
    QCOMPARE(MainFrm::abort, 0);
    // An answer, whatever it said, ends the check.
    QVERIFY(!check.isWaitingToRetry());
}

// With no installed version, the check sends no request at all, yet still emits finished.
void TestUpdateCheck::noVersionOfOurOwnAsksNothing()
{
    LocalHttpServer server;
    serve(server, 200, "9.9.9.9");
    QVERIFY(server.start());
    MainFrm::SOFTVERSION.clear();
    // std::nullopt here plays the part that kInstalled plays in the other tests.
    UpdateCheck check(m_form.get(), std::nullopt);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start(server.url());
    QVERIFY(finished.wait(5000));
    QVERIFY(server.requests().empty());
    QVERIFY(!m_form->isVisible());
    QVERIFY(MainFrm::SOFTCHECKEDVERSION.isEmpty());
}

void TestUpdateCheck::silentServerLeavesWindowUsable()
{
    // This server accepts the connection but never answers, so only the read time-out can end the
    // request.
    FaultServer server(FaultServer::staysSilent);
    QVERIFY(server.start());
    UpdateCheck check(m_form.get(), kInstalled);
    QSignalSpy unanswered(&check, &UpdateCheck::unanswered);
    // Counting starts before start(), so a stall inside start() itself shows up in the longest
    // gap.
    TickCounter ticks;
    QElapsedTimer clock;
    clock.start();
    check.start(QString::fromStdString(server.url("")));
    // The test waits for unanswered, not finished: a time-out counts as no answer.
    QVERIFY(unanswered.wait(20000));
    const qint64 elapsed = clock.elapsed();
    // No answer at all: it asks again later.
    QVERIFY(check.isWaitingToRetry());

    qInfo("gave up after %lld ms; %d ticks, longest gap %lld ms", elapsed, ticks.ticks(),
          ticks.longestGapMs());
    // It gave up after the read time-out, and the UI thread ran all along.
    QVERIFY2(elapsed >= HttpGet::kReadTimeoutMs - 100, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < HttpGet::kReadTimeoutMs + 3000, qPrintable(QString::number(elapsed)));
    // This asks for half the ideal tick count: e.g. 5000 ms elapsed needs 5000/20/2 = 125 ticks.
    QVERIFY2(ticks.ticks() >= elapsed / 20 / 2, qPrintable(QString::number(ticks.ticks())));
    // No stall may reach 500 ms: the request must not block the UI thread.
    QVERIFY2(ticks.longestGapMs() < 500, qPrintable(QString::number(ticks.longestGapMs())));
    QVERIFY(!m_form->isVisible());
    QVERIFY(MainFrm::SOFTCHECKEDVERSION.isEmpty());
    QVERIFY(m_log->shown.isEmpty());
    QCOMPARE(MainFrm::abort, 0);
}

// A server that trickles a newer version a byte at a time, never silent for the read time-out,
// is cut off at the whole-request limit: no answer, no notice, and it is asked again on the
// retry schedule.
void TestUpdateCheck::tricklingServerIsNoAnswer()
{
    // Shrinks the whole-request limit to a tenth; cleanup sets it back to 1.
    constexpr double kScale = 0.1;
    Curl::scaleTotalTimeoutsForTests(kScale);
    // Derived with the same scale, so the bounds below follow kWholeRequest.
    const qint64 limitMs = qint64(UpdateCheck::kWholeRequest.count() * kScale);
    // Seven version characters plus 33 spaces make 40 bytes, about 10 s to send at one byte per
    // 250 ms.
    const std::string body = "1.0.2.0" + std::string(33, ' ');
    // The handler returns as soon as either pause or send reports failure.
    FaultServer server([&body](FaultServer::Connection& c) {
        // Content-Length promises the whole body, so the client keeps reading for the remaining
        // bytes.
        c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size())
               + "\r\nContent-Type: text/plain\r\n\r\n");
        for (const char ch : body) {
            if (!c.pause(std::chrono::milliseconds(250)) || !c.send(std::string(1, ch)))
                return;
        }
    });
    QVERIFY(server.start());
    UpdateCheck check(m_form.get(), kInstalled);
    QSignalSpy unanswered(&check, &UpdateCheck::unanswered);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    QElapsedTimer clock;
    clock.start();
    check.start(QString::fromStdString(server.url("")));
    QVERIFY(unanswered.wait(limitMs + 3000));
    const qint64 elapsed = clock.elapsed();
    qInfo("gave up after %lld ms (limit %lld ms)", elapsed, limitMs);
    // The cut must come between 50 ms before and 1.5 s after the scaled limit.
    QVERIFY2(elapsed >= limitMs - 50 && elapsed < limitMs + 1500, qPrintable(QString::number(elapsed)));
    QVERIFY(check.isWaitingToRetry());

    // Asked again after the first pause, and cut off again.
    QTRY_COMPARE_WITH_TIMEOUT(server.connections(), 2, kFirstPauseMs + 3000);
    QVERIFY(unanswered.wait(limitMs + 3000));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!m_form->isVisible());
    QVERIFY(MainFrm::SOFTCHECKEDVERSION.isEmpty());
    QVERIFY(m_log->shown.isEmpty());
    QCOMPARE(MainFrm::abort, 0);
}

// The program starts before the network is up: the first request is refused, the second one
// reaches the site, which offers a newer version, and the notice appears.
void TestUpdateCheck::secondAttemptFindsNewerVersion()
{
    // Nothing listens on this port, so the first request is refused; the late server binds the
    // same port afterwards.
    const int port = FaultServer::closedPort();
    UpdateCheck check(m_form.get(), kInstalled);
    QSignalSpy unanswered(&check, &UpdateCheck::unanswered);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    // From the failure itself: on a busy machine the wait below may return well after it.
    QElapsedTimer sinceFailure;
    // The timer starts only on the first unanswered, so answeredAfter is measured from that
    // failure.
    connect(&check, &UpdateCheck::unanswered, this, [&sinceFailure] {
        if (!sinceFailure.isValid())
            sinceFailure.start();
    });
    check.start(QStringLiteral("http://127.0.0.1:%1").arg(port));
    QVERIFY(unanswered.wait(10000));
    QVERIFY(!m_form->isVisible());

    LocalHttpServer late;
    serve(late, 200, "1.0.2.0");
    // Binding the refused port lets the retry reach this server.
    QVERIFY(late.start(port));
    MainFrm::VersionMessageURL = late.url(QString::fromStdString(kMessagePath));
    // The retry comes after the first pause; 5 s of slack is added for a slow machine.
    QVERIFY(finished.wait(kFirstPauseMs + 5000));
    const qint64 answeredAfter = sinceFailure.elapsed();
    qInfo("answered %lld ms after the failure; first pause %d ms", answeredAfter, kFirstPauseMs);
    QVERIFY2(answeredAfter >= kFirstPauseMs - 100, qPrintable(QString::number(answeredAfter)));
    // Exactly one failure: the retry itself succeeded.
    QCOMPARE(unanswered.count(), 1);
    QCOMPARE(late.requestCount(kVersionPath), std::size_t(1));
    QTRY_VERIFY(m_form->isVisible());
    QCOMPARE(MainFrm::SOFTCHECKEDVERSION, QStringLiteral("1.0.2.0"));
    QCOMPARE(availableLabel()->text(), QStringLiteral("Available Version: 1.0.2.0"));
    QVERIFY(!check.isWaitingToRetry());
    QVERIFY(m_log->shown.isEmpty());
    QCOMPARE(MainFrm::abort, 0);
}

// The user closes the main window while the check waits to ask again: it never asks.
void TestUpdateCheck::noRetryAfterClose()
{
    const int port = FaultServer::closedPort();
    UpdateCheck check(m_form.get(), kInstalled);
    QSignalSpy unanswered(&check, &UpdateCheck::unanswered);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start(QStringLiteral("http://127.0.0.1:%1").arg(port));
    QVERIFY(unanswered.wait(10000));
    QVERIFY(check.isWaitingToRetry());

    // Closing the main window requests quitting, which the waiting check must honour.
    m_main->close();
    QVERIFY(Quitting::requested());

    LocalHttpServer late;
    serve(late, 200, "1.0.2.0");
    QVERIFY(late.start(port));
    // Waits three first pauses, long enough for a retry to have come had it stayed scheduled.
    QTest::qWait(3 * kFirstPauseMs);
    QCOMPARE(late.requestCount(kVersionPath), std::size_t(0));
    QCOMPARE(finished.count(), 0);
    QCOMPARE(unanswered.count(), 1);
    // The check stopped without emitting finished or a second unanswered.
    QVERIFY(!check.isRunning());
    QVERIFY(!m_form->isVisible());
}

void TestUpdateCheck::quittingDuringCheckReturnsAtOnce()
{
    FaultServer server(FaultServer::staysSilent);
    QVERIFY(server.start());
    // Held by a unique_ptr so it can be destroyed inside the test, which lets its tear-down count
    // toward elapsed.
    auto check = std::make_unique<UpdateCheck>(m_form.get(), kInstalled);
    QSignalSpy finished(check.get(), &UpdateCheck::finished);
    check->start(QString::fromStdString(server.url("")));

    // The user closes the main window while the check waits; the program's exit stops it.
    bool runningAtClose = false;
    QElapsedTimer sinceClose;
    // At 300 ms the request is still waiting on the silent server; the lambda records that before
    // closing.
    QTimer::singleShot(300, m_main.get(), [&] {
        runningAtClose = check->isRunning();
        sinceClose.start();
        m_main->close();
    });
    // A safety net: exit code 1 fails the QCOMPARE below instead of letting the test hang.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    // Destroyed before elapsed is read, so any wait in the destructor counts against the 500 ms.
    check.reset();
    const qint64 elapsed = sinceClose.elapsed();

    qInfo("stopped %lld ms after the close", elapsed);
    QVERIFY(runningAtClose);
    QVERIFY2(elapsed < 500, qPrintable(QString::number(elapsed)));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!m_form->isVisible());
}

void TestUpdateCheck::closingMainWindowStopsFetchAtOnce()
{
    FaultServer silent(FaultServer::staysSilent);
    QVERIFY(silent.start());

    QString text = QStringLiteral("stale");
    QElapsedTimer sinceClose;
    qint64 returnedAfter = -1;
    // The fetch runs from inside the loop. returnedAfter is taken when it returns and stays -1 if
    // it returned before the close.
    QTimer::singleShot(0, this, [&] {
        MyGetContents(QString::fromStdString(silent.url("/page")), text);
        returnedAfter = sinceClose.isValid() ? sinceClose.elapsed() : -1;
    });
    // The 400 ms gives the fetch time to connect to the silent server before the close.
    QTimer::singleShot(400, m_main.get(), [&] {
        sinceClose.start();
        m_main->close();
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    const qint64 loopEndedAfter = sinceClose.elapsed();

    qInfo("fetch returned %lld ms, the loop ended %lld ms after the close", returnedAfter, loopEndedAfter);
    QVERIFY2(returnedAfter >= 0 && returnedAfter < 500, qPrintable(QString::number(returnedAfter)));
    QVERIFY2(loopEndedAfter < 1000, qPrintable(QString::number(loopEndedAfter)));
    // The text is emptied rather than left at "stale" when the fetch is stopped.
    QCOMPARE(text, QString());
    QCOMPARE(silent.connections(), 1); // the fallback did not start
    QVERIFY(m_log->shown.isEmpty());
    QCOMPARE(MainFrm::abort, 0);
}

// The start-up check finds a newer version, the notice asks for its message, and the user
// closes the main window while nobody answers: the program ends, and the notice never appears.
void TestUpdateCheck::closingDuringNoticeMessageShowsNothing()
{
    LocalHttpServer site;
    serve(site, 200, "9.9.9.9");
    QVERIFY(site.start());
    FaultServer silent(FaultServer::staysSilent);
    QVERIFY(silent.start());
    // The message page is the silent server, so the notice waits on it indefinitely.
    MainFrm::VersionMessageURL = QString::fromStdString(silent.url(kMessagePath));

    ShowCounter shows;
    // Counting Show events catches even a brief appearance that was hidden again by the end.
    m_form->installEventFilter(&shows);
    UpdateCheck check(m_form.get(), kInstalled);
    check.start(site.url());

    // Closed once the message request is out, as the user would.
    QElapsedTimer sinceClose;
    QTimer poll;
    // Polls every 20 ms and closes once, at the first connection to the silent server; the
    // validity of sinceClose doubles as the once-only flag.
    connect(&poll, &QTimer::timeout, m_main.get(), [&] {
        if (silent.connections() > 0 && !sinceClose.isValid()) {
            sinceClose.start();
            m_main->close();
        }
    });
    poll.start(20);
    QTimer::singleShot(15000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    const qint64 elapsed = sinceClose.elapsed();

    qInfo("the loop ended %lld ms after the close", elapsed);
    QVERIFY(sinceClose.isValid());
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
    QCOMPARE(site.requestCount(kVersionPath), std::size_t(1));
    // A single connection: the message was requested once and never retried.
    QCOMPARE(silent.connections(), 1);
    QCOMPARE(shows.count, 0);
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_log->shown.isEmpty());
    QCOMPARE(MainFrm::abort, 0);
}

void TestUpdateCheck::configurationTurnsTheCheckOff_data()
{
    // harrowfinch.conf in the user's folder and in two system folders (null: none there; "/": a
    // folder in its place).
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("system1");
    QTest::addColumn<QByteArray>("system2");
    // The user's folder given by XDG_CONFIG_HOME, or left to its default below HOME.
    QTest::addColumn<bool>("configHomeSet");
    QTest::addColumn<bool>("asked");

    const QByteArray none;
    // The exact contents that turn the check off.
    const QByteArray off("[Updates]\nCheck=false\n");
    QTest::newRow("no file") << none << none << none << true << true;
    QTest::newRow("user: off") << off << none << none << true << false;
    // When configHomeSet is false, the file lives in .config below HOME, the default used when
    // XDG_CONFIG_HOME is unset.
    QTest::newRow("user: off in the default folder") << off << none << none << false << false;
    QTest::newRow("user: off, other case, blanks, CR LF")
        << QByteArray("[Updates]\r\nCheck = FALSE \r\n") << none << none << true << false;
    QTest::newRow("user: on") << QByteArray("[Updates]\nCheck=true\n") << none << none << true << true;
    // An empty value leaves the check on.
    QTest::newRow("user: empty value") << QByteArray("[Updates]\nCheck=\n") << none << none << true << true;
    // The section name must match exactly: [Update] is not [Updates].
    QTest::newRow("user: other section")
        << QByteArray("[Update]\nCheck=false\n") << none << none << true << true;
    QTest::newRow("user: no section") << QByteArray("Check=false\n") << none << none << true << true;
    QTest::newRow("first system folder: off") << none << off << none << true << false;
    QTest::newRow("second system folder: off") << none << none << off << true << false;
    // An off in a system folder wins over an on in the user's folder.
    QTest::newRow("user on, system off")
        << QByteArray("[Updates]\nCheck=true\n") << none << off << true << false;
    // A folder where the file would be is read as no file.
    QTest::newRow("a folder in place of the file") << QByteArray("/") << none << none << true << true;
    // The literal is split so that the C after \x00 is not read as another hex digit.
    const char notText[] = "\xff\xfe\x00[Updates\x00"
                           "Check=false";
    // sizeof minus 1 keeps the embedded NULs and drops only the terminator.
    QTest::newRow("not text") << QByteArray(notText, sizeof notText - 1) << none << none << true << true;
}

// harrowfinch.conf with Check=false in [Updates], in any of the configuration folders, keeps the
// start-up check from asking anything; reading them creates nothing and shows nothing.
void TestUpdateCheck::configurationTurnsTheCheckOff()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, system1);
    QFETCH(QByteArray, system2);
    QFETCH(bool, configHomeSet);
    QFETCH(bool, asked);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The user's folder is config below root when XDG_CONFIG_HOME is set, otherwise .config, the
    // default below HOME=root.
    const QString userFolder
        = root.path() + (configHomeSet ? QStringLiteral("/config") : QStringLiteral("/.config"));
    const QStringList folders {userFolder, root.path() + QStringLiteral("/etc1"),
                               root.path() + QStringLiteral("/etc2")};
    const QList<QByteArray> contents {user, system1, system2};
    // Writes each row's file into its folder: null writes nothing, and "/" makes a directory at
    // the file's path.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (contents[i].isNull())
            continue;
        const QString file = folders[i] + QStringLiteral("/harrowfinch/harrowfinch.conf");
        if (contents[i] == "/") {
            // mkpath on the file's own path creates a directory with the file's name.
            QVERIFY(QDir().mkpath(file));
            continue;
        }
        QVERIFY(QDir().mkpath(folders[i] + QStringLiteral("/harrowfinch")));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(contents[i]), contents[i].size());
    }
    // The environment is set after the files are written, and ScopedEnv restores all three
    // variables at scope end, including initTestCase's values.
    ScopedEnv home("HOME", root.path().toLocal8Bit());
    // Null unsets the variable, so the default below HOME is used instead.
    ScopedEnv configHome("XDG_CONFIG_HOME", configHomeSet ? userFolder.toLocal8Bit() : QByteArray());
    ScopedEnv configDirs("XDG_CONFIG_DIRS", (folders[1] + u':' + folders[2]).toLocal8Bit());
    // A snapshot taken before the check: the run must create nothing below root.
    const QStringList before = everythingBelow(root.path());

    LocalHttpServer server;
    // The served version equals the installed one, so no notice shows even when the site is asked.
    serve(server, 200, "1.0.1.5");
    QVERIFY(server.start());
    UpdateCheck check(m_form.get(), kInstalled);
    QSignalSpy finished(&check, &UpdateCheck::finished);
    check.start(server.url());
    QVERIFY(finished.wait(10000));

    QCOMPARE(server.requestCount(kVersionPath), std::size_t(asked ? 1 : 0));
    // isTurnedOff agrees with whether the site was asked.
    QCOMPARE(UpdateCheck::isTurnedOff(), !asked);
    QVERIFY(!m_form->isVisible());
    QVERIFY(m_log->shown.isEmpty());
    QCOMPARE(everythingBelow(root.path()), before);
}

HARROWFINCH_WEB_TEST_MAIN(TestUpdateCheck)

#include "tst_updatecheck.moc"
