#include "header.h"
#include "platform/ErrorBox.h"
#include "platform/Quitting.h"
#include "platform/ui/HtmlStream.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <chrono>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// A blank page takes milliseconds; a browser that has not answered by then never will.
constexpr auto readyBound = 30s;
constexpr auto pollInterval = 20ms;

const QUrl blankPage(QStringLiteral("about:blank"));

[[noreturn]] void browserGone()
{
    throw HarrowfinchError(QStringLiteral("The browser was closed while a page was being loaded"));
}

[[noreturn]] void programEnding()
{
    throw HarrowfinchError(QStringLiteral("The program is ending"));
}

[[noreturn]] void notReady()
{
    throw HarrowfinchError(QStringLiteral("The browser did not get its page ready within %1 seconds")
                               .arg(std::chrono::seconds(readyBound).count()));
}

// Runs the event loop until stop() says so, the browser goes away or the deadline passes;
// other handlers may run meanwhile. False when the deadline passed.
template<typename Stop>
bool runEventsUntil(const QPointer<QWebEngineView>& browser, QDeadlineTimer deadline, Stop stop)
{
    while (browser && !stop()) {
        // A loop started now would end at once and leave this one spinning.
        if (Quitting::requested())
            programEnding();
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(std::min<qint64>(deadline.remainingTime(), pollInterval.count()), &loop,
                           &QEventLoop::quit);
        QObject::connect(browser, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!browser)
        browserGone();
    return true;
}

// Evaluates script in a world of its own, so page scripts cannot interfere, and waits for
// the result.
QVariant evaluate(const QPointer<QWebEngineView>& browser, const QString& script, QDeadlineTimer deadline)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    browser->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                   [result](const QVariant& value) { *result = value; });
    if (!runEventsUntil(browser, deadline, [&] { return result->has_value(); }))
        notReady();
    return **result;
}

// Waits for the next load of the browser's page to end, whatever its outcome. The end of a
// load that started before (an earlier page's last picture) does not count.
class LoadWatch
{
public:
    explicit LoadWatch(QWebEngineView* browser)
    {
        m_started = QObject::connect(browser, &QWebEngineView::loadStarted, [this] { m_begun = true; });
        m_connection = QObject::connect(browser, &QWebEngineView::loadFinished, [this] {
            if (m_begun)
                m_finished = true;
        });
    }
    ~LoadWatch()
    {
        QObject::disconnect(m_started);
        QObject::disconnect(m_connection);
    }
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    void wait(const QPointer<QWebEngineView>& browser, QDeadlineTimer deadline)
    {
        if (!runEventsUntil(browser, deadline, [this] { return m_finished; }))
            notReady();
    }

private:
    QMetaObject::Connection m_started;
    QMetaObject::Connection m_connection;
    bool m_begun = false;
    bool m_finished = false;
};

// A JavaScript string literal of plain ASCII: every other character escaped.
QString scriptString(QStringView text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
}

// Waits until the document's DOM is parsed: its pictures and frames may still be loading.
void waitInteractive(const QPointer<QWebEngineView>& browser, QDeadlineTimer deadline)
{
    for (;;) {
        const QString state = evaluate(browser, QStringLiteral("document.readyState"), deadline).toString();
        if (state == QLatin1String("interactive") || state == QLatin1String("complete"))
            return;
        if (deadline.hasExpired())
            notReady();
        runEventsUntil(browser, QDeadlineTimer(pollInterval), [] { return false; });
    }
}

// Characters per write into the document: a few round trips for a page of megabytes.
constexpr qsizetype writePiece = 256 * 1024;

} // namespace

void WebLoadHTML(QWebEngineView* Browser, const QString& HTML)
{
    if (!Browser)
        throw HarrowfinchError(QStringLiteral("WebLoadHTML needs a web browser"));
    const QPointer<QWebEngineView> browser(Browser);
    const QDeadlineTimer deadline(readyBound);

    {
        LoadWatch blank(Browser);
        Browser->setUrl(blankPage);
        blank.wait(browser, deadline);
    }
    // Ready state below interactive: let the user interface run and ask again.
    waitInteractive(browser, deadline);

    // The stream as the browser would read it: its bytes in the locale's set, decoded as the
    // stream says. It goes into the blank document itself, in pieces, so the page keeps the
    // address about:blank and has no size limit.
    const QByteArray codeset = HtmlStream::localeCodeset();
    const QString text = HtmlStream::text(HtmlStream::bytes(HTML, codeset), codeset);
    // Each step has the bound of its own: a long page takes its time in all, but a browser that
    // works answers every step.
    const auto bound = [] { return QDeadlineTimer(readyBound); };
    evaluate(browser, QStringLiteral("document.open(); 0"), bound());
    for (qsizetype at = 0; at < text.size();) {
        qsizetype size = std::min(writePiece, text.size() - at);
        if (at + size < text.size() && text[at + size - 1].isHighSurrogate())
            --size; // a pair stays together
        evaluate(
            browser,
            QStringLiteral("document.write(%1); 0").arg(scriptString(QStringView(text).sliced(at, size))),
            bound());
        at += size;
    }
    evaluate(browser, QStringLiteral("document.close(); 0"), bound());
    // Ready once parsed: a picture from a server that never answers does not hold it.
    waitInteractive(browser, bound());
}

void WB_Set3DBorderStyle(QObject* Sender, bool On)
{
    auto* view = qobject_cast<QWebEngineView*>(Sender);
    if (!view)
        throw HarrowfinchError(QStringLiteral("The border style can only be set on a web browser, not on %1")
                                   .arg(Sender ? QString::fromLatin1(Sender->metaObject()->className())
                                               : QStringLiteral("nothing")));
    const QString style = On ? QString() : QStringLiteral("none");
    // No body: nothing to do. An error the document raises comes back as text.
    const QString script = QStringLiteral("(function () {"
                                          "  try {"
                                          "    if (!document.body) return 'no body';"
                                          "    document.body.style.borderStyle = '%1';"
                                          "    return 'done';"
                                          "  } catch (e) { return 'error: ' + e; }"
                                          "})()")
                               .arg(style);
    const QString outcome
        = evaluate(QPointer<QWebEngineView>(view), script, QDeadlineTimer(readyBound)).toString();
    if (outcome.startsWith(QLatin1String("error: ")))
        throw HarrowfinchError(QStringLiteral("The page refused the border style: ") + outcome.mid(7));
}
