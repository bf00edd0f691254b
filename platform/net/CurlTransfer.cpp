#include "CurlTransfer.h"

#include "AddressRule.h"
#include "platform/HarrowfinchError.h"
#include "platform/Quitting.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <sys/select.h>
#include <utility>
#include <vector>

namespace Curl {


namespace {

struct GlobalState
{
    CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    ~GlobalState()
    {
        if (code == CURLE_OK)
            curl_global_cleanup();
    }
};

// Set by tests only (trustAuthoritiesForTests); handles are made on worker threads too.
struct TestAuthorities
{
    std::mutex mutex;
    QByteArray pem;
};
TestAuthorities& testAuthorities()
{
    static TestAuthorities authorities;
    return authorities;
}

// Whole-request limits are multiplied by this (tests shorten them); transfers start on worker
// threads too.
std::atomic<double> totalTimeoutScale {1.0};

// Larger than curl's 16 KiB default: a 64 MiB body then takes a few hundred rounds, not
// thousands.
constexpr long kReceiveBufferSize = 256 * 1024;

} // namespace

void ensureGlobalInit()
{
    static GlobalState state;
    check(state.code, "curl_global_init");
}

void check(CURLcode code, const char* what)
{
    if (code != CURLE_OK)
        throw HarrowfinchError(
            QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(curl_easy_strerror(code))));
}

void check(CURLMcode code, const char* what)
{
    if (code != CURLM_OK)
        throw HarrowfinchError(
            QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(curl_multi_strerror(code))));
}

void Slist::append(const char* line)
{
    curl_slist* grown = curl_slist_append(m_list.get(), line);
    if (!grown)
        throw HarrowfinchError(QStringLiteral("Out of memory for a request header"));
    // curl_slist_append returns the same head once the list exists.
    m_list.release();
    m_list.reset(grown);
}

void applyCommonOptions(CURL* easy)
{
    check(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L), "CURLOPT_NOSIGNAL");
    check(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, AddressRule::kFetchSchemes), "CURLOPT_PROTOCOLS_STR");
    check(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, AddressRule::kFetchSchemes),
          "CURLOPT_REDIR_PROTOCOLS_STR");
    check(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize), "CURLOPT_BUFFERSIZE");
    TestAuthorities& test = testAuthorities();
    const std::lock_guard lock(test.mutex);
    if (!test.pem.isEmpty()) {
        // curl copies the blob.
        curl_blob blob {test.pem.data(), size_t(test.pem.size()), CURL_BLOB_COPY};
        check(curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob), "CURLOPT_CAINFO_BLOB");
    }
}

void trustAuthoritiesForTests(const QByteArray& pem)
{
    TestAuthorities& test = testAuthorities();
    const std::lock_guard lock(test.mutex);
    test.pem = pem;
}

void scaleTotalTimeoutsForTests(double factor)
{
    totalTimeoutScale.store(factor);
}

void setStartAddress(CURL* easy, const QString& url)
{
    check(curl_easy_setopt(easy, CURLOPT_URL, url.toUtf8().constData()), "CURLOPT_URL");
    check(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, AddressRule::redirectSchemes(url)),
          "CURLOPT_REDIR_PROTOCOLS_STR");
}

// Wakes the thread's event loop when one of the transfer's sockets is ready or curl wants to be
// called, so the wait for the network happens among the thread's other events.
class Transfer::EventWait
{
public:
    EventWait() { m_timer.setSingleShot(true); }
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    // Watches what curl waits for now, and wakes the loop after `timeoutMs` at the latest. A
    // socket curl cannot name (beyond FD_SETSIZE) is then looked at every `timeoutMs`.
    void arm(CURLM* multi, int timeoutMs)
    {
        fd_set read, write, error;
        FD_ZERO(&read);
        FD_ZERO(&write);
        FD_ZERO(&error);
        int maxFd = -1;
        check(curl_multi_fdset(multi, &read, &write, &error, &maxFd), "curl_multi_fdset");
        for (Watch& watch : m_watches)
            watch.notifier->setEnabled(false);
        for (int fd = 0; fd <= maxFd; ++fd) {
            if (FD_ISSET(fd, &read))
                watchFor(fd, QSocketNotifier::Read);
            if (FD_ISSET(fd, &write))
                watchFor(fd, QSocketNotifier::Write);
        }
        m_timer.start(timeoutMs);
    }

private:
    struct Watch
    {
        int fd;
        QSocketNotifier::Type type;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    void watchFor(int fd, QSocketNotifier::Type type)
    {
        for (Watch& watch : m_watches) {
            if (watch.fd == fd && watch.type == type) {
                watch.notifier->setEnabled(true);
                return;
            }
        }
        auto notifier = std::make_unique<QSocketNotifier>(qintptr(fd), type);
        // Until the next round: a nested loop (a handler that fetches too) must not spin on a
        // socket only this transfer reads.
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                         [n = notifier.get()] { n->setEnabled(false); });
        m_watches.push_back({fd, type, std::move(notifier)});
    }

