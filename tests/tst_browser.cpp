#include "helpers/header.h"
#include "platform/ErrorBox.h"
#include "tests/support/FaultServer.h"
#include "tests/support/WebTestMain.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

class TestBrowser : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadHtmlShowsPageAtBlank_data();
    void loadHtmlShowsPageAtBlank();
    void loadHtmlReplacesEarlierPage();
    void largePageShowsItsEnd();
    void pageIsReadyBeforeItsPictures();
    void borderSwitchedOffThenOn();
    void borderStyleNeedsBrowser();
    void browserClosedWhileWaitingRaises();

private:
    QWebEngineView* m_view = nullptr;
};

void TestBrowser::init()
{
    m_view = new QWebEngineView;
    m_view->resize(400, 300);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void TestBrowser::cleanup()
{
    delete m_view;
    m_view = nullptr;
}

void TestBrowser::loadHtmlShowsPageAtBlank_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text"); // of #t

    QTest::newRow("one line") << "<html><body><p id=t>Hello</p></body></html>"
                              << "Hello";
    QTest::newRow("lines across elements") << "<html>\n<body>\r\n<p id=t>a\rb</p>\n</body></html>"
                                           << "a\nb";
    QTest::newRow("non-ASCII survives UTF-8")
        << QStringLiteral("<p id=t>Grüße, €, 😀</p>") << QStringLiteral("Grüße, €, 😀");
    QTest::newRow("text ends at NUL")
        << QString::fromUtf16(u"<p id=t>kept</p>\0<p id=t2>lost</p>", 33) << "kept";
}

void TestBrowser::loadHtmlShowsPageAtBlank()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    WebLoadHTML(m_view, html);
    QCOMPARE(WebTest::evaluate(m_view, QStringLiteral("document.getElementById('t').textContent")).toString(),
             text);
    QCOMPARE(WebTest::evaluate(m_view, QStringLiteral("document.getElementById('t2') === null")).toBool(),
             true);
    QCOMPARE(WebTest::evaluate(m_view, QStringLiteral("location.href")).toString(),
             QStringLiteral("about:blank"));
    QCOMPARE(m_view->url(), QUrl(QStringLiteral("about:blank")));
}

void TestBrowser::loadHtmlReplacesEarlierPage()
{
    WebLoadHTML(m_view, QStringLiteral("<p id=t>first</p>"));
    WebLoadHTML(m_view, QStringLiteral("<p id=t>second</p>"));
    QCOMPARE(WebTest::evaluate(m_view, QStringLiteral("document.getElementById('t').textContent")).toString(),
             QStringLiteral("second"));
    // Straight after another page started loading, too.
    m_view->setUrl(QUrl(QStringLiteral("data:text/html,<p id=t>data</p>")));
    WebLoadHTML(m_view, QStringLiteral("<p id=t>third</p>"));
    QCOMPARE(WebTest::evaluate(m_view, QStringLiteral("document.getElementById('t').textContent")).toString(),
             QStringLiteral("third"));
}

void TestBrowser::largePageShowsItsEnd()
{
    // Past the 2 MB a page given in one piece may have.
    QString words;
    while (words.size() < 1000)
        words += QStringLiteral("lorem ipsum ");
    words += QStringLiteral(u"\u00e9 \U0001F600");
    QString big;
    int paragraphs = 0;
    for (; big.size() < 3 * 1024 * 1024; ++paragraphs)
        big += QStringLiteral("<p class=big>") + words + QStringLiteral("</p>\n");
    const QString html = QStringLiteral("<html><body><p id=t>start</p>") + big
        + QStringLiteral("<p id=end>the end</p></body></html>");
    WebLoadHTML(m_view, html);

    QCOMPARE(
        WebTest::evaluate(m_view, QStringLiteral("document.getElementById('end').textContent")).toString(),
        QStringLiteral("the end"));
    // Every character arrived as it was.
    const QString all = QStringLiteral("Array.from(document.getElementsByClassName('big'))"
                                       ".map(p => p.textContent).join('')");
    QCOMPARE(WebTest::evaluate(m_view, all + QStringLiteral(".length")).toInt(), words.size() * paragraphs);
    QCOMPARE(
        WebTest::evaluate(m_view, all + QStringLiteral(" === '%1'.repeat(%2)").arg(words).arg(paragraphs))
            .toBool(),
        true);
    QCOMPARE(WebTest::evaluate(m_view, QStringLiteral("location.href")).toString(),
             QStringLiteral("about:blank"));
    QCOMPARE(m_view->url(), QUrl(QStringLiteral("about:blank")));
}

void TestBrowser::pageIsReadyBeforeItsPictures()
{
    // The picture's server takes the request and never answers.
    FaultServer server([](FaultServer::Connection& c) { c.pause(std::chrono::minutes(1)); });
    QVERIFY(server.start());
    const QString html = QStringLiteral("<p id=t>text first</p><img src=\"%1\">")
                             .arg(QString::fromStdString(server.url("/picture.png")));

    QElapsedTimer clock;
    clock.start();
    WebLoadHTML(m_view, html);
    const qint64 elapsed = clock.elapsed();

    QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
    QCOMPARE(WebTest::evaluate(m_view, QStringLiteral("document.getElementById('t').textContent")).toString(),
             QStringLiteral("text first"));
    QTRY_VERIFY_WITH_TIMEOUT(server.connections() > 0, 10000); // the picture was asked for
    // And a page after it loads as well.
    WebLoadHTML(m_view, QStringLiteral("<p id=t>next</p>"));
    QCOMPARE(WebTest::evaluate(m_view, QStringLiteral("document.getElementById('t').textContent")).toString(),
             QStringLiteral("next"));
}

void TestBrowser::borderSwitchedOffThenOn()
{
    WebLoadHTML(m_view, QStringLiteral("<html><body><p>bordered</p></body></html>"));
    const QString borderStyle = QStringLiteral("document.body.style.borderStyle");
    WB_Set3DBorderStyle(m_view, false);
    QCOMPARE(WebTest::evaluate(m_view, borderStyle).toString(), QStringLiteral("none"));
    WB_Set3DBorderStyle(m_view, true);
    QCOMPARE(WebTest::evaluate(m_view, borderStyle).toString(), QString());
    QCOMPARE(
        WebTest::evaluate(m_view, QStringLiteral("document.body.getAttribute('style') || ''")).toString(),
        QString());
}

void TestBrowser::borderStyleNeedsBrowser()
{
    QPushButton button;
    QVERIFY_THROWS_EXCEPTION(HarrowfinchError, WB_Set3DBorderStyle(&button, false));
    QVERIFY_THROWS_EXCEPTION(HarrowfinchError, WB_Set3DBorderStyle(nullptr, true));
    QVERIFY_THROWS_EXCEPTION(HarrowfinchError, WebLoadHTML(nullptr, QStringLiteral("<p>x</p>")));
}

void TestBrowser::browserClosedWhileWaitingRaises()
{
    // Other handlers run while the helper waits; one of them may close the browser.
    QTimer::singleShot(0, this, [this] {
        delete m_view;
        m_view = nullptr;
    });
    QVERIFY_THROWS_EXCEPTION(HarrowfinchError, WebLoadHTML(m_view, QStringLiteral("<p>x</p>")));
    QVERIFY(!m_view);
}

HARROWFINCH_WEB_TEST_MAIN(TestBrowser)
#include "tst_browser.moc"
