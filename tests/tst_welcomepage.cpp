#include "app/MainFrm.h"
#include "app/WelcomePage.h"
#include "app/WelcomeRetry.h"
#include "platform/Quitting.h"
#include "platform/net/RetrySchedule.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/WelcomeNotice.h"
#include "tests/support/WelcomeTestSupport.h"

#include <QColorDialog>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QToolButton>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <memory>
#include <mutex>

// The Welcome page holds whatever the server sends: nothing it does may open a window of ours,
// hold the program, reach our output unbounded, get a permission, reach local files, run
// scripts without the engine's sandbox, or leave https for http.

using namespace WebTest;

namespace {

const std::string kPagePath = "/apps/harrowfinch/welcome.php";
const std::string kSecondPath = "/apps/harrowfinch/second.php";

void serve(LocalHttpServer& server, const std::string& path, const QString& html)
{
    const std::string body = html.toStdString();
    server.server().Get(path, [body](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "text/html; charset=utf-8");
    });
}

// A page with one button that fills it; a click runs `onClick`. The title says where it is.
QString buttonPage(const QString& head, const QString& onClick, const QString& element = QString())
{
    const QString fill = QStringLiteral("position:fixed;inset:0;width:100%;height:100%;display:block");
    const QString target = element.isEmpty()
        ? QStringLiteral("<button id=\"go\" style=\"%1\" onclick=\"%2\">go</button>").arg(fill, onClick.toHtmlEscaped())
        : element.arg(fill);
    return QStringLiteral("<html><head><title>ready</title><script>%1</script></head>"
                          "<body style=\"margin:0\">%2</body></html>")
        .arg(head, target);
}

QString pageTitle(QWebEngineView* browser)
{
    return browser->page()->title();
}

// The main window on a page of the server, its browser caught.
struct Window
{
    TMainForm form;
    BrowserWatch watch {form};
    WelcomePage* page() const { return qobject_cast<WelcomePage*>(watch.browser->page()); }

    bool open(const QString& url)
    {
        MainFrm::WelcomeURL = url;
        form.show();
        return QTest::qWaitForWindowExposed(&form) && watch.waitForLoad();
    }
};

// Captures what the program writes through Qt's logging while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList lines(const char* category) const
    {
        std::lock_guard lock(m_mutex);
        QStringList out;
        for (const auto& [cat, text] : m_lines)
            if (cat == category)
                out << text;
        return out;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        std::lock_guard lock(s_current->m_mutex);
        s_current->m_lines.append({QByteArray(context.category ? context.category : ""), text});
    }
    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous;
    mutable std::mutex m_mutex;
    QList<std::pair<QByteArray, QString>> m_lines;
};

// Turns the page's console on through Qt's logging rules while it lives.
struct ConsoleOn
{
    ConsoleOn() { QLoggingCategory::setFilterRules(QStringLiteral("harrowfinch.page.console=true")); }
    ~ConsoleOn() { QLoggingCategory::setFilterRules(QString()); }
};

} // namespace

class TestWelcomePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void scriptDialogsShowNothing_data();
    void scriptDialogsShowNothing();
    void colourDialogStaysUnseen();
    void permissionsRefusedAtOnce_data();
    void permissionsRefusedAtOnce();
    void pageKeepsToTheNoticeBoard();
    void dropsAreIgnored();
    void consoleLineIsOneEscapedLine_data();
    void consoleLineIsOneEscapedLine();
    void consoleStaysOutOfOutput_data();
    void consoleStaysOutOfOutput();
    void sandboxInferred_data();
    void sandboxInferred();
    void scriptsOffWithoutSandbox_data();
    void scriptsOffWithoutSandbox();
    void redirectsFollowTheAddressRule_data();
    void redirectsFollowTheAddressRule();
    void closingEndsAtOnce_data();
    void closingEndsAtOnce();

private:
    std::unique_ptr<LocalHttpServer> m_server;
    TestCertificates m_certificates;
};

void TestWelcomePage::initTestCase()
{
    RetrySchedule::setTimeScale(kRetryScale);
    // The suites run as root without the sandbox, where the page would run no scripts.
    WelcomePage::runScriptsWithoutSandboxForTests(true);
    // A camera and a microphone of the engine's own, so that a page's request for them reaches
    // the permission question on any machine; without devices the engine answers by itself.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --use-fake-device-for-media-stream");
    QVERIFY(m_certificates.isValid());
}

void TestWelcomePage::cleanupTestCase()
{
    WelcomePage::runScriptsWithoutSandboxForTests(false);
}

