#include "ErrorBox.h"
#include "WebTestMain.h"
#include "header.h"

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
