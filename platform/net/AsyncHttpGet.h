#pragma once

// One HttpGet run to its end on a worker thread, for requests the user did not ask for and
// must not wait on. The result comes back as a signal on the thread that started it.
//
//   AsyncHttpGet get;
//   connect(&get, &AsyncHttpGet::finished, ...);
//   get.start(url, 1024);
//
// Destroying the object (or cancel()) stops the request and joins the worker: the transfer is
// checked between rounds of at most Curl::Transfer::kEventSliceMs, and a name lookup still
// under way is left to finish on its own instead of being waited for.

#include <QObject>
#include <QString>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

class AsyncHttpGet : public QObject
{
    Q_OBJECT

public:
    explicit AsyncHttpGet(QObject* parent = nullptr);
    ~AsyncHttpGet() override;

    // Starts the GET; a body longer than maxBody bytes fails it (negative: no limit), and so
    // does a reply still arriving after totalTimeout (zero: no limit; see
    // Curl::Transfer::setTotalTimeout), as a request that got no answer. Does nothing while a
    // request is under way. Never throws: a request that cannot even start finishes with an
    // error like any other.
    void start(const QString& url, qsizetype maxBody,
               std::chrono::milliseconds totalTimeout = std::chrono::milliseconds(0));
    // Stops the request under way, if any, and waits for the worker. No finished() follows.
    void cancel();
    bool isRunning() const { return m_worker.joinable(); }

signals:
    // ok false: the request failed (error says why) and text is empty; unanswered tells a
    // request that got no answer at all (HttpGet::isUnanswered) from one whose answer was
    // refused. Otherwise text is the body decoded as HttpGet::text() does.
    void finished(bool ok, const QString& text, const QString& error, bool unanswered);

private:
    struct Result
    {
        quint64 request;
        bool ok;
        QString text;
        QString error;
        bool unanswered;
    };

    // From any thread: keeps the result and has deliver() run on this object's thread.
    void handOver(Result result);
    Q_INVOKABLE void deliver();

    // Counts start() and cancel(): a result of an earlier request is not delivered.
    quint64 m_request = 0;
    std::mutex m_resultMutex;
    std::optional<Result> m_result; // guarded by m_resultMutex
    std::jthread m_worker;
};
