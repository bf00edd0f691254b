#include "app/HeadStart.h"
#include "app/MainFrm.h"
#include "app/WelcomePage.h"
#include "platform/Quitting.h"
#include "platform/net/RetrySchedule.h"
#include "platform/ui/FirstFrame.h"
#include "platform/ui/Ribbon.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/UrlRecorder.h"
#include "tests/support/WelcomeNotice.h"
#include "tests/support/WelcomeTestSupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <optional>
#include <xcb/xcb.h>

using WebTest::BrowserWatch;
using WebTest::clickElement;
using WebTest::kRetryScale;
using WebTest::noticePath;
using WebTest::startedNoticeServer;

namespace {

QWebEngineView* browserOf(TMainForm& form)
{
    return form.findChild<QWebEngineView*>(QStringLiteral("WelcomeBrowser"));
}

// Records, at the window's first expose, whether any browser existed then.
class FirstExposeWatch : public QObject
{
public:
    explicit FirstExposeWatch(QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~FirstExposeWatch() override { qApp->removeEventFilter(this); }
    bool seen = false;
    bool browserExisted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen && event->type() == QEvent::Expose && watched == m_window->windowHandle()
            && m_window->windowHandle()->isExposed()) {
            seen = true;
            browserExisted = !m_window->findChildren<QWebEngineView*>().isEmpty();
        }
        return false;
    }

private:
    QWidget* m_window;
};

// Every scheme a link of the Welcome page may name: a regression is recorded here instead of
// reaching the desktop's real opener.
const QStringList everyScheme {"http",
                               "https",
                               "mailto",
                               "sftp",
                               "smb",
                               "ftp",
                               "file",
                               "data",
                               "blob",
                               "about",
                               "view-source",
                               "javascript",
                               "x-harrowfinch-test"};

QString htmlEscaped(const QString& text)
{
    return QString(text).replace(u'&', QLatin1String("&amp;")).replace(u'"', QLatin1String("&quot;"));
}

// Keeps every expose of a window from the program, as if nobody saw it. Installed after a
// FirstExposeWatch, it runs first, so that watch sees none either.
class ExposeSwallower : public QObject
{
public:
    explicit ExposeSwallower(QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~ExposeSwallower() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return event->type() == QEvent::Expose && watched == m_window->windowHandle();
    }

private:
    QWidget* m_window;
};

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Asks the window manager to place the window, once mapped, on its second workspace (openbox
// has four and shows the first).
void placeOnSecondWorkspace(QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11->connection();
    const QByteArray name("_NET_WM_DESKTOP");
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(name.size()), name.constData()), nullptr);
    QVERIFY(atom);
    const quint32 second = 1;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, 1, &second);
    free(atom);
    xcb_flush(c);
}

QList<RibbonGroup*> groupsLeftToRight(TMainForm& form)
{
    auto groups = form.findChildren<RibbonGroup*>();
    std::sort(groups.begin(), groups.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return groups;
}

bool samePicture(const QPixmap& a, const QPixmap& b)
{
    return a.toImage().convertToFormat(QImage::Format_ARGB32)
        == b.toImage().convertToFormat(QImage::Format_ARGB32);
}

bool hasVisiblePixels(const QPixmap& p)
{
    const QImage image = p.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

class TestMainWindow : public QObject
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

    void opensCentredAtDesignSize();
    void resizingKeepsMinimumAndLogoPlace_data();
    void resizingKeepsMinimumAndLogoPlace();
    void ribbonShowsThreeGroupsWithoutTabStrip();
    void imageListsHoldEveryPicture();
    void picturesDecodedAheadMatchTheImageReader();
    void windowIsDrawnBeforeTheEngineStarts();
    void unseenWindowStartsItsWork_data();
    void unseenWindowStartsItsWork();
    void welcomePageShowsServedNotice();
    void windowOpensWithServerDown();
    // Before closeButtonEndsEventLoop: once the application has quit, the browser engine winds
    // down and pages of later windows may never finish loading.
    void welcomeLinksFollowTheAddressRule_data();
    void welcomeLinksFollowTheAddressRule();
    void scriptNavigationHandsNothingOver();
    void closeButtonEndsEventLoop();
    void makerButtonOpensHomePage();
    void newWindowLinksOpenInBrowser();

private:
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestMainWindow::init()
{
    // A test that closed the main window ended the previous run.
    Quitting::clear();
    m_server = startedNoticeServer();
    QVERIFY(m_server);
}

void TestMainWindow::cleanup()
{
    m_server.reset();
}

void TestMainWindow::opensCentredAtDesignSize()
{
    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QString::fromStdString(noticePath));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.size(), QSize(800, 600));
    QCOMPARE(form.minimumSize(), QSize(800, 600));
    QCOMPARE(form.windowTitle(), QStringLiteral("Harrowfinch - v1.0.1.5"));
    // Centred in the available area, on each axis the window fits on (the platform keeps a
    // larger window on the screen).
    const QRect area = form.screen()->availableGeometry();
    const QRect outer = form.frameGeometry();
    QVERIFY(outer.height() <= area.height());
    QVERIFY(qAbs(outer.center().y() - area.center().y()) <= 1);
    if (outer.width() <= area.width())
        QVERIFY(qAbs(outer.center().x() - area.center().x()) <= 1);
    QCOMPARE(QFontInfo(form.font()).pixelSize(), 11);
    QVERIFY(!form.windowIcon().isNull());
}