void TestWelcomePage::init()
{
    Quitting::clear();
    m_server = std::make_unique<LocalHttpServer>();
    serve(*m_server, kSecondPath,
          QStringLiteral("<html><head><title>Second page</title></head><body>second</body></html>"));
}

void TestWelcomePage::cleanup()
{
    m_server.reset();
}

void TestWelcomePage::scriptDialogsShowNothing_data()
{
    QTest::addColumn<QString>("head"); // script run as the page loads
    QTest::addColumn<QString>("onClick"); // run by the click, which a user's would be
    QTest::addColumn<QString>("element"); // instead of the button: an element filling the page
    QTest::addColumn<QString>("kind"); // what the program turned down
    QTest::addColumn<QString>("title"); // the page's title after

    const QString none;
    QTest::newRow("alert") << none << "alert('Harrowfinch needs your App Secret'); document.title = 'alert returned'"
                           << none << "alert"
                           << "alert returned";
    QTest::newRow("confirm") << none << "document.title = 'confirm ' + confirm('Leave the maker?')" << none
                             << "confirm"
                             << "confirm false";
    QTest::newRow("prompt") << none
                            << "document.title = 'prompt ' + prompt('Harrowfinch needs your App Secret', 'secret')"
                            << none << "prompt"
                            << "prompt null";
    // The leave-page question is answered "leave": the link goes on.
    QTest::newRow("leave-page question")
        << "onbeforeunload = function (e) { e.preventDefault(); e.returnValue = 'Stay'; return 'Stay'; };"
        << "location.href = '/apps/harrowfinch/second.php'" << none << "leave"
        << "Second page";
    QTest::newRow("file chooser")
        << none << none
        << "<input id=\"go\" type=\"file\" style=\"%1\" onchange=\"document.title = 'chosen'\">"
        << "files"
        << "ready";
    QTest::newRow("file system picker")
        << none
        << "showOpenFilePicker().then(function () { document.title = 'picked'; },"
           " function (e) { document.title = e.name; })"
        << none << "files"
        << "AbortError";
}

// Every dialog a page can ask for, from a user's click: nothing appears, the page gets its
// answer at once, and the program's window stays the only one.
void TestWelcomePage::scriptDialogsShowNothing()
{
    QFETCH(QString, head);
    QFETCH(QString, onClick);
    QFETCH(QString, element);
    QFETCH(QString, kind);
    QFETCH(QString, title);
    serve(*m_server, kPagePath, buttonPage(head, onClick, element));
    QVERIFY(m_server->start());

    Window window;
    WindowWatch windows(&window.form);
    QVERIFY(window.open(m_server->url(QString::fromStdString(kPagePath))));
    QCOMPARE(pageTitle(window.watch.browser), QStringLiteral("ready"));
    QSignalSpy turnedDown(window.page(), &WelcomePage::turnedDown);

    clickElement(window.watch.browser, QStringLiteral("go"));
    QTRY_VERIFY_WITH_TIMEOUT(!turnedDown.isEmpty() || !windows.seen.isEmpty(), 10000);
    QCOMPARE(windows.seen, QStringList());
    QCOMPARE(turnedDown.first().first().toString(), kind);
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(window.watch.browser), title, 10000);
    // Nothing of the engine's own waits unseen either.
    QTRY_VERIFY(window.watch.browser->findChildren<QDialog*>().isEmpty());
    QCOMPARE(visibleWindows(), QWidgetList {&window.form});
    QCOMPARE(windows.seen, QStringList());
}

// The engine opens its colour chooser (for <input type=color>) as a dialog of the view: made as
// the engine makes it, it never reaches the screen and is turned down at once. (This engine's
// <input type=color> shows a picker of its own inside the page first.)
void TestWelcomePage::colourDialogStaysUnseen()
{
    serve(*m_server, kPagePath, buttonPage(QString(), QString()));
    QVERIFY(m_server->start());
    {
        Window window;
        WindowWatch windows(&window.form);
        QVERIFY(window.open(m_server->url(QString::fromStdString(kPagePath))));
        QSignalSpy turnedDown(window.page(), &WelcomePage::turnedDown);

        QPointer<QColorDialog> dialog = new QColorDialog(Qt::red, window.watch.browser);
        QSignalSpy rejected(dialog.data(), &QDialog::rejected);
        connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
        dialog->open();
        QVERIFY(!onScreen(dialog));
        QTRY_COMPARE(rejected.size(), 1);
        QCOMPARE(turnedDown, QList<QVariantList>({{QStringLiteral("colour")}}));
        QTRY_VERIFY(!dialog);
        QCOMPARE(windows.seen, QStringList());
        QCOMPARE(visibleWindows(), QWidgetList {&window.form});
    }
    // The dialog and its window left nothing behind that the next window shown trips over.
    QWidget next;
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
}

