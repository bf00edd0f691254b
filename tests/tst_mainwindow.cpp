#include "FirstFrame.h"
#include "LocalHttpServer.h"
#include "MainFrm.h"
#include "Ribbon.h"
#include "UrlRecorder.h"
#include "WebTestMain.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QLabel>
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

namespace {

const std::string noticePath = "/apps/harrowfinch/warning.php";

QWebEngineView* browserOf(TMainForm& form)
{
    return form.findChild<QWebEngineView*>(QStringLiteral("WelcomeBrowser"));
}

// The Welcome page's browser comes into being after the window's first frame; this catches it
// and its first load from the start.
struct BrowserWatch
{
    QWebEngineView* browser = nullptr;
    QUrl urlWhenMade;
    std::optional<QSignalSpy> loaded;

    explicit BrowserWatch(TMainForm& form)
    {
        QObject::connect(&form, &TMainForm::welcomeBrowserCreated, &form, [this](QWebEngineView* b) {
            browser = b;
            urlWhenMade = b->url();
            loaded.emplace(b, &QWebEngineView::loadFinished);
        });
    }
    bool waitForLoad()
    {
        if (!QTest::qWaitFor([this] { return browser != nullptr; }, 10000))
            return false;
        return !loaded->isEmpty() || loaded->wait(30000);
    }
};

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
    void closeButtonEndsEventLoop();
    void makerButtonOpensHomePage();
    void newWindowLinksOpenInBrowser();

private:
    LocalHttpServer* m_server = nullptr;
};

void TestMainWindow::init()
{
    m_server = new LocalHttpServer;
    m_server->server().Get(noticePath, [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><head><title>Notice</title></head>"
                        "<body><p id=\"notice\">All is well at the finch house.</p></body></html>",
                        "text/html; charset=utf-8");
    });
    QVERIFY(m_server->start());
}

void TestMainWindow::cleanup()
{
    delete m_server;
    m_server = nullptr;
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
    form.hide();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(50);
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
    TMainForm::preparePictures();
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
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("CorvaneBtn")), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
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

    UrlRecorder recorder;
    const QStringList schemes {"http", "https", "ftp", "file", "mailto"};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &recorder, "open");
    const auto unset = qScopeGuard([&] {
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    });

    TMainForm form;
    MainFrm::WelcomeURL = m_server->url(QString::fromStdString(linksPath));
    BrowserWatch watch(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(watch.waitForLoad());
    QVERIFY(watch.loaded->first().first().toBool());
    QWebEngineView* browser = watch.browser;
    QSignalSpy& loaded = *watch.loaded;

    const auto click = [&](const char* id) {
        const QVariantList box = WebTest::evaluate(browser, QStringLiteral("(function(){const r=document.getElementById('%1')"
                                                                           ".getBoundingClientRect();return [r.x+r.width/2,r.y+r.height/2];})()")
                                                                .arg(QLatin1String(id)))
                                     .toList();
        QCOMPARE(box.size(), 2);
        const QPoint at(qRound(box[0].toDouble()), qRound(box[1].toDouble()));
        QWidget* target = browser->focusProxy() ? browser->focusProxy() : browser;
        QTest::mouseMove(target, at);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    };
    click("blank");
    QTRY_COMPARE_WITH_TIMEOUT(recorder.urls.size(), 1, 10000);
    click("scripted");
    QTRY_COMPARE_WITH_TIMEOUT(recorder.urls.size(), 2, 10000);
    click("ftp");
    click("js");
    // Give the page time to ask for the windows it will never get.
    QTest::qWait(1500);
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

HARROWFINCH_WEB_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