void TestMainWindow::resizingKeepsMinimumAndLogoPlace_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("design size") << QSize(800, 600) << QSize(800, 600);
    QTest::newRow("smaller refused") << QSize(640, 480) << QSize(800, 600);
    QTest::newRow("narrower only") << QSize(700, 900) << QSize(800, 900);
    QTest::newRow("larger") << QSize(1100, 750) << QSize(1100, 750);
}

void TestMainWindow::resizingKeepsMinimumAndLogoPlace()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, expected);
    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QString::fromStdString(noticePath));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(asked);
    QTRY_COMPARE(form.size(), expected);

    auto* logo = form.findChild<QLabel*>(QStringLiteral("TopLogo"));
    QVERIFY(logo);
    QVERIFY(logo->isVisible());
    QCOMPARE(logo->size(), QSize(256, 74));
    QCOMPARE(logo->mapTo(&form, QPoint(0, 0)), QPoint(expected.width() - 5 - 256, 10));
    // The 336 x 112 logo shrunk proportionally to the height of the control.
    QCOMPARE(logo->pixmap().size(), QSize(222, 74));
    QCOMPARE(logo->alignment(), Qt::AlignCenter);
    QCOMPARE(logo->cursor().shape(), Qt::PointingHandCursor);
    // It lies over the ribbon's right end.
    auto* ribbon = form.findChild<Ribbon*>(QStringLiteral("dxRibbon"));
    QVERIFY(ribbon->geometry().contains(logo->geometry()));
    QVERIFY(form.centralWidget()->children().indexOf(logo)
            > form.centralWidget()->children().indexOf(ribbon));
}

void TestMainWindow::ribbonShowsThreeGroupsWithoutTabStrip()
{
    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QString::fromStdString(noticePath));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto* ribbon = form.findChild<Ribbon*>(QStringLiteral("dxRibbon"));
    QVERIFY(ribbon);
    QCOMPARE(ribbon->height(), 95);
    QCOMPARE(ribbon->count(), 1);
    QVERIFY(!ribbon->tabBar()->isVisible());
    QCOMPARE(ribbon->y(), 0);

    const auto groups = groupsLeftToRight(form);
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups[0]->shownCaption(), QString());
    QCOMPARE(groups[1]->shownCaption(), QStringLiteral("Other"));
    QCOMPARE(groups[2]->shownCaption(), QStringLiteral("Controls"));
    for (RibbonGroup* g : groups)
        QVERIFY2(g->isVisible() && g->width() > 0, qPrintable(g->objectName()));

    struct Command
    {
        const char* name;
        QString text;
        QString hint;
        int image;
    };
    const Command commands[]
        = {{"CloseBtn", QStringLiteral("Close"), QStringLiteral("Close software"), 60},
           {"CorvaneBtn", QStringLiteral("Corvane"), QStringLiteral("Corvane web site"), 50}};
    for (int i = 0; i < 2; ++i) {
        const auto buttons = groups[i]->findChildren<QToolButton*>();
        QCOMPARE(buttons.size(), 1);
        QToolButton* b = buttons.first();
        QCOMPARE(b->objectName(), QLatin1String(commands[i].name));
        QCOMPARE(b->text(), commands[i].text);
        QCOMPARE(b->toolTip(), commands[i].hint);
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(b->iconSize(), QSize(32, 32));
        QVERIFY(samePicture(b->icon().pixmap(32, 32), form.cxLargeImages.pixmap(commands[i].image)));
    }
    QVERIFY(groups[2]->findChildren<QToolButton*>().isEmpty());
}