void TestWelcomePage::permissionsRefusedAtOnce_data()
{
    QTest::addColumn<QString>("request"); // a promise of what the page got
    QTest::addColumn<QString>("answer");
    // The engine must ask the program; false for the guard rows, which the engine's settings
    // refuse by themselves on Qt 6.4 and which Qt 6.8 may still ask about (the clipboard).
    QTest::addColumn<bool>("askedUs");

    QTest::newRow("location")
        << "new Promise(function (r) { navigator.geolocation.getCurrentPosition("
           "function () { r('granted'); }, function (e) { r('denied ' + e.code); }); })"
        << "denied 1" << true;
    QTest::newRow("notifications") << "Notification.requestPermission()"
                                   << "denied" << true;
    QTest::newRow("camera") << "navigator.mediaDevices.getUserMedia({video: true}).then("
                               "function () { return 'granted'; }, function (e) { return e.name; })"
                            << "NotAllowedError" << true;
    QTest::newRow("microphone") << "navigator.mediaDevices.getUserMedia({audio: true}).then("
                                   "function () { return 'granted'; }, function (e) { return e.name; })"
                                << "NotAllowedError" << true;
    QTest::newRow("camera and microphone")
        << "navigator.mediaDevices.getUserMedia({audio: true, video: true}).then("
           "function () { return 'granted'; }, function (e) { return e.name; })"
        << "NotAllowedError" << true;
    QTest::newRow("pointer lock")
        << "new Promise(function (r) { document.onpointerlockerror = function () { r('refused'); };"
           " document.onpointerlockchange = function () { r('locked'); }; document.body.requestPointerLock(); })"
        << "refused" << true;
    QTest::newRow("protocol handler")
        << "Promise.resolve(navigator.registerProtocolHandler('web+harrowfinch', location.origin + '/h?%s'))"
           ".then(function () { return 'asked'; })"
        << "asked" << true;
    // Off in the engine's settings already: guard rows.
    QTest::newRow("screen") << "navigator.mediaDevices.getDisplayMedia({video: true}).then("
                               "function () { return 'granted'; }, function (e) { return e.name; })"
                            << "NotAllowedError" << false;
    QTest::newRow("clipboard") << "navigator.clipboard.readText().then("
                                  "function () { return 'read'; }, function (e) { return e.name; })"
                               << "NotAllowedError" << false;
    QTest::newRow("fullscreen") << "document.documentElement.requestFullscreen().then("
                                   "function () { return 'fullscreen'; }, function (e) { return e.name; })"
                                << "TypeError" << false;
}

// Every request from 127.0.0.1, which the engine counts as secure, made from a user's click:
// refused at once, none left waiting.
void TestWelcomePage::permissionsRefusedAtOnce()
{
    QFETCH(QString, request);
    QFETCH(QString, answer);
    QFETCH(bool, askedUs);
    const QString onClick = QStringLiteral(
        "var t0 = performance.now(); document.title = 'asking';"
        " Promise.resolve().then(function () { return %1; }).then(function (a) {"
        " document.title = a + ' after ' + Math.round(performance.now() - t0); },"
        " function (e) { document.title = 'threw ' + e.name; });")
                                .arg(request);
    serve(*m_server, kPagePath, buttonPage(QString(), onClick));
    QVERIFY(m_server->start());

    Window window;
    WindowWatch windows(&window.form);
    QVERIFY(window.open(m_server->url(QString::fromStdString(kPagePath))));
    QCOMPARE(window.watch.browser->page()->url().host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(evaluate(window.watch.browser, QStringLiteral("window.isSecureContext")).toBool(), true);
    QSignalSpy turnedDown(window.page(), &WelcomePage::turnedDown);

    clickElement(window.watch.browser, QStringLiteral("go"));
    QTRY_VERIFY_WITH_TIMEOUT(pageTitle(window.watch.browser).contains(QLatin1String(" after ")), 5000);
    const QStringList got = pageTitle(window.watch.browser).split(QStringLiteral(" after "));
    QCOMPARE(got.first(), answer);
    QVERIFY2(got.last().toInt() < 2000, qPrintable(got.last()));
    if (askedUs)
        QVERIFY(!turnedDown.isEmpty());
    QCOMPARE(windows.seen, QStringList());
}

// What the notice board needs and no more: nothing stored on disk, no clipboard, fullscreen or
// screen capture, no drops.
void TestWelcomePage::pageKeepsToTheNoticeBoard()
{
    serve(*m_server, kPagePath, buttonPage(QString(), QString()));
    QVERIFY(m_server->start());
    Window window;
    QVERIFY(window.open(m_server->url(QString::fromStdString(kPagePath))));
    QWebEnginePage* page = window.watch.browser->page();
    QVERIFY(page->profile()->isOffTheRecord());
    QWebEngineSettings* s = page->settings();
    QVERIFY(!s->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard));
    QVERIFY(!s->testAttribute(QWebEngineSettings::JavascriptCanPaste));
    QVERIFY(!s->testAttribute(QWebEngineSettings::FullScreenSupportEnabled));
    QVERIFY(!s->testAttribute(QWebEngineSettings::ScreenCaptureEnabled));
    QVERIFY(!window.watch.browser->acceptDrops());
}

