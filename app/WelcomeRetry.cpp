/*
 * Reloads the program's own Welcome address after loads that got no answer. navigate stores the
 * address and resets the RetrySchedule; each loadingChanged from the page is classed against that
 * address, failures feed the schedule, and its retryNow signal calls loadAgain. Every failed load
 * is reported once through failureTaken with its verdict.
 */
#include "WelcomeRetry.h"

#include "platform/Quitting.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The engine's network error numbers that mean no answer came.
enum NetError
{
    TimedOut = -7,
    NetworkChanged = -21,
    ConnectionClosed = -100,
    ConnectionReset = -101,
    ConnectionRefused = -102,
    ConnectionAborted = -103,
    ConnectionFailed = -104,
    NameNotResolved = -105,
    InternetDisconnected = -106,
    AddressUnreachable = -109,
    ConnectionTimedOut = -118,
    ProxyConnectionFailed = -130,
    NameResolutionFailed = -137,
};

} // namespace

WelcomeRetry::WelcomeRetry(QWebEngineView* browser)
    : QObject(browser)
    , m_browser(browser)
{
    // The connection is made to the page the view holds at construction, so a page set on the view
    // later is not watched.
    connect(browser->page(), &QWebEnginePage::loadingChanged, this, &WelcomeRetry::onLoadingChanged);
    connect(&m_retry, &RetrySchedule::retryNow, this, &WelcomeRetry::loadAgain);
}

void WelcomeRetry::navigate(const QUrl& url)
{
    m_url = url;
    m_retry.reset();
    m_browser->setUrl(url);
}

void WelcomeRetry::stop()
{
    m_retry.stop();
}

bool WelcomeRetry::isUnanswered(const QWebEngineLoadingInfo& info)
{
    return isUnanswered(info.errorDomain(), info.errorCode());
}

// Any DNS-domain error counts as unanswered. Internal and connection domains count only for the
// listed numbers, and every other domain is the site's answer. For example, ConnectionErrorDomain
// with ConnectionRefused gives true, while an HTTP status domain with 404 gives false.
bool WelcomeRetry::isUnanswered(QWebEngineLoadingInfo::ErrorDomain domain, int code)
{
    switch (domain) {
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return true;
    case QWebEngineLoadingInfo::InternalErrorDomain:
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
        switch (code) {
        case TimedOut:
        case NetworkChanged:
        case ConnectionClosed:
        case ConnectionReset:
        case ConnectionRefused:
        case ConnectionAborted:
        case ConnectionFailed:
        case NameNotResolved:
        case InternetDisconnected:
        case AddressUnreachable:
        case ConnectionTimedOut:
        case ProxyConnectionFailed:
        case NameResolutionFailed:
            return true;
        default:
            return false;
        }
    default:
        return false;
    }
}

void WelcomeRetry::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    // Only an exact match with the remembered address counts. Before navigate, m_url is empty, so
    // every load is NotWelcome and nothing is retried.
    const bool welcome = !m_url.isEmpty() && info.url() == m_url;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // The user went elsewhere: the page they chose stays.
        if (!welcome)
            m_retry.reset();
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        if (welcome)
            m_retry.reset();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        Verdict verdict = Verdict::NotWelcome;
        // An error status is the site's answer, as a page is.
        if (welcome && !isUnanswered(info)) {
            m_retry.reset();
            verdict = Verdict::Answered;
        } else if (welcome) {
            // While quitting, the failure is not passed to the schedule; the verdict then follows
            // only whether the schedule is already waiting.
            if (!Quitting::requested())
                m_retry.failed();
            verdict = m_retry.isWaiting() ? Verdict::LoadAgain : Verdict::Stopped;
        }
        emit failureTaken(info.url(), verdict);
        break;
    }
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        break;
    }
}

void WelcomeRetry::loadAgain()
{
    // A retry due after quitting was requested stops the schedule instead of loading.
    if (Quitting::requested()) {
        m_retry.stop();
        return;
    }
    m_browser->setUrl(m_url);
}