void TestMainWindow::imageListsHoldEveryPicture()
{
    TMainForm form;
    struct List
    {
        const ImageList& list;
        int count;
        QSize size;
    };
    for (const List& l :
         {List {form.cxLargeImages, 64, QSize(32, 32)}, List {form.cxSmallImages, 104, QSize(16, 16)}}) {
        QCOMPARE(l.list.count(), l.count);
        QCOMPARE(l.list.imageSize(), l.size);
        for (int i = 0; i < l.count; ++i) {
            QCOMPARE(l.list.pixmap(i).size(), l.size);
            QVERIFY2(hasVisiblePixels(l.list.pixmap(i)), qPrintable(QString::number(i)));
            // Each number has a picture of its own: a strip cut at the wrong places repeats or
            // splits them.
            if (i > 0)
                QVERIFY2(!samePicture(l.list.pixmap(i), l.list.pixmap(i - 1)),
                         qPrintable(QString::number(i)));
        }
        QVERIFY(l.list.pixmap(l.count).isNull());
    }

    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("MainPageControl"));
    QCOMPARE(pages->count(), 1);
    QCOMPARE(pages->tabText(0), QStringLiteral("Welcome"));
    QCOMPARE(pages->widget(0)->objectName(), QStringLiteral("WelcomeTS"));
    QVERIFY(samePicture(pages->tabIcon(0).pixmap(16, 16), form.cxSmallImages.pixmap(103)));
}

void TestMainWindow::windowIsDrawnBeforeTheEngineStarts()
{
    // However slowly the window is exposed, the work waits for it.
    FirstFrameGate::setUnseenDelay(std::chrono::minutes(5));
    const auto restore
        = qScopeGuard([] { FirstFrameGate::setUnseenDelay(FirstFrameGate::kDefaultUnseenDelay); });
    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QString::fromStdString(noticePath));
    FirstExposeWatch exposed(&form);
    BrowserWatch watch(form);
    QStringList order;
    connect(&form, &TMainForm::firstFrameDrawn, this, [&] {
        order << QStringLiteral("frame%1").arg(exposed.seen ? "" : " before expose");
    });
    connect(&form, &TMainForm::welcomeBrowserCreated, this, [&] { order << QStringLiteral("browser"); });
    QVERIFY(!browserOf(form));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(exposed.seen);
    QVERIFY(!exposed.browserExisted);
    // Then the browser, found by its name, and its navigation to the page as the window was shown.
    QTRY_VERIFY_WITH_TIMEOUT(watch.browser, 10000);
    QCOMPARE(browserOf(form), watch.browser);
    QVERIFY(watch.urlWhenMade.isEmpty());
    QCOMPARE(watch.browser->url().toString(), MainFrm::WelcomeURL);
    QCOMPARE(form.welcomeBrowser(), watch.browser);
    QVERIFY(!form.findChild<QWidget*>(QStringLiteral("WelcomePlaceholder")));
    QVERIFY(watch.waitForLoad());
    // Start-up work waiting for the first frame runs once, before the engine starts.
    const qsizetype decidedBefore = watch.decided->count();
    form.hide();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The showing's own navigation, decided once the engine has it: whatever the showing queued
    // has run by then.
    QVERIFY(watch.waitForDecision(QUrl(MainFrm::WelcomeURL), decidedBefore));
    QCOMPARE(order, QStringList({QStringLiteral("frame"), QStringLiteral("browser")}));
}

void TestMainWindow::unseenWindowStartsItsWork_data()
{
    QTest::addColumn<bool>("minimised");
    QTest::addColumn<int>("unseenDelayMs");
    QTest::addColumn<int>("notBeforeMs");
    // Known unseen at once: the delay is not waited for.
    QTest::newRow("shown minimised") << true << 300000 << 0;
    QTest::newRow("never exposed") << false << 700 << 600;
}

