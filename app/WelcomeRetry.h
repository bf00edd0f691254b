#pragma once

// The Welcome page loaded again by itself when the program's own load of it failed for want of
// the network (the name did not resolve, the connection was refused, reset or timed out), on
// the RetrySchedule, until a load of it succeeds. The browser keeps showing its own error page
// meanwhile, with its Reload. A page the user went to is left alone, and an answer the site
// chose to send (an HTTP error status) is not asked again.

#include "platform/net/RetrySchedule.h"

#include <QObject>
#include <QUrl>
#include <QWebEngineLoadingInfo>

class QWebEngineView;

class WelcomeRetry : public QObject
{
    Q_OBJECT

public:
    // Watches the browser's loads; a child of the browser.
    explicit WelcomeRetry(QWebEngineView* browser);

    // The program's own navigation to the Welcome page: remembered, then started.
    void navigate(const QUrl& url);
    // No load again from now on.
    void stop();
    bool isWaiting() const { return m_retry.isWaiting(); }

    // Whether a failed load got no answer, rather than one the site chose to send, by the
    // error's domain and the engine's error code (a net error number, or an HTTP status).
    static bool isUnanswered(QWebEngineLoadingInfo::ErrorDomain domain, int code);
    static bool isUnanswered(const QWebEngineLoadingInfo& info);

    // How a failed load was taken: loaded again once its pause is over, the site's own answer
    // (not asked again), a page other than the program's Welcome page (left alone), or no load
    // again because the program stops.
    enum class Verdict
    {
        LoadAgain,
        Answered,
        NotWelcome,
        Stopped,
    };
    Q_ENUM(Verdict)

signals:
    // Every failed load, once taken: nothing is loaded again unless the verdict is LoadAgain.
    void failureTaken(const QUrl& url, WelcomeRetry::Verdict verdict);

private:
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void loadAgain();

    QWebEngineView* m_browser;
    QUrl m_url;
    RetrySchedule m_retry;
};
