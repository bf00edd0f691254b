#pragma once

// What the suites of the main window's Welcome page share: the browser caught as it is made,
// with what its page and its retry decided, a click on an element of the page, and a watch on
// every window that appears.

#include "app/MainFrm.h"
#include "app/WelcomePage.h"
#include "app/WelcomeRetry.h"
#include "tests/support/WebTestMain.h"

#include <QApplication>
#include <QDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>
#include <optional>

namespace WebTest {

// Whether the window went on the screen: a widget can be shown without a window of its own there.
inline bool onScreen(const QWidget* w)
{
    return w->isVisible() && w->windowHandle() && w->windowHandle()->isVisible();
}

// The Welcome page's browser comes into being after the window's first frame; this catches it
// and its first load from the start, and every navigation its page and its retry decided.
struct BrowserWatch
{
    QWebEngineView* browser = nullptr;
    QUrl urlWhenMade;
    std::optional<QSignalSpy> loaded;
    std::optional<QSignalSpy> decided; // WelcomePage::navigationDecided
    std::optional<QSignalSpy> failuresTaken; // WelcomeRetry::failureTaken

    explicit BrowserWatch(TMainForm& form)
    {
        QObject::connect(&form, &TMainForm::welcomeBrowserCreated, &form, [this](QWebEngineView* b) {
            browser = b;
            urlWhenMade = b->url();
            loaded.emplace(b, &QWebEngineView::loadFinished);
            decided.emplace(qobject_cast<WelcomePage*>(b->page()), &WelcomePage::navigationDecided);
            failuresTaken.emplace(b->findChild<WelcomeRetry*>(), &WelcomeRetry::failureTaken);
        });
    }
    bool waitForLoad()
    {
        if (!QTest::qWaitFor([this] { return browser != nullptr; }, 10000))
            return false;
        return !loaded->isEmpty() || loaded->wait(30000);
    }

    // What the page decided, in order, since the browser was made.
    QList<WelcomePage::Decision> decisions() const
    {
        QList<WelcomePage::Decision> all;
        for (const QVariantList& args : *decided)
            all << args.first().value<WelcomePage::Decision>();
        return all;
    }
    // Waits for the page's decision on a navigation to `url`, from decision number `from` on;
    // the timeout is an upper bound only.
    std::optional<WelcomePage::Decision> waitForDecision(const QUrl& url, qsizetype from = 0,
                                                         int timeoutMs = 10000)
    {
        std::optional<WelcomePage::Decision> found;
        (void)QTest::qWaitFor(
            [&] {
                const auto all = decisions();
                for (qsizetype i = from; i < all.size() && !found; ++i)
                    if (all[i].url == url)
                        found = all[i];
                return found.has_value();
            },
            timeoutMs);
        return found;
    }
    // Waits for the retry's verdict on a failed load of `url`; the timeout is an upper bound only.
    std::optional<WelcomeRetry::Verdict> waitForFailureTaken(const QUrl& url, int timeoutMs = 20000)
    {
        std::optional<WelcomeRetry::Verdict> verdict;
        (void)QTest::qWaitFor(
            [&] {
                for (const QVariantList& args : *failuresTaken)
                    if (args.at(0).toUrl() == url)
                        verdict = args.at(1).value<WelcomeRetry::Verdict>();
                return verdict.has_value();
            },
            timeoutMs);
        return verdict;
    }
};

// Clicks the middle of the page's element with this id, as a user would.
inline void clickElement(QWebEngineView* browser, const QString& id)
{
    const QVariantList box
        = evaluate(browser,
                   QStringLiteral("(function(){const r=document.getElementById('%1')"
                                  ".getBoundingClientRect();return [r.x+r.width/2,r.y+r.height/2];})()")
                       .arg(id))
              .toList();
    QCOMPARE(box.size(), 2);
    const QPoint at(qRound(box[0].toDouble()), qRound(box[1].toDouble()));
    QWidget* target = browser->focusProxy() ? browser->focusProxy() : browser;
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
}

// Records every window other than `ours` that is shown while it lives, by class and title, and
// closes it again at once, so that a dialog running a loop of its own cannot hold the test.
class WindowWatch : public QObject
{
public:
    explicit WindowWatch(QWidget* ours)
        : m_ours(ours)
    {
        qApp->installEventFilter(this);
    }
    ~WindowWatch() override { qApp->removeEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (!w->isWindow() || w == m_ours || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
                return false;
            // Looked at once the showing is done: whether the window really went on the screen.
            QTimer::singleShot(0, w, [this, w] {
                if (!onScreen(w))
                    return;
                seen << QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()),
                                                        w->windowTitle());
                if (auto* dialog = qobject_cast<QDialog*>(w))
                    dialog->reject();
                else
                    w->close();
            });
        }
        return false;
    }

private:
    QWidget* m_ours;
};

// The windows of ours that are on the screen now.
inline QWidgetList visibleWindows()
{
    QWidgetList visible;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (onScreen(w))
            visible.append(w);
    return visible;
}

} // namespace WebTest