// On the desktop the window is really unseen: minimised, or on a workspace that is not showing.
// Offscreen, where every shown window is exposed, its exposes are kept from it.
void TestMainWindow::unseenWindowStartsItsWork()
{
    QFETCH(bool, minimised);
    QFETCH(int, unseenDelayMs);
    QFETCH(int, notBeforeMs);
    FirstFrameGate::setUnseenDelay(std::chrono::milliseconds(unseenDelayMs));
    const auto restore
        = qScopeGuard([] { FirstFrameGate::setUnseenDelay(FirstFrameGate::kDefaultUnseenDelay); });
    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QString::fromStdString(noticePath));
    FirstExposeWatch exposed(&form);
    std::optional<ExposeSwallower> unseen;
    if (!onX11())
        unseen.emplace(&form);
    else if (!minimised)
        placeOnSecondWorkspace(&form);
    BrowserWatch watch(form);
    QElapsedTimer clock;
    qint64 startedAfter = -1;
    bool exposedThen = true;
    connect(&form, &TMainForm::firstFrameDrawn, this, [&] {
        startedAfter = clock.elapsed();
        exposedThen = exposed.seen;
    });
    clock.start();
    if (minimised)
        form.showMinimized();
    else
        form.show();
    QTRY_VERIFY_WITH_TIMEOUT(startedAfter >= 0, 20000);
    QVERIFY2(startedAfter >= notBeforeMs && startedAfter < notBeforeMs + 10000,
             qPrintable(QString::number(startedAfter)));
    QVERIFY(!exposedThen);
    // The engine starts and the Welcome page is asked for and loads.
    QTRY_VERIFY_WITH_TIMEOUT(watch.browser, 10000);
    QCOMPARE(watch.browser->url().toString(), MainFrm::WelcomeURL);
    QVERIFY(watch.waitForLoad());
}

void TestMainWindow::picturesDecodedAheadMatchTheImageReader()
{
    TMainForm plain;
    HeadStart::begin();
    TMainForm ahead;
    for (const auto& [a, b] : {std::pair {&plain.cxLargeImages, &ahead.cxLargeImages},
                               std::pair {&plain.cxSmallImages, &ahead.cxSmallImages}}) {
        QCOMPARE(b->count(), a->count());
        for (int i = 0; i < a->count(); ++i)
            QVERIFY2(samePicture(a->pixmap(i), b->pixmap(i)), qPrintable(QString::number(i)));
    }
    const auto logoOf = [](TMainForm& form) {
        return form.findChild<QLabel*>(QStringLiteral("TopLogo"))->pixmap();
    };
    QVERIFY(hasVisiblePixels(logoOf(ahead)));
    QVERIFY(samePicture(logoOf(plain), logoOf(ahead)));
}

void TestMainWindow::welcomePageShowsServedNotice()
{
    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QString::fromStdString(noticePath));
    BrowserWatch watch(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(watch.waitForLoad());
    QWebEngineView* browser = watch.browser;
    QSignalSpy& loaded = *watch.loaded;
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(browser->url().toString(), MainFrm::WelcomeURL);
    QCOMPARE(WebTest::evaluate(browser, QStringLiteral("document.getElementById('notice').textContent"))
                 .toString(),
             QStringLiteral("All is well at the finch house."));
    QCOMPARE(m_server->requestCount(noticePath), std::size_t(1));
    // It fills the page.
    QCOMPARE(browser->parentWidget()->objectName(), QStringLiteral("WelcomeTS"));
    QCOMPARE(browser->size(), browser->parentWidget()->size());
}

void TestMainWindow::windowOpensWithServerDown()
{
    const QString deadUrl = m_server->url(QString::fromStdString(noticePath));
    m_server->stop();
    TMainForm form;
    MainFrm::WelcomeURL = deadUrl;
    BrowserWatch watch(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("Harrowfinch - v1.0.1.5"));
    QVERIFY(watch.waitForLoad());
    QWebEngineView* browser = watch.browser;
    QCOMPARE(watch.loaded->first().first().toBool(), false);
    QVERIFY(form.isVisible());
    // The browser's own error page, naming the failure.
    QTRY_VERIFY_WITH_TIMEOUT(
        WebTest::evaluate(browser, QStringLiteral("document.body ? document.body.innerText : ''"))
            .toString()
            .contains(QLatin1String("ERR_CONNECTION_REFUSED")),
        20000);
}

