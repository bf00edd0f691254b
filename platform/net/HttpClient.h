#pragma once

// The program's HTTP client: one GET with a browser user agent, its own cookie store, and
// redirects followed by us so that the limit is exact.
//
//   HttpGet get(url);                     // fresh handle and cookie store
//   do get.transfer().pump();             // or any other driver of Curl::Transfer
//   while (!get.advance());               // follows a redirect or completes; throws on failure
//   QString text = get.text();
//
// httpGetText() is that loop for the UI thread; it decodes a long body in slices with events
// between them. A non-blocking caller drives transfer() itself
// and may destroy the HttpGet (or cancel() its transfer) at any moment.

#include "CurlTransfer.h"
#include "platform/HarrowfinchError.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class HttpGet
{
public:
    static constexpr char kUserAgent[]
        = "Mozilla/5.0 (Windows NT 6.1; WOW64) AppleWebKit/535.2 (KHTML, like Gecko) "
          "Chrome/15.0.874.121 Safari/535.2";
    static constexpr long kConnectTimeoutMs = 5000;
    // Silence, not total time: a slow but steady answer is read to its end, unless the caller
    // also limits the whole request (httpGetText, Curl::Transfer::setTotalTimeout).
    static constexpr long kReadTimeoutMs = 4000;
    // The redirect response that reaches this count ends the request: no error, no body.
    static constexpr int kRedirectLimit = 20;

    // Only addresses the address rule fetches (AddressRule); throws HarrowfinchError for any
    // other, or when no handle can be made. The transfer is started.
    explicit HttpGet(const QString& url);

    Curl::Transfer& transfer() { return m_transfer; }

    // A response body longer than this many bytes fails the transfer with ResponseTooLong as
    // soon as the excess arrives; nothing past the limit is kept. Negative (the default): no
    // limit.
    void setBodyLimit(qsizetype bytes) { m_bodyLimit = bytes; }

    // Call once the transfer finished. Returns false when it follows a redirect (the transfer
    // runs again), true when the request is complete. Throws HarrowfinchError for a transfer
    // error, a status outside 200-299 (304 included), a redirect without a target or one the
    // address rule refuses (another scheme; http after an https start).
    bool advance();

    // The body decoded by its declared character set; empty after the redirect limit.
    QString text() const;
    // Whether a transfer that ended with `result` got no answer at all: the name did not
    // resolve, the connection was refused, reset or timed out. Not a status or body we refuse.
    static bool isUnanswered(CURLcode result);
    // The same text made in slices with `between` called between them (see
    // CharsetDecoding::decodeInSlices); nothing when `between` stopped it.
    std::optional<QString> text(const std::function<bool()>& between) const;
    int redirectsFollowed() const { return m_redirects; }

private:
    Curl::Transfer m_transfer;
    QString m_startUrl;
    QByteArray m_contentType;
    QByteArray m_body;
    qsizetype m_bodyLimit = -1;
    int m_redirects = 0;
    bool m_limitReached = false;
};

// Runs one HttpGet to its end on the calling thread, processing pending events meanwhile; with
// a body limit as setBodyLimit() says, and a limit on the whole request, redirects included, as
// Curl::Transfer::setTotalTimeout() says (zero: none).
QString httpGetText(const QString& url, qsizetype maxBody = -1,
                    std::chrono::milliseconds totalTimeout = std::chrono::milliseconds(0));
