#include "app/MainFrm.h"
#include "app/WelcomePage.h"
#include "app/WelcomeRetry.h"
#include "platform/Quitting.h"
#include "platform/net/RetrySchedule.h"
#include "tests/support/FaultServer.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/WelcomeNotice.h"
#include "tests/support/WelcomeTestSupport.h"

#include <QElapsedTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

// The Welcome page loaded again by itself when the program's own load of it got no answer, and
// only then.

using namespace WebTest;

class TestWelcomeRetry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        RetrySchedule::setTimeScale(kRetryScale);
        // The suites run as root without the sandbox, where the page would run no scripts.
        WelcomePage::runScriptsWithoutSandboxForTests(true);
    }
    void init();
    void cleanup();

    void unansweredByErrorKind_data();
    void unansweredByErrorKind();
    void welcomePageLoadsOnceTheServerAnswers();
    void welcomePageErrorStatusIsNotAskedAgain();
    void linkTheUserFollowedIsLeftAlone();
    void noWelcomeRetryAfterClose();

private:
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestWelcomeRetry::init()
{
    // A test that closed the main window ended the previous run.
    Quitting::clear();
    m_server = startedNoticeServer();
    QVERIFY(m_server);
}

void TestWelcomeRetry::cleanup()
{
    m_server.reset();
}

void TestWelcomeRetry::unansweredByErrorKind_data()
{
    using Info = QWebEngineLoadingInfo;
    QTest::addColumn<Info::ErrorDomain>("domain");
    QTest::addColumn<int>("code"); // the engine's net error number, or the HTTP status
    QTest::addColumn<bool>("unanswered");

    // No answer came: loaded again.
    QTest::newRow("connection refused") << Info::ConnectionErrorDomain << -102 << true;
    QTest::newRow("connection reset") << Info::ConnectionErrorDomain << -101 << true;
    QTest::newRow("connection closed") << Info::ConnectionErrorDomain << -100 << true;
    QTest::newRow("connection aborted") << Info::ConnectionErrorDomain << -103 << true;
    QTest::newRow("connection failed") << Info::ConnectionErrorDomain << -104 << true;
    QTest::newRow("name not resolved") << Info::ConnectionErrorDomain << -105 << true;
    QTest::newRow("internet disconnected") << Info::ConnectionErrorDomain << -106 << true;
    QTest::newRow("address unreachable") << Info::ConnectionErrorDomain << -109 << true;
    QTest::newRow("connection timed out") << Info::ConnectionErrorDomain << -118 << true;
    QTest::newRow("proxy connection failed") << Info::ConnectionErrorDomain << -130 << true;
    QTest::newRow("name resolution failed") << Info::ConnectionErrorDomain << -137 << true;
    QTest::newRow("timed out") << Info::InternalErrorDomain << -7 << true;
    QTest::newRow("network changed") << Info::InternalErrorDomain << -21 << true;
    QTest::newRow("resolver's own error") << Info::DnsErrorDomain << -800 << true;

    // The site's answer, or a load that was never the network's to give: not asked again.
    QTest::newRow("HTTP status 404") << Info::HttpStatusCodeDomain << 404 << false;
    QTest::newRow("HTTP status 500") << Info::HttpStatusCodeDomain << 500 << false;
    QTest::newRow("HTTP status 503") << Info::HttpStatusCodeDomain << 503 << false;
    QTest::newRow("certificate name invalid") << Info::CertificateErrorDomain << -200 << false;
    QTest::newRow("certificate authority invalid") << Info::CertificateErrorDomain << -202 << false;
    QTest::newRow("aborted (ERR_ABORTED)") << Info::InternalErrorDomain << -3 << false;
    QTest::newRow("failed (ERR_FAILED)") << Info::InternalErrorDomain << -2 << false;
    QTest::newRow("blocked by the client") << Info::InternalErrorDomain << -20 << false;
    QTest::newRow("unknown scheme") << Info::HttpErrorDomain << -302 << false;
    QTest::newRow("too many redirects") << Info::HttpErrorDomain << -310 << false;
    QTest::newRow("connection reset in another domain") << Info::HttpErrorDomain << -101 << false;
    QTest::newRow("no error") << Info::NoErrorDomain << 0 << false;
}

// Which kinds of failure the retry takes for no answer.
void TestWelcomeRetry::unansweredByErrorKind()
{
    QFETCH(QWebEngineLoadingInfo::ErrorDomain, domain);
    QFETCH(int, code);
    QFETCH(bool, unanswered);
    QCOMPARE(WelcomeRetry::isUnanswered(domain, code), unanswered);
}