void TestMainWindow::closeButtonEndsEventLoop()
{
    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QString::fromStdString(noticePath));
    MainFrm::MainForm = &form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* close = form.findChild<QToolButton*>(QStringLiteral("CloseBtn"));
    QSignalSpy quitting(qApp, &QCoreApplication::aboutToQuit);
    QTimer::singleShot(0, close, [close] { QTest::mouseClick(close, Qt::LeftButton); });
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(quitting.size(), 1);
    QVERIFY(!form.isVisible());
    MainFrm::MainForm = nullptr;
}

void TestMainWindow::makerButtonOpensHomePage()
{
    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QString::fromStdString(noticePath));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    UrlRecorder recorder({QStringLiteral("http")});
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("CorvaneBtn")), Qt::LeftButton);
    QCOMPARE(recorder.urls.size(), 1);
    QCOMPARE(recorder.urls.first().toString(), MainFrm::CorvaneURL);
    QVERIFY(form.isVisible());
}

// Links that ask for a new window go to the desktop when a click asked for them and they are
// web addresses; a window the page opens on its own, and other schemes, open nothing; no window
// of ours appears; a plain link still navigates inside the page.
void TestMainWindow::newWindowLinksOpenInBrowser()
{
    const std::string linksPath = "/apps/harrowfinch/links.php";
    m_server->server().Get(linksPath, [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<html><body style="margin:0;font:16px sans-serif">
<p><a id="blank" href="http://www.corvane.example/news?a=1&amp;b=two words" target="_blank">blank</a></p>
<p><a id="scripted" href="#" onclick="window.open('https://www.corvane.example/s'); return false;">scripted</a></p>
<p><a id="ftp" href="ftp://www.corvane.example/file" target="_blank">ftp</a></p>
<p><a id="js" href="#" onclick="window.open('file:///etc/hostname'); return false;">file</a></p>
<p><a id="plain" href="/apps/harrowfinch/second.php">plain</a></p>
<script>window.open('http://www.corvane.example/popup');</script>
</body></html>)",
                        "text/html; charset=utf-8");
    });
    m_server->server().Get("/apps/harrowfinch/second.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><p id=\"second\">Second page</p></body></html>", "text/html; charset=utf-8");
    });

    UrlRecorder recorder({"http", "https", "ftp", "file", "mailto"});

    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QString::fromStdString(linksPath));
    BrowserWatch watch(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(watch.waitForLoad());
    QVERIFY(watch.loaded->first().first().toBool());
    QWebEngineView* browser = watch.browser;
    QSignalSpy& loaded = *watch.loaded;

    using Outcome = WelcomePage::Outcome;
    // The window the page opened on its own as it loaded, without a click: dropped.
    const auto popup = watch.waitForDecision(QUrl(QStringLiteral("http://www.corvane.example/popup")));
    QVERIFY(popup);
    QVERIFY(popup->newWindow);
    QCOMPARE(popup->outcome, Outcome::Refused);

    const auto click = [&](const char* id) { clickElement(browser, QLatin1String(id)); };
    click("blank");
    QTRY_COMPARE_WITH_TIMEOUT(recorder.urls.size(), 1, 10000);
    click("scripted");
    QTRY_COMPARE_WITH_TIMEOUT(recorder.urls.size(), 2, 10000);
    const qsizetype beforeRefused = watch.decided->count();
    // The engine keeps a page's window of a local file to itself and asks the program nothing;
    // the ftp window, asked for by the next click, is decided after it.
    click("js");
    click("ftp");
    const auto ftp
        = watch.waitForDecision(QUrl(QStringLiteral("ftp://www.corvane.example/file")), beforeRefused);
    QVERIFY(ftp);
    QVERIFY(ftp->newWindow);
    QCOMPARE(ftp->outcome, Outcome::Refused);
    for (const WelcomePage::Decision& d : watch.decisions().mid(beforeRefused))
        QCOMPARE(d.outcome, Outcome::Refused);
    QCOMPARE(recorder.urls.size(), 2);
    QCOMPARE(recorder.urls[0], QUrl(QStringLiteral("http://www.corvane.example/news?a=1&b=two%20words")));
    QCOMPARE(recorder.urls[1], QUrl(QStringLiteral("https://www.corvane.example/s")));

    QWidgetList visible;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            visible.append(w);
    QCOMPARE(visible, QWidgetList {&form});
    QCOMPARE(browser->url().toString(), MainFrm::WelcomeURL);

    loaded.clear();
    click("plain");
    QVERIFY(loaded.wait(30000));
    QCOMPARE(browser->url().path(), QStringLiteral("/apps/harrowfinch/second.php"));
    QCOMPARE(recorder.urls.size(), 2);
}