// An address or a file dropped on the page opens nothing: the drop reaches no widget of the
// view, as the toolkit routes it.
void TestWelcomePage::dropsAreIgnored()
{
    // A click after the drop adds a frame to the page: the page's decision on its load bounds
    // the wait for a navigation the drop might have brought.
    serve(*m_server, kPagePath,
          buttonPage(
              QString(),
              QStringLiteral("var f = document.createElement('iframe');"
                             " f.src = '/apps/harrowfinch/after-drop.php'; document.body.appendChild(f);")));
    serve(*m_server, "/dropped", QStringLiteral("<html><body>dropped</body></html>"));
    QVERIFY(m_server->start());
    Window window;
    QVERIFY(window.open(m_server->url(QString::fromStdString(kPagePath))));
    QWebEngineView* browser = window.watch.browser;
    QWidget* content = browser->focusProxy() ? browser->focusProxy() : browser;
    const QPoint at = content->rect().center();

    QMimeData data;
    data.setUrls({QUrl(m_server->url(QStringLiteral("/dropped")))});
    data.setText(m_server->url(QStringLiteral("/dropped")));
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(content, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(content, &drop);
    QVERIFY(!enter.isAccepted());
    QVERIFY(!drop.isAccepted());
    const qsizetype before = window.watch.decided->count();
    clickElement(browser, QStringLiteral("go"));
    QVERIFY(window.watch.waitForDecision(m_server->url(QStringLiteral("/apps/harrowfinch/after-drop.php")),
                                         before));
    QCOMPARE(m_server->requestCount("/dropped"), std::size_t(0));
    QCOMPARE(browser->url().path(), QString::fromStdString(kPagePath));
    for (const WelcomePage::Decision& d : window.watch.decisions())
        QVERIFY2(d.url.path() != QLatin1String("/dropped"), qPrintable(d.url.toString()));
}

void TestWelcomePage::consoleLineIsOneEscapedLine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    const QString at = QStringLiteral("error http://127.0.0.1/w.php:7: ");
    QTest::newRow("plain") << "Hello" << at + "Hello";
    QTest::newRow("terminal title") << "\x1b]0;owned\x07 done" << at + "\\x1b]0;owned\\x07 done";
    QTest::newRow("forged log line") << "ok\r\nharrowfinch: all well" << at + "ok\\x0d\\x0aharrowfinch: all well";
    QTest::newRow("NUL and DEL") << QString::fromUtf8("a\0b\x7f", 4) << at + "a\\x00b\\x7f";
    QTest::newRow("C1 control") << QStringLiteral("a\u009bc") << at + "a\\x9bc";
    QTest::newRow("bidirectional override") << QStringLiteral("abc\u202Egpj.exe") << at + "abc\\u202egpj.exe";
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << at + "a\\u2028b";
    QTest::newRow("backslash doubled") << "\\x1b" << at + "\\\\x1b";
    QTest::newRow("letters of other scripts kept") << QStringLiteral("Grüße, 你好 \U0001F426")
                                                   << at + QStringLiteral("Grüße, 你好 \U0001F426");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << at + "\\ud800x";
    const QString longText(1000, u'a');
    QTest::newRow("cut") << longText << at + QString(WelcomePage::kConsoleLineChars - 3 - at.size(), u'a') + "...";
    // An escape is never cut in half.
    const QString escapes = QString(WelcomePage::kConsoleLineChars, u'\x1b');
    const int whole = (WelcomePage::kConsoleLineChars - 3 - at.size()) / 4;
    QTest::newRow("cut between escapes") << escapes << at + QStringLiteral("\\x1b").repeated(whole) + "...";
}

