#pragma once

// Our thin layer over libcurl: global set-up, owning handles, and one transfer driven on the
// calling thread while that thread keeps processing its pending events.
//
// A transfer runs on the thread that drives it. On the UI thread it does not block:
// CurlTransfer::pump() alternates curl's multi interface with the thread's events. On a thread
// with an event loop it waits for the transfer's sockets inside that loop (socket notifiers), so
// timers, input and repaints run when they are due rather than after a wait on the network;
// elsewhere it waits at most kEventSliceMs on the sockets between two rounds. A handler that
// runs meanwhile may start a transfer of its own; each transfer owns its handles, so nothing
// is shared between them.
//
// The transfer is a plain object with its own multi handle, so it can also be driven off the UI
// thread (AsyncHttpGet runs one on a worker) and cancel()led at any moment from the thread that
// owns it.

#include "platform/HarrowfinchError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <chrono>
#include <curl/curl.h>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// A response longer than allowed: its body over the caller's limit, or its head over the
// program's header rule (Curl::Transfer::kMaxHeaderLines, kMaxHeaderBytes). The server answered,
// but not with what was asked for; asking again would not change that.
class ResponseTooLong : public HarrowfinchError
{
public:
    using HarrowfinchError::HarrowfinchError;
};

namespace Curl {

// The library the program opens at its first use (CurlLoader.cpp); the executable does not link
// libcurl. Other libraries of the process may bring a curl of their own (Debian 13's Qt Network
// does, libcurl-gnutls), which is not this one.
inline constexpr char kLibraryName[] = "libcurl.so.4";

// curl_global_init() once per process; curl_global_cleanup() at exit. Throws HarrowfinchError
// when libcurl cannot be set up.
void ensureGlobalInit();

// Throws HarrowfinchError naming `what` unless code is CURLE_OK / CURLM_OK.
void check(CURLcode code, const char* what);
void check(CURLMcode code, const char* what);

struct EasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter
{
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct SlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

// A header list (CURLOPT_HTTPHEADER) that frees itself.
class Slist
{
public:
    void append(const char* line);
    curl_slist* get() const { return m_list.get(); }

private:
    std::unique_ptr<curl_slist, SlistDeleter> m_list;
};

// Sets the options every handle of ours shares: no signals, the schemes of the address rule
// only (AddressRule), a larger receive buffer (fewer rounds for big bodies).
void applyCommonOptions(CURL* easy);

// For tests only; the program never calls it and so trusts the system's store. Every handle
// made afterwards trusts the certificate authorities in pem (PEM text) instead, so a test can
// serve https from 127.0.0.1 with a certificate authority of its own; empty: the system's store.
void trustAuthoritiesForTests(const QByteArray& pem);

// For tests only; the program never calls it. Multiplies every whole-request limit
// (Transfer::setTotalTimeout) set afterwards by factor; 1 is real time.
void scaleTotalTimeoutsForTests(double factor);

// Sets the address a transfer starts at, and the schemes its redirects may go to by the address
// rule (an https start is redirected to https only).
void setStartAddress(CURL* easy, const QString& url);

class Transfer
{
public:
    // Receives body bytes; returns size to go on, CURL_WRITEFUNC_PAUSE to hold them back until
    // resume(), anything else to fail the transfer.
    using BodySink = std::function<size_t(const char* data, size_t size)>;
    // Receives each header line as sent, with its line end; an empty line ends a response.
    using HeaderSink = std::function<void(QByteArrayView line)>;
    // Called at every progress notification of curl; returns true to cancel the transfer.
    using ProgressSink = std::function<bool(curl_off_t received, curl_off_t total)>;

    // Longest wait before the transfer and its `until` are looked at again.
    static constexpr int kEventSliceMs = 10;
    // Longest time body bytes are taken in one round before events run again (a fast server
    // otherwise fills many receive buffers in one call of curl).
    static constexpr std::chrono::milliseconds kRoundBudget {4};
    // The program's own rule for response heads, the same with every curl (whose own caps differ
    // between releases and lie far above these): at most this many lines and bytes reach the
    // header callback for one request, interim responses, status lines and the blank line that
    // ends a head included. One line more fails the transfer with ResponseTooLong.
    static constexpr int kMaxHeaderLines = 100;
    static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

    Transfer(); // throws HarrowfinchError when no handle can be made
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // For options. The transfer owns the write, header, progress and pre-request callbacks.
    CURL* easy() const { return m_easy.get(); }

    void setBodySink(BodySink sink) { m_body = std::move(sink); }
    void setHeaderSink(HeaderSink sink) { m_header = std::move(sink); }
    void setProgressSink(ProgressSink sink);
    // Fails the transfer with CURLE_OPERATION_TIMEDOUT once the connection stays silent this
    // long (no header or body bytes); the clock starts when the connection is ready. Zero: none.
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }
    // Fails the transfer with CURLE_OPERATION_TIMEDOUT once this long has passed since its first
    // start(), however steadily bytes arrive; time held back or spent in events counts, and so
    // do later starts (a redirect the caller follows). Checked between rounds. Zero: none.
    void setTotalTimeout(std::chrono::milliseconds timeout);

    // Starts (or, after it finished, starts again with the current options, same cookies and
    // connections) the transfer. It makes progress only inside pump().
    void start();
    // Drives the transfer and processes pending events until it finishes or `until` returns
    // true (checked between rounds). Returns finished(). Once the program is ending
    // (Quitting) the transfer stops at once, failing with CURLE_ABORTED_BY_CALLBACK.
    bool pump(const std::function<bool()>& until = {});
    // Lets held-back body bytes flow again (see BodySink).
    void resume();
    // Stops the transfer now; it finishes with CURLE_ABORTED_BY_CALLBACK.
    void cancel();

    bool finished() const { return m_finished; }
    CURLcode result() const { return m_result; }
    // curl's description of the failure, empty after success.
    QString errorText() const;
    long responseCode() const;
    // The announced body length of the current response, -1 when unknown.
    qint64 contentLength() const;
    // Reserves room for the announced body in `body` (up to a sane bound), so that appending
    // a large body does not copy it on the way.
    void reserveForBody(QByteArray& body) const;

private:
    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t);
    static int onPreRequest(void* self, char*, char*, int, int);
    void waitForActivity();
    void finish(CURLcode result);
    void stopForQuit();
    void collectDone();
    void raiseSinkError();
    void continueHeldBytes();
    bool idleTooLong() const;
    bool pastDeadline() const;
    void failForTime();

    class EventWait;
    std::unique_ptr<EventWait> m_wait; // made at the first wait on a thread with an event loop
    MultiHandle m_multi;
    EasyHandle m_easy;
    BodySink m_body;
    HeaderSink m_header;
    ProgressSink m_progress;
    std::chrono::milliseconds m_idleTimeout {0};
    std::chrono::steady_clock::duration m_totalLimit {0}; // as scaled for tests
    std::optional<std::chrono::steady_clock::time_point> m_firstStart;
    int m_headerLines = 0;
    qsizetype m_headerBytes = 0;
    std::chrono::steady_clock::time_point m_lastActivity;
    std::chrono::steady_clock::time_point m_roundStart;
    bool m_pausedForRound = false;
    bool m_connected = false;
    bool m_added = false;
    bool m_finished = false;
    CURLcode m_result = CURLE_OK;
    std::exception_ptr m_sinkError;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
};

} // namespace Curl