void TestMainWindow::welcomeLinksFollowTheAddressRule_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("target");
    // What the desktop is handed, fully encoded; empty: nothing.
    QTest::addColumn<QString>("handed");
    // The path the page shows afterwards: the link page itself unless the link navigated; empty:
    // not looked at.
    QTest::addColumn<QString>("path");
    // Whether the engine asks the program about the link; the others it keeps to itself.
    QTest::addColumn<bool>("asked");

    const QString none;
    const QString stays = QStringLiteral("/apps/harrowfinch/link.php");
    QTest::newRow("sftp") << "sftp://attacker.example/share/x" << none << none << stays << true;
    QTest::newRow("smb") << "smb://attacker.example/share" << none << none << stays << true;
    QTest::newRow("upper-case smb") << "SMB://attacker.example/share" << none << none << stays << true;
    QTest::newRow("ftp") << "ftp://attacker.example/x" << none << none << stays << true;
    QTest::newRow("custom scheme") << "x-harrowfinch-test://run?cmd=1" << none << none << stays << true;
    QTest::newRow("javascript") << "javascript:void('mailto:x@example.org')" << none << none << stays
                                << false;
    QTest::newRow("file") << "file:///etc/passwd" << none << none << stays << false;
    QTest::newRow("data") << "data:text/html,<p>x</p>" << none << none << stays << false;
    // The engine shows its own blank page without asking the page.
    QTest::newRow("about") << "about:blank" << none << none << none << false;
    QTest::newRow("view-source") << "view-source:http://127.0.0.1/" << none << none << stays << false;
    QTest::newRow("mailto with attach") << "mailto:someone@example.org?attach=/etc/passwd" << none
                                        << "mailto:someone@example.org" << stays << true;
    QTest::newRow("mailto subject and encoded attach")
        << "MAILTO:someone@example.org?subject=Hi&%61ttach=/etc/passwd&cc=c@example.org" << none
        << "mailto:someone@example.org?subject=Hi" << stays << true;
    QTest::newRow("upper-case http navigates") << "HTTP://127.0.0.1:%1/apps/harrowfinch/second.php" << none
                                               << none << "/apps/harrowfinch/second.php" << true;
    QTest::newRow("new window, sftp") << "sftp://attacker.example/share/x"
                                      << "_blank" << none << stays << true;
    QTest::newRow("new window, custom scheme") << "x-harrowfinch-test://run?cmd=1"
                                               << "_blank" << none << stays << true;
    QTest::newRow("new window, mailto with attach")
        << "mailto:someone@example.org?subject=Hi&attach=/etc/passwd"
        << "_blank"
        << "mailto:someone@example.org?subject=Hi" << stays << true;
    QTest::newRow("new window, https") << "https://www.corvane.example/news"
                                       << "_blank"
                                       << "https://www.corvane.example/news" << stays << true;
}

