/*
 * Starts a local server over TLS and one over plain HTTP, points the program's addresses at one
 * through MainFrm::assignAddresses, and redirects the first path to the final path on either
 * server. Each of the four fetch routines is called on VersionMessageURL. The row checks the
 * returned text and how often each server was asked. initTestCase installs the run's certificate
 * authority and cleanupTestCase clears it. init and cleanup reset the MainFrm globals and capture
 * message boxes through MessagePresenter's test hook.
 */
#include "helpers/header.h"
#include "platform/MessagePresenter.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/HttpClient.h"
#include "state/SharedState.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestCertificates.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A site base set to https at run time: every fetch made for it (the HTTP client, the fallback
// read, the download) follows a redirect to https and never one to plain http. Served from
// 127.0.0.1 with a certificate authority made for the run, which only these fetches trust.

namespace {

const std::string kFirstPath = "/apps/harrowfinch/versionMessage.php";
const std::string kFinalPath = "/apps/harrowfinch/final.php";

// Picks which fetch routine a row exercises; Q_DECLARE_METATYPE below lets it serve as a QTest
// data column.
enum class Fetch
{
    Contents, // MyGetContents: the HTTP client, then the fallback read
    Client, // httpGetText alone
    Fallback, // DownloadSource alone
    File // Download_HTML_File: the URL download
};

} // namespace

Q_DECLARE_METATYPE(Fetch)

class TestHttpsBase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void redirectsKeepTheBaseScheme_data();
    void redirectsKeepTheBaseScheme();

private:
    TestCertificates m_certificates;
    QTemporaryDir m_dir;
    // Messages raised during a row, collected by the hook set in init and cleared before each row.
    QList<MessagePresenter::Message> m_boxes;
};

void TestHttpsBase::initTestCase()
{
    QVERIFY(m_certificates.isValid());
    QVERIFY(m_dir.isValid());
    // Must happen before any server is contacted, so that the fetches accept the server
    // certificate issued by this authority.
    Curl::trustAuthoritiesForTests(m_certificates.authorityPem());
}

void TestHttpsBase::cleanupTestCase()
{
    Curl::trustAuthoritiesForTests({});
}

void TestHttpsBase::init()
{
    // abort is cleared both before and after each row, so no row starts with it set. CurDir and
    // ufname place any downloaded file in the temporary folder.
    MainFrm::abort = 0;
    MainFrm::CurDir = m_dir.path() + u'/';
    MainFrm::ufname = QStringLiteral("download.html");
    m_boxes.clear();
    MessagePresenter::setTestHook([this](const MessagePresenter::Message& m) { m_boxes.append(m); });
}

void TestHttpsBase::cleanup()
{
    MessagePresenter::setTestHook({});
    MainFrm::abort = 0;
}

void TestHttpsBase::redirectsKeepTheBaseScheme_data()
{
    QTest::addColumn<Fetch>("fetch");
    QTest::addColumn<bool>("httpsBase");
    QTest::addColumn<bool>("httpsTarget");
    QTest::addColumn<bool>("followed");

    const std::initializer_list<std::pair<const char*, Fetch>> fetches {{"MyGetContents", Fetch::Contents},
                                                                        {"httpGetText", Fetch::Client},
                                                                        {"DownloadSource", Fetch::Fallback},
                                                                        {"Download_HTML_File", Fetch::File}};
    // Each fetch gets three rows. A redirect within https, or up from http to https, is followed;
    // one down from https to http is not.
    for (const auto& [name, fetch] : fetches) {
        QTest::addRow("%s, https to https", name) << fetch << true << true << true;
        QTest::addRow("%s, https to http", name) << fetch << true << false << false;
        QTest::addRow("%s, http to https", name) << fetch << false << true << true;
    }
}

void TestHttpsBase::redirectsKeepTheBaseScheme()
{
    QFETCH(Fetch, fetch);
    QFETCH(bool, httpsBase);
    QFETCH(bool, httpsTarget);
    QFETCH(bool, followed);

    LocalHttpServer secure(m_certificates.serverCertificate(), m_certificates.serverKey());
    LocalHttpServer plain;
    // Both servers answer the final path with a body naming their scheme, so the returned text
    // shows which server answered.
    for (LocalHttpServer* server : {&secure, &plain}) {
        const std::string text = server == &secure ? "Message over https" : "Message over http";
        server->server().Get(kFinalPath, [text](const httplib::Request&, httplib::Response& res) {
            res.set_content(text, "text/plain; charset=utf-8");
        });
        QVERIFY(server->start());
    }
    LocalHttpServer& base = httpsBase ? secure : plain;
    LocalHttpServer& target = httpsTarget ? secure : plain;
    // The redirect target is an absolute URL built from the target server's own address, on the
    // same server or the other one.
    const std::string location = target.url(QString::fromStdString(kFinalPath)).toStdString();
    base.server().Get(kFirstPath, [location](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(location, 302);
    });
    MainFrm::assignAddresses(base.url());
    // Confirms that assignAddresses gave VersionMessageURL the base's scheme before any fetch
    // runs.
    QCOMPARE(MainFrm::VersionMessageURL.startsWith(QLatin1String(httpsBase ? "https:" : "http:")), true);

    QString text;
    bool ok = false;
    switch (fetch) {
    case Fetch::Contents:
        MyGetContents(MainFrm::VersionMessageURL, text);
        // MyGetContents returns no status here, so a non-empty text stands for a followed
        // redirect.
        ok = !text.isEmpty();
        break;
    case Fetch::Client:
        try {
            text = httpGetText(MainFrm::VersionMessageURL);
            ok = true;
        } catch (const HarrowfinchError&) {
            ok = false;
        }
        break;
    case Fetch::Fallback:
        ok = DownloadSource(MainFrm::VersionMessageURL, text);
        break;
    case Fetch::File: {
        QString fileName;
        // The file is opened only to read what was saved. Its existence must match the reported
        // result, and it is removed so later rows start without it.
        ok = Download_HTML_File(MainFrm::VersionMessageURL, fileName);
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(file.readAll());
        QCOMPARE(file.exists(), ok);
        file.remove();
        break;
    }
    }

    const QString expected
        = httpsTarget ? QStringLiteral("Message over https") : QStringLiteral("Message over http");
    QCOMPARE(ok, followed);
    QCOMPARE(text, followed ? expected : QString());
    // A refused redirect must not reach the target at all, not even once.
    QCOMPARE(target.requestCount(kFinalPath), followed ? std::size_t(1) : std::size_t(0));
    // The base was asked (by the fallback read a second time after the client failed).
    QVERIFY(base.requestCount(kFirstPath) >= 1);
}

QTEST_GUILESS_MAIN(TestHttpsBase)
#include "tst_httpsbase.moc"