    std::vector<Watch> m_watches;
    // Wakes the loop when curl wants to be called, and for the transfer's own checks.
    QTimer m_timer;
};

Transfer::Transfer()
{
    ensureGlobalInit();
    m_multi.reset(curl_multi_init());
    m_easy.reset(curl_easy_init());
    if (!m_multi || !m_easy)
        throw HarrowfinchError(QStringLiteral("Cannot create a network handle"));
    CURL* easy = m_easy.get();
    check(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer), "CURLOPT_ERRORBUFFER");
    check(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite), "CURLOPT_WRITEFUNCTION");
    check(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this), "CURLOPT_WRITEDATA");
    check(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader), "CURLOPT_HEADERFUNCTION");
    check(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this), "CURLOPT_HEADERDATA");
    check(curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::onPreRequest), "CURLOPT_PREREQFUNCTION");
    check(curl_easy_setopt(easy, CURLOPT_PREREQDATA, this), "CURLOPT_PREREQDATA");
    applyCommonOptions(easy);
}

Transfer::~Transfer()
{
    if (m_added)
        curl_multi_remove_handle(m_multi.get(), m_easy.get());
}

void Transfer::setProgressSink(ProgressSink sink)
{
    m_progress = std::move(sink);
    CURL* easy = m_easy.get();
    check(curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress),
          "CURLOPT_XFERINFOFUNCTION");
    check(curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this), "CURLOPT_XFERINFODATA");
    check(curl_easy_setopt(easy, CURLOPT_NOPROGRESS, m_progress ? 0L : 1L), "CURLOPT_NOPROGRESS");
}

void Transfer::setTotalTimeout(std::chrono::milliseconds timeout)
{
    m_totalLimit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double, std::milli>(timeout) * totalTimeoutScale.load());
}

void Transfer::start()
{
    if (m_added) {
        check(curl_multi_remove_handle(m_multi.get(), m_easy.get()), "curl_multi_remove_handle");
        m_added = false;
    }
    m_finished = false;
    m_result = CURLE_OK;
    m_connected = false;
    m_pausedForRound = false;
    m_errorBuffer[0] = '\0';
    m_headerLines = 0;
    m_headerBytes = 0;
    m_lastActivity = std::chrono::steady_clock::now();
    if (!m_firstStart)
        m_firstStart = m_lastActivity;
    check(curl_multi_add_handle(m_multi.get(), m_easy.get()), "curl_multi_add_handle");
    m_added = true;
}

bool Transfer::pump(const std::function<bool()>& until)
{
    while (!m_finished) {
        if (Quitting::requested()) {
            stopForQuit();
            break;
        }
        if (until && until())
            return false;
        // Also after a hold: the bytes held back belong to a reply that is already too late.
        if (pastDeadline()) {
            failForTime();
            break;
        }
        m_roundStart = std::chrono::steady_clock::now();
        if (std::exchange(m_pausedForRound, false))
            continueHeldBytes();
        int running = 0;
        check(curl_multi_perform(m_multi.get(), &running), "curl_multi_perform");
        collectDone();
        raiseSinkError();
        if (m_finished || (until && until()))
            break;
        if (pastDeadline()) {
            failForTime();
            break;
        }
        if (idleTooLong()) {
            finish(CURLE_OPERATION_TIMEDOUT);
            break;
        }
        // Bytes are waiting in curl when it was held back for the round: no wait then.
        if (m_pausedForRound)
            QCoreApplication::processEvents();
        else
            waitForActivity();
    }
    return m_finished;
}

void Transfer::waitForActivity()
{
    long curlTimeout = -1;
    check(curl_multi_timeout(m_multi.get(), &curlTimeout), "curl_multi_timeout");
    const int timeoutMs = curlTimeout < 0 ? kEventSliceMs : int(std::min<long>(curlTimeout, kEventSliceMs));
    // The anti-freeze: windows repaint and handlers run while we wait on the network.
    if (QAbstractEventDispatcher::instance()) {
        if (!m_wait)
            m_wait = std::make_unique<EventWait>();
        m_wait->arm(m_multi.get(), timeoutMs);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return;
    }
    // A thread without an event loop has nothing else to run.
    check(curl_multi_poll(m_multi.get(), nullptr, 0, timeoutMs, nullptr), "curl_multi_poll");
}

void Transfer::resume()
{
    m_roundStart = std::chrono::steady_clock::now();
    if (m_added && !m_finished)
        continueHeldBytes();
    raiseSinkError();
}

void Transfer::continueHeldBytes()
{
    // curl hands the held-back bytes to the sinks inside this call; a sink that fails on them
    // has its own error, which comes before curl's report that writing failed.
    const CURLcode code = curl_easy_pause(m_easy.get(), CURLPAUSE_CONT);
    raiseSinkError();
    check(code, "curl_easy_pause");
}