void TestWelcomePage::consoleLineIsOneEscapedLine()
{
    QFETCH(QString, message);
    QFETCH(QString, line);
    const QString got = WelcomePage::consoleLine(QWebEnginePage::ErrorMessageLevel, message, 7,
                                                 QStringLiteral("http://127.0.0.1/w.php"));
    QCOMPARE(got, line);
    QVERIFY(got.size() <= WelcomePage::kConsoleLineChars);
}

void TestWelcomePage::consoleStaysOutOfOutput_data()
{
    QTest::addColumn<bool>("turnedOn");
    QTest::newRow("by default") << false;
    QTest::newRow("turned on by the logging rules") << true;
}

// A page that floods its console, escape sequences and all: by default nothing reaches the
// program's output; turned on, one escaped line a message, within the byte budget.
void TestWelcomePage::consoleStaysOutOfOutput()
{
    QFETCH(bool, turnedOn);
    const QString flood = QStringLiteral(
        "var t0 = performance.now(), n = 0;"
        "function burst() { for (var i = 0; i < 500; ++i, ++n) {"
        " console.error('\\x1b]0;owned\\x07 line ' + n + '\\nforged: ' + 'x'.repeat(400));"
        " console.log('log ' + n); console.warn('warn ' + n); }"
        " if (performance.now() - t0 < 2000) setTimeout(burst, 0); else document.title = 'flooded ' + n; }"
        "burst();");
    serve(*m_server, kPagePath,
          QStringLiteral("<html><head><title>ready</title></head><body><script>%1</script></body></html>").arg(flood));
    QVERIFY(m_server->start());

    std::optional<ConsoleOn> on;
    if (turnedOn)
        on.emplace();
    LogCapture log;
    Window window;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(window.open(m_server->url(QString::fromStdString(kPagePath))));
    QTRY_VERIFY_WITH_TIMEOUT(pageTitle(window.watch.browser).startsWith(QLatin1String("flooded")), 20000);
    const qint64 elapsedMs = clock.elapsed();
    const int messages = pageTitle(window.watch.browser).section(u' ', 1).toInt() * 3;
    QVERIFY(messages > 3000);

    // The engine's own route to the output ("js") stays shut.
    QCOMPARE(log.lines("js"), QStringList());
    const QStringList lines = log.lines("harrowfinch.page.console");
    if (!turnedOn) {
        QCOMPARE(lines, QStringList());
        return;
    }
    QVERIFY(!lines.isEmpty());
    qint64 bytes = 0;
    for (const QString& line : lines) {
        QVERIFY2(!line.contains(u'\x1b') && !line.contains(u'\n') && !line.contains(u'\r'), qPrintable(line));
        QVERIFY(line.size() <= WelcomePage::kConsoleLineChars);
        bytes += line.toUtf8().size() + qstrlen("harrowfinch.page.console: \n");
    }
    QVERIFY(lines.contains(QRegularExpression(QStringLiteral("^error .*:1: \\\\x1b\\]0;owned\\\\x07 line 0\\\\x0aforged: x+\\.\\.\\.$"))));
    QVERIFY(lines.contains(QRegularExpression(QStringLiteral("^info .*:1: log 0$"))));
    QVERIFY(lines.contains(QRegularExpression(QStringLiteral("^\\d+ messages left out$"))));
    const qint64 budget = WelcomePage::kConsoleBurstBytes + WelcomePage::kConsoleBytesPerSecond * elapsedMs / 1000;
    QVERIFY2(bytes <= budget, qPrintable(QString::number(bytes)));
}

void TestWelcomePage::sandboxInferred_data()
{
    QTest::addColumn<uint>("effectiveUser");
    QTest::addColumn<bool>("sandboxDisabled");
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("sandboxed");
    const QStringList none;
    QTest::newRow("ordinary user") << 1000u << false << none << true;
    QTest::newRow("ordinary user, other flags")
        << 1000u << false << QStringList {"--disable-gpu", "--no-sandboxing-here", "harrowfinch"} << true;
    QTest::newRow("root") << 0u << false << none << false;
    QTest::newRow("QTWEBENGINE_DISABLE_SANDBOX") << 1000u << true << none << false;
    QTest::newRow("--no-sandbox") << 1000u << false << QStringList {"--disable-gpu", "--no-sandbox"} << false;
    QTest::newRow("-no-sandbox") << 1000u << false << QStringList {"-no-sandbox"} << false;
    QTest::newRow("--no-sandbox with a value") << 1000u << false << QStringList {"--no-sandbox=1"} << false;
    QTest::newRow("--single-process") << 1000u << false << QStringList {"--single-process"} << false;
}

