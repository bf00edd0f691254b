/*
 * Runs one HTTP GET through a Curl::Transfer and follows redirects itself. The constructor
 * configures and starts the handle. After each finished round, the caller's advance() either
 * restarts the same handle on the redirect target or checks the status and keeps the content type.
 * The body sink collects bytes under the optional limit, and text() decodes them by that content
 * type.
 */
#include "HttpClient.h"

#include "AddressRule.h"
#include "CharsetDecoding.h"
#include "platform/HarrowfinchError.h"
#include "platform/Quitting.h"

#include <QCoreApplication>

using Curl::check;

HttpGet::HttpGet(const QString& url)
    : m_startUrl(url)
{
    if (!AddressRule::isFetchable(url))
        throw HarrowfinchError(QStringLiteral("Only http and https addresses can be fetched: %1").arg(url));
    CURL* easy = m_transfer.easy();
    check(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L), "CURLOPT_HTTPGET");
    check(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)), "CURLOPT_HTTP_VERSION");
    check(curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent), "CURLOPT_USERAGENT");
    check(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs), "CURLOPT_CONNECTTIMEOUT_MS");
    // An empty cookie file switches on an in-memory store that lives as long as this handle.
    check(curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""), "CURLOPT_COOKIEFILE");
    // curl does not follow redirects here, so that advance() can check each target against
    // AddressRule and count the hops exactly.
    check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L), "CURLOPT_FOLLOWLOCATION");
    m_transfer.setIdleTimeout(std::chrono::milliseconds(kReadTimeoutMs));
    m_transfer.setBodySink([this](const char* data, size_t size) {
        // With a limit of 10 and 8 bytes kept, a chunk of 3 exceeds the remaining 2 and throws,
        // while a chunk of 2 is kept and fills the body to exactly 10.
        if (m_bodyLimit >= 0 && size > size_t(m_bodyLimit - m_body.size()))
            throw ResponseTooLong(QStringLiteral("Response longer than %1 bytes").arg(m_bodyLimit));
        // A limited body is small: the announced length is not trusted for the reservation.
        if (m_body.isEmpty() && m_bodyLimit < 0)
            m_transfer.reserveForBody(m_body);
        m_body.append(data, qsizetype(size));
        return size;
    });
    Curl::setStartAddress(easy, url);
    m_transfer.start();
}

bool HttpGet::advance()
{
    // A transfer error is reported before any status is looked at.
    if (m_transfer.result() != CURLE_OK)
        throw HarrowfinchError(m_transfer.errorText());
    const long status = m_transfer.responseCode();
    // 304 is left out of redirect handling, so it falls to the status check below and throws.
    if (status >= 300 && status < 400 && status != 304) {
        char* target = nullptr;
        check(curl_easy_getinfo(m_transfer.easy(), CURLINFO_REDIRECT_URL, &target), "CURLINFO_REDIRECT_URL");
        if (!target || !*target)
            throw HarrowfinchError(QStringLiteral("HTTP status %1 without a redirect target").arg(status));
        // The redirect response's own body is dropped, so m_body only ever holds the final
        // response.
        m_body.clear();
        // The counter goes up before the comparison: with a limit of 20, nineteen redirects are
        // followed and the twentieth ends the request with no body.
        if (++m_redirects >= kRedirectLimit) {
            m_limitReached = true;
            return true;
        }
        const QString next = QString::fromUtf8(target);
        // The rule compares each target with the starting address, not with the previous hop.
        if (!AddressRule::followsRedirect(m_startUrl, next))
            throw HarrowfinchError(QStringLiteral("Redirect refused by the address rule: %1").arg(next));
        // The same handle is reused, so cookies set by earlier hops go along with the next
        // request.
        check(curl_easy_setopt(m_transfer.easy(), CURLOPT_URL, target), "CURLOPT_URL");
        m_transfer.start();
        // false tells the caller to pump the restarted transfer again.
        return false;
    }
    if (status < 200 || status > 299)
        throw HarrowfinchError(QStringLiteral("HTTP status %1").arg(status));
    char* contentType = nullptr;
    check(curl_easy_getinfo(m_transfer.easy(), CURLINFO_CONTENT_TYPE, &contentType), "CURLINFO_CONTENT_TYPE");
    m_contentType = QByteArray(contentType);
    return true;
}

QString HttpGet::text() const
{
    // After the redirect limit the body was cleared, and an empty text is returned without
    // decoding.
    if (m_limitReached)
        return QString();
    return CharsetDecoding::decode(m_contentType, m_body);
}

bool HttpGet::isUnanswered(CURLcode result)
{
    // These codes mean no answer came back. Any other code, such as a write abort from the body
    // sink, gives false.
    switch (result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return true;
    default:
        return false;
    }
}

std::optional<QString> HttpGet::text(const std::function<bool()>& between) const
{
    // The limit case gives an empty text rather than nullopt, so it is not taken for a stop by
    // `between`.
    if (m_limitReached)
        return QString();
    return CharsetDecoding::decodeInSlices(m_contentType, m_body, between);
}

QString httpGetText(const QString& url, qsizetype maxBody, std::chrono::milliseconds totalTimeout)
{
    HttpGet get(url);
    get.setBodyLimit(maxBody);
    get.transfer().setTotalTimeout(totalTimeout);
    // Each pass pumps one round to its end; advance() returning false means a redirect restarted
    // the transfer.
    do
        get.transfer().pump();
    while (!get.advance());
    // The windows stay alive while a long body is decoded; the program may end meanwhile.
    std::optional<QString> text = get.text([] {
        QCoreApplication::processEvents();
        return !Quitting::requested();
    });
    // Only a false return from `between`, which means quitting was requested, leaves the optional
    // empty.
    if (!text)
        throw HarrowfinchError(QStringLiteral("The program is ending"));
    return *std::move(text);
}
