#include "ErrorBox.h"
#include "HtmlStream.h"
#include "Quitting.h"
#include "header.h"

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

// Waits for the next load of the browser's page to end, whatever its outcome.
class LoadWatch
{
public:
    explicit LoadWatch(QWebEngineView* browser)
    {
        m_connection
            = QObject::connect(browser, &QWebEngineView::loadFinished, [this] { m_finished = true; });
    }
    ~LoadWatch() { QObject::disconnect(m_connection); }
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    void wait(const QPointer<QWebEngineView>& browser, QDeadlineTimer deadline)
    {
        if (!runEventsUntil(browser, deadline, [this] { return m_finished; }))
            notReady();
    }

private:
    QMetaObject::Connection m_connection;
    bool m_finished = false;
};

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
    for (;;) {
        const QString state = evaluate(browser, QStringLiteral("document.readyState"), deadline).toString();
        if (state == QLatin1String("interactive") || state == QLatin1String("complete"))
            break;
        if (deadline.hasExpired())
            notReady();
        runEventsUntil(browser, QDeadlineTimer(pollInterval), [] { return false; });
    }

    const QByteArray codeset = HtmlStream::localeCodeset();
    const QByteArray bytes = HtmlStream::bytes(HTML, codeset);
    // The byte-order mark names UTF-8; any other set is named to the browser.
    const QString mimeType = HtmlStream::isUtf8(codeset)
        ? QStringLiteral("text/html")
        : QStringLiteral("text/html;charset=") + QString::fromLatin1(codeset);

    LoadWatch content(browser);
    browser->page()->setContent(bytes, mimeType, blankPage);
    content.wait(browser, deadline);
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