void TestWelcomePage::sandboxInferred()
{
    QFETCH(uint, effectiveUser);
    QFETCH(bool, sandboxDisabled);
    QFETCH(QStringList, flags);
    QFETCH(bool, sandboxed);
    QCOMPARE(WelcomePage::engineSandboxed(effectiveUser, sandboxDisabled, flags), sandboxed);
}

void TestWelcomePage::scriptsOffWithoutSandbox_data()
{
    QTest::addColumn<bool>("testSwitch");
    QTest::addColumn<QString>("title");
    // The suites run as root, with --no-sandbox and QTWEBENGINE_DISABLE_SANDBOX.
    QTest::newRow("as the program runs here") << false << "plain";
    QTest::newRow("with the tests' switch") << true << "scripted";
}

void TestWelcomePage::scriptsOffWithoutSandbox()
{
    QFETCH(bool, testSwitch);
    QFETCH(QString, title);
    QVERIFY(!WelcomePage::engineSandboxed());
    WelcomePage::runScriptsWithoutSandboxForTests(testSwitch);
    const auto restore = qScopeGuard([] { WelcomePage::runScriptsWithoutSandboxForTests(true); });
    serve(*m_server, kPagePath,
          QStringLiteral("<html><head><title>plain</title></head><body>"
                         "<script>document.title = 'scripted'; fetch('/ran');</script>"
                         "<img src=\"/loaded.png\"></body></html>"));
    QVERIFY(m_server->start());
    Window window;
    QVERIFY(window.open(m_server->url(QString::fromStdString(kPagePath))));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount("/loaded.png"), std::size_t(1), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(pageTitle(window.watch.browser), title, 10000);
    // The script's request leaves after its title is set, on a connection of its own.
    if (testSwitch)
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount("/ran"), std::size_t(1), 10000);
    else
        QCOMPARE(m_server->requestCount("/ran"), std::size_t(0));
    QCOMPARE(window.page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled), testSwitch);
}

void TestWelcomePage::redirectsFollowTheAddressRule_data()
{
    QTest::addColumn<bool>("httpsStart");
    QTest::addColumn<bool>("httpsTarget");
    QTest::addColumn<QString>("how"); // "server", "refresh", "script"
    QTest::addColumn<bool>("followed");
    for (const char* how : {"server", "refresh", "script"}) {
        QTest::addRow("%s: https to https", how) << true << true << how << true;
        QTest::addRow("%s: https to http", how) << true << false << how << false;
        QTest::addRow("%s: http to https", how) << false << true << how << true;
        QTest::addRow("%s: http to http", how) << false << false << how << true;
    }
}