void Transfer::cancel()
{
    if (m_added && !m_finished)
        finish(CURLE_ABORTED_BY_CALLBACK);
}

void Transfer::stopForQuit()
{
    if (m_finished)
        return;
    finish(CURLE_ABORTED_BY_CALLBACK);
    std::snprintf(m_errorBuffer, sizeof m_errorBuffer, "%s", "The program is ending");
}

QString Transfer::errorText() const
{
    if (m_result == CURLE_OK)
        return QString();
    if (m_result == CURLE_OPERATION_TIMEDOUT && m_errorBuffer[0] == '\0')
        return QStringLiteral("No data received for %1 ms").arg(m_idleTimeout.count());
    return QString::fromUtf8(m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(m_result));
}

long Transfer::responseCode() const
{
    long code = 0;
    check(curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &code), "CURLINFO_RESPONSE_CODE");
    return code;
}

qint64 Transfer::contentLength() const
{
    curl_off_t length = -1;
    check(curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length),
          "CURLINFO_CONTENT_LENGTH_DOWNLOAD_T");
    return qint64(length);
}

void Transfer::reserveForBody(QByteArray& body) const
{
    // A server may announce any length: beyond this the array grows as data comes.
    constexpr qint64 kMaxReserve = 256 * 1024 * 1024;
    const qint64 length = std::min(contentLength(), kMaxReserve);
    if (length > body.capacity())
        body.reserve(qsizetype(length));
}

void Transfer::finish(CURLcode result)
{
    m_result = result;
    m_finished = true;
    if (m_added) {
        m_added = false;
        check(curl_multi_remove_handle(m_multi.get(), m_easy.get()), "curl_multi_remove_handle");
    }
}

void Transfer::raiseSinkError()
{
    if (m_sinkError) {
        finish(CURLE_ABORTED_BY_CALLBACK);
        std::rethrow_exception(std::exchange(m_sinkError, nullptr));
    }
}

void Transfer::collectDone()
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy.get()) {
            finish(message->data.result);
            return;
        }
    }
}

bool Transfer::pastDeadline() const
{
    return m_totalLimit.count() > 0 && m_firstStart
        && std::chrono::steady_clock::now() - *m_firstStart > m_totalLimit;
}

void Transfer::failForTime()
{
    finish(CURLE_OPERATION_TIMEDOUT);
    std::snprintf(
        m_errorBuffer, sizeof m_errorBuffer, "No complete reply within %lld ms",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(m_totalLimit).count()));
}

bool Transfer::idleTooLong() const
{
    return m_idleTimeout.count() > 0 && m_connected
        && std::chrono::steady_clock::now() - m_lastActivity > m_idleTimeout;
}

// The callbacks run inside curl's C frames: nothing may propagate through them. An error of a
// sink fails the transfer and is raised again by pump().
size_t Transfer::onWrite(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<Transfer*>(self);
    const auto now = std::chrono::steady_clock::now();
    transfer->m_lastActivity = now;
    // This round's time is up: curl keeps the bytes and hands them over again once pump()
    // has let events run.
    if (now - transfer->m_roundStart > kRoundBudget) {
        transfer->m_pausedForRound = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    const size_t bytes = size * count;
    try {
        return transfer->m_body ? transfer->m_body(data, bytes) : bytes;
    } catch (...) {
        transfer->m_sinkError = std::current_exception();
        return 0;
    }
}

size_t Transfer::onHeader(char* data, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<Transfer*>(self);
    transfer->m_lastActivity = std::chrono::steady_clock::now();
    const size_t bytes = size * count;
    try {
        transfer->m_headerBytes += qsizetype(bytes);
        if (++transfer->m_headerLines > kMaxHeaderLines)
            throw ResponseTooLong(QStringLiteral("Response headers over %1 lines").arg(kMaxHeaderLines));
        if (transfer->m_headerBytes > kMaxHeaderBytes)
            throw ResponseTooLong(QStringLiteral("Response headers over %1 bytes").arg(kMaxHeaderBytes));
        if (transfer->m_header)
            transfer->m_header(QByteArrayView(data, qsizetype(bytes)));
        return bytes;
    } catch (...) {
        transfer->m_sinkError = std::current_exception();
        return 0;
    }
}

int Transfer::onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(self);
    try {
        return transfer->m_progress && transfer->m_progress(dlnow, dltotal) ? 1 : 0;
    } catch (...) {
        transfer->m_sinkError = std::current_exception();
        return 1;
    }
}

int Transfer::onPreRequest(void* self, char*, char*, int, int)
{
    auto* transfer = static_cast<Transfer*>(self);
    // Each request has its head counted alone, a redirect curl follows too.
    transfer->m_headerLines = 0;
    transfer->m_headerBytes = 0;
    transfer->m_connected = true;
    transfer->m_lastActivity = std::chrono::steady_clock::now();
    return CURL_PREREQFUNC_OK;
}

} // namespace Curl