// A Welcome page with one link that fills it, clicked once: web addresses navigate inside the
// page (or, for a new window, go to the desktop), mailto goes to the desktop in its safe form,
// every other scheme does nothing.
void TestMainWindow::welcomeLinksFollowTheAddressRule()
{
    QFETCH(QString, href);
    QFETCH(QString, target);
    QFETCH(QString, handed);
    QFETCH(QString, path);
    QFETCH(bool, asked);
    if (href.contains(QLatin1String("%1")))
        href = href.arg(m_server->port());
    // The click also makes the page add a frame once the click's own work is done: the page's
    // decision on its load bounds the wait for links the engine keeps to itself. A link the
    // engine asks about is waited for by itself.
    const QString afterClick = QStringLiteral(
        "document.addEventListener('click', function () { setTimeout(function () {"
        " var f = document.createElement('iframe'); f.src = '/apps/harrowfinch/after-click.php';"
        " document.body.appendChild(f); }, 0); });");
    const QString page
        = QStringLiteral(
              "<html><body style=\"margin:0\"><a id=\"link\" href=\"%1\" target=\"%2\" "
              "style=\"position:fixed;inset:0;display:block\">link</a><script>%3</script></body></html>")
              .arg(htmlEscaped(href), target, afterClick);
    m_server->server().Get("/apps/harrowfinch/link.php",
                           [page](const httplib::Request&, httplib::Response& res) {
                               res.set_content(page.toStdString(), "text/html; charset=utf-8");
                           });
    m_server->server().Get("/apps/harrowfinch/second.php",
                           [](const httplib::Request&, httplib::Response& res) {
                               res.set_content("<html><body><p id=\"second\">Second page</p></body></html>",
                                               "text/html; charset=utf-8");
                           });
    UrlRecorder recorder(everyScheme);

    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QStringLiteral("/apps/harrowfinch/link.php"));
    BrowserWatch watch(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(watch.waitForLoad());
    QVERIFY(watch.loaded->first().first().toBool());
    QWebEngineView* browser = watch.browser;

    const qsizetype before = watch.decided->count();
    clickElement(browser, QStringLiteral("link"));
    const QUrl afterClickUrl(m_server->url(QStringLiteral("/apps/harrowfinch/after-click.php")));
    QVERIFY(watch.waitForDecision(afterClickUrl, before));
    // What the program decided on the link itself.
    const auto linkDecisions = [&] {
        QList<WelcomePage::Decision> onLink;
        for (const WelcomePage::Decision& d : watch.decisions().mid(before))
            if (d.url != afterClickUrl)
                onLink << d;
        return onLink;
    };
    using Outcome = WelcomePage::Outcome;
    const Outcome expected = !handed.isEmpty()                                   ? Outcome::HandedToDesktop
        : !path.isEmpty() && path != QLatin1String("/apps/harrowfinch/link.php") ? Outcome::Accepted
                                                                                 : Outcome::Refused;
    if (asked) {
        QTRY_VERIFY_WITH_TIMEOUT(!linkDecisions().isEmpty(), 10000);
        QCOMPARE(linkDecisions().size(), 1);
        const WelcomePage::Decision d = linkDecisions().first();
        QCOMPARE(d.outcome, expected);
        QCOMPARE(d.newWindow, !target.isEmpty());
        QCOMPARE(d.handed.toString(QUrl::FullyEncoded), handed);
    }
    for (const WelcomePage::Decision& d : linkDecisions())
        QCOMPARE(d.outcome, expected);
    if (!handed.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(recorder.urls.size(), 1, 10000);
    if (!path.isEmpty() && path != QLatin1String("/apps/harrowfinch/link.php"))
        QTRY_COMPARE_WITH_TIMEOUT(browser->url().path(), path, 30000);
    QStringList seen;
    for (const QUrl& url : recorder.urls)
        seen << url.toString(QUrl::FullyEncoded);
    QCOMPARE(seen, handed.isEmpty() ? QStringList() : QStringList {handed});
    if (!path.isEmpty())
        QCOMPARE(browser->url().path(), path);
    // No box, no second window.
    QWidgetList visible;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            visible.append(w);
    QCOMPARE(visible, QWidgetList {&form});
}

// A page that sends itself to a desktop address without a click hands nothing over.
void TestMainWindow::scriptNavigationHandsNothingOver()
{
    m_server->server().Get(
        "/apps/harrowfinch/script.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(
                "<html><body><script>"
                "location.href = 'mailto:someone@example.org?subject=Hi';"
                "setTimeout(function () { location.href = 'x-harrowfinch-test://run?cmd=1';"
                " setTimeout(function () { var f = document.createElement('iframe');"
                " f.src = '/apps/harrowfinch/after-script.php'; document.body.appendChild(f); }, 0); }, 100);"
                "</script></body></html>",
                "text/html; charset=utf-8");
        });
    UrlRecorder recorder(everyScheme);
    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QStringLiteral("/apps/harrowfinch/script.php"));
    BrowserWatch watch(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(watch.waitForLoad());
    // The engine keeps both to itself and asks the program nothing: the page's decision on the
    // frame the page adds last bounds the wait.
    QVERIFY(watch.waitForDecision(m_server->url(QStringLiteral("/apps/harrowfinch/after-script.php"))));
    for (const WelcomePage::Decision& d : watch.decisions())
        QVERIFY2(d.outcome != WelcomePage::Outcome::HandedToDesktop, qPrintable(d.url.toString()));
    QCOMPARE(recorder.urls, QList<QUrl>());
}

HARROWFINCH_WEB_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