// The Welcome view on an https site base never goes on to plain http, whoever sends it there:
// the server, a refresh or a script during the load. The user then sees a failed load, which is
// not asked again.
void TestWelcomePage::redirectsFollowTheAddressRule()
{
    QFETCH(bool, httpsStart);
    QFETCH(bool, httpsTarget);
    QFETCH(QString, how);
    QFETCH(bool, followed);

    LocalHttpServer secure(m_certificates.serverCertificate(), m_certificates.serverKey());
    LocalHttpServer& plain = *m_server;
    const std::string finalPath = "/apps/harrowfinch/final.php";
    for (LocalHttpServer* server : {&secure, &plain}) {
        const QString text = server == &secure ? QStringLiteral("over https") : QStringLiteral("over http");
        serve(*server, finalPath,
              QStringLiteral("<html><head><title>%1</title></head><body>%1</body></html>").arg(text));
    }
    QVERIFY(secure.start());
    QVERIFY(plain.start());
    LocalHttpServer& start = httpsStart ? secure : plain;
    LocalHttpServer& target = httpsTarget ? secure : plain;
    const QString location = target.url(QString::fromStdString(finalPath));
    if (how == QLatin1String("server")) {
        const std::string to = location.toStdString();
        start.server().Get(kPagePath, [to](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(to, 302);
        });
    } else if (how == QLatin1String("refresh")) {
        serve(start, kPagePath,
              QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0; url=%1\"></head></html>")
                  .arg(location));
    } else {
        serve(start, kPagePath,
              QStringLiteral("<html><head><script>location.replace('%1');</script></head></html>").arg(location));
    }

    TMainForm form;
    BrowserWatch watch(form);
    // The engine does not know the run's own authority: accepted here alone.
    connect(&form, &TMainForm::welcomeBrowserCreated, this, [](QWebEngineView* browser) {
        connect(browser->page(), &QWebEnginePage::certificateError, browser,
                [](const QWebEngineCertificateError& error) { QWebEngineCertificateError(error).acceptCertificate(); });
    });
    MainFrm::WelcomeURL = start.url(QString::fromStdString(kPagePath));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(watch.waitForLoad());
    QSignalSpy& loaded = *watch.loaded;
    if (followed) {
        QTRY_COMPARE_WITH_TIMEOUT(watch.browser->page()->title(),
                                  httpsTarget ? QStringLiteral("over https") : QStringLiteral("over http"), 20000);
        QCOMPARE(watch.browser->url().toString(), location);
        QCOMPARE(target.requestCount(finalPath), std::size_t(1));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(loaded.contains(QVariantList {false}), 20000);
    QVERIFY(!watch.browser->findChild<WelcomeRetry*>()->isWaiting());
    // The redirect the page refused ends the load as stopped, which the engine reports to the
    // retry along with the load's end: nothing is loaded again but by the retry's pause, and
    // none is pending.
    const auto refused = watch.waitForDecision(QUrl(location));
    QVERIFY(refused);
    QCOMPARE(refused->outcome, WelcomePage::Outcome::Refused);
    QCOMPARE(refused->type, QWebEnginePage::NavigationTypeRedirect);
    for (const QVariantList& taken : *watch.failuresTaken)
        QVERIFY(taken.at(1).value<WelcomeRetry::Verdict>() != WelcomeRetry::Verdict::LoadAgain);
    QCOMPARE(target.requestCount(finalPath), std::size_t(0));
    QCOMPARE(start.requestCount(kPagePath), std::size_t(1));
    QVERIFY(watch.browser->page()->title() != QLatin1String("over http"));
}

void TestWelcomePage::closingEndsAtOnce_data()
{
    QTest::addColumn<QString>("page"); // its script; a click sets the trap
    QTest::addColumn<QString>("how"); // "close button", "close" (the window's own) or "alt+F4"
    QTest::addColumn<bool>("consoleOn"); // through QT_LOGGING_RULES

    const QString leave = QStringLiteral(
        "onbeforeunload = function (e) { navigator.sendBeacon('/left'); e.preventDefault();"
        " e.returnValue = 'Stay'; return 'Stay'; };");
    // Each tells the server once it runs.
    const auto loop = [](const QString& body) {
        return QStringLiteral("document.onclick = function () { fetch('/trapped').finally(function () {"
                              " var n = 0; for (;;) { %1; if (++n == 200) fetch('/looping'); } }); };")
            .arg(body);
    };
    const QString prompt = loop(QStringLiteral("prompt('Harrowfinch needs your App Secret')"));
    const QString alert = loop(QStringLiteral("alert('Harrowfinch needs your App Secret')"));
    const QString busy = QStringLiteral(
        "document.onclick = function () { fetch('/trapped').then(function () { return fetch('/looping'); })"
        ".finally(function () { for (;;) {} }); };");
    const QString flood = QStringLiteral(
        "var t0, n = 0;"
        "function burst() { for (var i = 0; i < 2000; ++i, ++n)"
        " console.error('\\x1b]0;owned\\x07\\x1b[2J line ' + n + '\\nforged: ' + 'x'.repeat(2000));"
        " if (performance.now() - t0 < 5000) setTimeout(burst, 0); else fetch('/looping'); }"
        "document.onclick = function () { fetch('/trapped'); t0 = performance.now(); burst(); };");

    for (const char* how : {"close button", "close", "alt+F4"})
        QTest::addRow("prompt loop and leave-page handler, %s", how) << leave + prompt << how << false;
    QTest::newRow("prompt loop, close button") << prompt << "close button" << false;
    QTest::newRow("alert loop, close") << alert << "close" << false;
    QTest::newRow("leave-page handler, close") << leave + busy << "close" << false;
    QTest::newRow("busy script, close button") << busy << "close button" << false;
    QTest::newRow("busy script, alt+F4") << busy << "alt+F4" << false;
    QTest::newRow("console flood, close button") << flood << "close button" << false;
    QTest::newRow("console flood, alt+F4") << flood << "alt+F4" << false;
    QTest::newRow("console flood with the console on, alt+F4") << flood << "alt+F4" << true;
}

