#pragma once

// The Welcome page loaded again by itself when the program's own load of it failed for want of
// the network (the name did not resolve, the connection was refused, reset or timed out), on
// the RetrySchedule, until a load of it succeeds. The browser keeps showing its own error page
// meanwhile, with its Reload. A page the user went to is left alone, and an answer the site
// chose to send (an HTTP error status) is not asked again.

#include "platform/net/RetrySchedule.h"

#include <QObject>
#include <QUrl>

class QWebEngineLoadingInfo;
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

    // Whether a failed load got no answer, rather than one the site chose to send.
    static bool isUnanswered(const QWebEngineLoadingInfo& info);

private:
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void loadAgain();

    QWebEngineView* m_browser;
    QUrl m_url;
    RetrySchedule m_retry;
};
