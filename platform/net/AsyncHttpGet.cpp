#include "AsyncHttpGet.h"

#include "HttpClient.h"

#include <QMetaObject>

AsyncHttpGet::AsyncHttpGet(QObject* parent)
    : QObject(parent)
{ }

AsyncHttpGet::~AsyncHttpGet()
{
    cancel();
}

void AsyncHttpGet::start(const QString& url, qsizetype maxBody, std::chrono::milliseconds totalTimeout)
{
    if (isRunning())
        return;
    const quint64 request = ++m_request;
    try {
        // Once per process and not from two threads at a time: done here, on our own thread.
        Curl::ensureGlobalInit();
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        QMetaObject::invokeMethod(
            this, [this, request, error] { deliver(request, false, QString(), error, false); },
            Qt::QueuedConnection);
        return;
    }
    m_worker = std::jthread([this, request, url, maxBody, totalTimeout](std::stop_token stop) {
        bool ok = false;
        bool unanswered = false;
        QString text;
        QString error;
        try {
            HttpGet get(url);
            get.setBodyLimit(maxBody);
            get.transfer().setTotalTimeout(totalTimeout);
            // Ending the request must not wait for the resolver thread of a slow name lookup.
            Curl::check(curl_easy_setopt(get.transfer().easy(), CURLOPT_QUICK_EXIT, 1L),
                        "CURLOPT_QUICK_EXIT");
            const auto stopped = [&stop] { return stop.stop_requested(); };
            do {
                if (!get.transfer().pump(stopped))
                    return; // cancelled: nobody waits for a result
                unanswered = HttpGet::isUnanswered(get.transfer().result());
            } while (!get.advance());
            text = get.text();
            ok = true;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        } catch (...) {
            error = QStringLiteral("Unknown error");
        }
        if (stop.stop_requested())
            return;
        // Queued to our thread; dropped by Qt if this object is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, request, ok, text, error, unanswered] { deliver(request, ok, text, error, unanswered); },
            Qt::QueuedConnection);
    });
}

void AsyncHttpGet::cancel()
{
    // A result the worker posted before it saw the stop request is not delivered either.
    ++m_request;
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void AsyncHttpGet::deliver(quint64 request, bool ok, const QString& text, const QString& error,
                           bool unanswered)
{
    if (request != m_request)
        return;
    if (m_worker.joinable())
        m_worker.join(); // it has posted its result and is returning
    emit finished(ok, text, error, unanswered);
}