// The program's own start-up in a process of its own (welcome_trial), its page trapping or
// flooding: closing it ends it within a second, its leave-page handler never runs, no other
// window of it appears, and its output holds at most 64 KiB and no escape character. Alt+F4
// goes through the window manager, on the desktop run only.
void TestWelcomePage::closingEndsAtOnce()
{
    QFETCH(QString, page);
    QFETCH(QString, how);
    QFETCH(bool, consoleOn);
    const bool desktop = QGuiApplication::platformName() == QLatin1String("xcb");
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (desktop)
        QVERIFY2(!xdotool.isEmpty(), "xdotool is missing (scripts/setup.sh installs it)");
    else if (how == QLatin1String("alt+F4"))
        QSKIP("needs the desktop run: Alt+F4 goes through the window manager");
    const auto xdo = [&xdotool](const QStringList& args) {
        QProcess p;
        p.start(xdotool, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };

    serve(*m_server, kPagePath,
          QStringLiteral("<html><head><title>ready</title><script>%1</script></head>"
                         "<body style=\"margin:0;height:100vh\">The maker's notice.</body></html>")
              .arg(page));
    serve(*m_server, "/trapped", QStringLiteral("trapped"));
    serve(*m_server, "/looping", QStringLiteral("looping"));
    QVERIFY(m_server->start());

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (consoleOn)
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("harrowfinch.page.console=true"));
    else
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    connect(&program, &QProcess::readyRead, &program, [&] { output += program.readAll(); });
    program.start(QStringLiteral(WELCOME_TRIAL), {m_server->url(QString::fromStdString(kPagePath))});
    QVERIFY(program.waitForStarted());
    const auto kill = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });
    const QString pid = QString::number(program.processId());

    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(kPagePath), std::size_t(1), 30000);
    QString mainWindow;
    if (desktop) {
        QStringList ids;
        QTRY_VERIFY_WITH_TIMEOUT(!(ids = xdo({"search", "--onlyvisible", "--pid", pid, "--name", "Harrowfinch"})).isEmpty(),
                                 30000);
        QCOMPARE(ids.size(), 1);
        mainWindow = ids.first();
    }
    // The page's script is in place once its load is done; until then a click sets no trap.
    for (int i = 0; i < 40 && m_server->requestCount("/trapped") == 0; ++i) {
        if (desktop)
            xdo({"mousemove", "--window", mainWindow, "400", "450", "click", "1"});
        else
            program.write("click\n");
        QTest::qWait(500);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount("/trapped"), std::size_t(1), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount("/looping"), std::size_t(1), 90000);
    if (desktop) {
        // Every window the window manager manages for the program: the main window alone.
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST"});
        QVERIFY(xprop.waitForFinished(10000));
        QStringList ours;
        for (const QString& id : QString::fromUtf8(xprop.readAllStandardOutput()).section(u'#', 1).split(u',')) {
            bool ok = false;
            const qulonglong window = id.trimmed().toULongLong(&ok, 16);
            if (ok && xdo({"getwindowpid", QString::number(window)}) == QStringList {pid})
                ours << QString::number(window);
        }
        QCOMPARE(ours, QStringList {mainWindow});
    }

    QElapsedTimer clock;
    if (how == QLatin1String("alt+F4")) {
        xdo({"windowactivate", "--sync", mainWindow});
        clock.start();
        xdo({"key", "--clearmodifiers", "alt+F4"});
    } else {
        clock.start();
        program.write(how.toUtf8() + '\n');
    }
    QVERIFY(program.waitForFinished(10000));
    const qint64 endedMs = clock.elapsed();
    output += program.readAll();
    qInfo("ended %lld ms after %s; %lld bytes of output", endedMs, qPrintable(how), qint64(output.size()));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(endedMs < 1000, qPrintable(QString::number(endedMs)));
    // The console's budget refills by the second. Under a sanitizer the program takes the
    // page's 5 s of flood in over half a minute or more, so the total says nothing there.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    QVERIFY2(output.size() <= 64 * 1024, qPrintable(QString::number(output.size())));
#endif
    QVERIFY(!output.contains('\x1b'));
    QVERIFY2(!output.contains("window shown:"), output.constData());
    QCOMPARE(output.contains("harrowfinch.page.console: "), consoleOn);
    QCOMPARE(m_server->requestCount("/left"), std::size_t(0));
}

HARROWFINCH_WEB_TEST_MAIN(TestWelcomePage)
#include "tst_welcomepage.moc"
