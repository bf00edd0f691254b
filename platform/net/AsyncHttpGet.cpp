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
        handOver({request, false, QString(), QString::fromUtf8(e.what()), false});
        return;
    }
    m_worker = std::jthread([this, request, url, maxBody, totalTimeout](std::stop_token stop) {
        Result result {request, false, QString(), QString(), false};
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
                result.unanswered = HttpGet::isUnanswered(get.transfer().result());
            } while (!get.advance());
            result.text = get.text();
            result.ok = true;
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        } catch (...) {
            result.error = QStringLiteral("Unknown error");
        }
        if (stop.stop_requested())
            return;
        handOver(std::move(result));
    });
}

void AsyncHttpGet::handOver(Result result)
{
    const std::lock_guard lock(m_resultMutex);
    m_result = std::move(result);
    // Only a wake-up goes through Qt's event queue, no data: the result crosses under our own
    // mutex. Dropped by Qt if this object is gone by then.
    QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
}

void AsyncHttpGet::cancel()
{
    // A result the worker posted before it saw the stop request is not delivered either.
    ++m_request;
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    const std::lock_guard lock(m_resultMutex);
    m_result.reset();
}

void AsyncHttpGet::deliver()
{
    std::optional<Result> result;
    {
        const std::lock_guard lock(m_resultMutex);
        result = std::exchange(m_result, std::nullopt);
    }
    if (!result || result->request != m_request)
        return;
    if (m_worker.joinable())
        m_worker.join(); // it has handed its result over and is returning
    emit finished(result->ok, result->text, result->error, result->unanswered);
}