// The program starts before the network is up: the Welcome page's load is refused, and once
// the server answers the page loads by itself at the first retry, with no user action.
void TestWelcomeRetry::welcomePageLoadsOnceTheServerAnswers()
{
    const int port = FaultServer::closedPort();
    TMainForm form;
    MainFrm::WelcomeURL = closedAddress(port, noticePath);
    BrowserWatch watch(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(watch.waitForLoad());
    QCOMPARE(watch.loaded->first().first().toBool(), false);
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    const auto verdict = watch.waitForFailureTaken(QUrl(MainFrm::WelcomeURL));
    QVERIFY(verdict);
    QCOMPARE(*verdict, WelcomeRetry::Verdict::LoadAgain);
    QVERIFY(waitsToLoadAgain(watch.browser));

    LocalHttpServer late;
    serveNotice(late);
    QVERIFY(late.start(port));
    QTRY_COMPARE_WITH_TIMEOUT(watch.loaded->count(), 2, kFirstPauseMs + 5000);
    const qint64 loadedAfter = sinceFailure.elapsed();
    qInfo("loaded %lld ms after the failure; first pause %d ms", loadedAfter, kFirstPauseMs);
    QCOMPARE(watch.loaded->at(1).first().toBool(), true);
    QVERIFY2(loadedAfter >= kFirstPauseMs - 100, qPrintable(QString::number(loadedAfter)));
    QCOMPARE(late.requestCount(noticePath), std::size_t(1));
    QCOMPARE(watch.browser->url().toString(), MainFrm::WelcomeURL);
    QCOMPARE(WebTest::evaluate(watch.browser, QStringLiteral("document.getElementById('notice').textContent"))
                 .toString(),
             QStringLiteral("All is well at the finch house."));
    QVERIFY(!waitsToLoadAgain(watch.browser));
}

// A status the site chose to send is its answer: the page shows it and is not asked again.
void TestWelcomeRetry::welcomePageErrorStatusIsNotAskedAgain()
{
    LocalHttpServer failing;
    failing.server().Get(noticePath, [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("<html><body><p>Down for maintenance.</p></body></html>", "text/html");
    });
    QVERIFY(failing.start());
    TMainForm form;
    MainFrm::WelcomeURL = failing.url(QString::fromStdString(noticePath));
    BrowserWatch watch(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(watch.waitForLoad());
    QCOMPARE(watch.loaded->first().first().toBool(), false);
    // Nothing is loaded again but by the retry's pause, and none is pending.
    const auto verdict = watch.waitForFailureTaken(QUrl(MainFrm::WelcomeURL));
    QVERIFY(verdict);
    QCOMPARE(*verdict, WelcomeRetry::Verdict::Answered);
    QVERIFY(!waitsToLoadAgain(watch.browser));
    QCOMPARE(failing.requestCount(noticePath), std::size_t(1));
    QCOMPARE(watch.loaded->count(), 1);
}

// A link the user followed from the page that gets no answer stays as the user left it: the
// program does not go back to its Welcome page.
void TestWelcomeRetry::linkTheUserFollowedIsLeftAlone()
{
    const int port = FaultServer::closedPort();
    const QString away = closedAddress(port, "/elsewhere");
    m_server->server().Get(
        "/apps/harrowfinch/links.php", [away](const httplib::Request&, httplib::Response& res) {
            res.set_content(QStringLiteral("<html><body><a id=\"away\" href=\"%1\">away</a></body></html>")
                                .arg(away)
                                .toStdString(),
                            "text/html; charset=utf-8");
        });
    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QStringLiteral("/apps/harrowfinch/links.php"));
    BrowserWatch watch(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(watch.waitForLoad());
    QVERIFY(watch.loaded->first().first().toBool());

    WebTest::evaluate(watch.browser, QStringLiteral("document.getElementById('away').click(); true"));
    QTRY_COMPARE_WITH_TIMEOUT(watch.loaded->count(), 2, 20000);
    QCOMPARE(watch.loaded->at(1).first().toBool(), false);
    QCOMPARE(watch.browser->url().toString(), away);
    const auto verdict = watch.waitForFailureTaken(QUrl(away));
    QVERIFY(verdict);
    QCOMPARE(*verdict, WelcomeRetry::Verdict::NotWelcome);
    QVERIFY(!waitsToLoadAgain(watch.browser));
    QCOMPARE(watch.loaded->count(), 2);
    QCOMPARE(watch.browser->url().toString(), away);
    QCOMPARE(m_server->requestCount("/apps/harrowfinch/links.php"), std::size_t(1));
}

// The user closes the window while the page waits to be loaded again: nothing is asked after.
void TestWelcomeRetry::noWelcomeRetryAfterClose()
{
    const int port = FaultServer::closedPort();
    TMainForm form;
    MainFrm::WelcomeURL = closedAddress(port, noticePath);
    MainFrm::MainForm = &form;
    BrowserWatch watch(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(watch.waitForLoad());
    QCOMPARE(watch.loaded->first().first().toBool(), false);
    const auto verdict = watch.waitForFailureTaken(QUrl(MainFrm::WelcomeURL));
    QVERIFY(verdict);
    QCOMPARE(*verdict, WelcomeRetry::Verdict::LoadAgain);
    QVERIFY(waitsToLoadAgain(watch.browser));

    form.close();
    QVERIFY(Quitting::requested());
    MainFrm::MainForm = nullptr;
    // The pending load was the only one to come: closing dropped it.
    QVERIFY(!waitsToLoadAgain(watch.browser));

    LocalHttpServer late;
    serveNotice(late);
    QVERIFY(late.start(port));
    QCOMPARE(late.requestCount(noticePath), std::size_t(0));
    QCOMPARE(watch.loaded->count(), 1);
    QCOMPARE(watch.failuresTaken->count(), 1);
}

HARROWFINCH_WEB_TEST_MAIN(TestWelcomeRetry)
#include "tst_welcomeretry.moc"
