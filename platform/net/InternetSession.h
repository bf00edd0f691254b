#pragma once

// The fallback path to the web: a session with an agent name, and addresses opened on it and
// read in chunks, like a file. Requests always go to the origin server (no-cache headers), use
// the proxy of the standard environment variables (http_proxy, https_proxy, all_proxy,
// no_proxy) and follow the redirects the address rule allows (AddressRule). No status check: an error page is
// read like any other body. Time-outs as a system's internet services have them: a minute to
// connect and a minute of silence (curl alone would wait for ever on a server that says nothing);
// a caller may also limit the whole request.

#include "CurlTransfer.h"

#include <QByteArray>
#include <QString>

class InternetSession
{
public:
    explicit InternetSession(const QString& agent);
    // False when the network library cannot be used at all.
    bool isOpen() const { return m_open; }
    const QByteArray& agent() const { return m_agent; }

private:
    QByteArray m_agent;
    bool m_open = false;
};

class InternetRequest
{
public:
    static constexpr int kMaxRedirects = 30;
    static constexpr long kConnectTimeoutMs = 60000;
    static constexpr long kIdleTimeoutMs = 60000;

    // Sends the request and waits, processing pending events, until the response headers are
    // in (or the transfer ended). Never throws for network failures: see isOpen(). A reply
    // still arriving totalTimeout after the request went out (zero: no such limit) breaks off,
    // as Curl::Transfer::setTotalTimeout() says.
    InternetRequest(const InternetSession& session, const QString& url,
                    std::chrono::milliseconds totalTimeout = std::chrono::milliseconds(0));
    InternetRequest(const InternetRequest&) = delete;
    InternetRequest& operator=(const InternetRequest&) = delete;

    // False when the address could not be opened (bad address, no connection, ...).
    bool isOpen() const { return m_open; }
    QString errorText() const { return m_error; }
    // The request failed because the reply broke a limit on its size (ResponseTooLong): the
    // server answered, with more than is taken.
    bool tooLong() const { return m_tooLong; }

    // Appends up to `size` bytes of the body to `into`, waiting (events processed) until some
    // arrive. bytesRead is 0 at the end of the body. Returns false when the transfer broke off
    // (connection reset, body shorter than announced, ...) or the request is not open.
    bool read(QByteArray& into, qsizetype size, qsizetype& bytesRead);

    // Reserves room in `body` for the length the response announces, if any.
    void reserveForBody(QByteArray& body) const;

private:
    // Body bytes not yet read; past this amount the transfer is held back until read() drains it.
    static constexpr qsizetype kHoldBackAt = 512 * 1024;

    // Waits until body bytes are pending or the transfer ended; false when it broke off.
    bool waitForBody();
    size_t receive(const char* data, size_t size);
    void onHeader(QByteArrayView line);
    void failWith(const std::exception& e);
    qsizetype pending() const { return m_pending.size() - m_readOffset; }

    // Declared first: curl reads the list until the transfer is gone.
    Curl::Slist m_headers;
    std::unique_ptr<Curl::Transfer> m_transfer;
    QByteArray m_pending;
    qsizetype m_readOffset = 0;
    bool m_held = false;
    bool m_headersDone = false;
    bool m_sawLocation = false;
    bool m_open = false;
    bool m_tooLong = false;
    QString m_error;
};
