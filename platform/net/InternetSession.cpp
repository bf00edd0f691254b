/*
 * Opens addresses through curl for reading in chunks, and reports failures as error text instead
 * of exceptions. InternetSession only keeps the agent name and whether curl could be initialised.
 * An InternetRequest configures a transfer, pumps it until the final response's headers have
 * ended, then serves read() from a buffer of pending body bytes. receive() fills that buffer and
 * pauses the transfer when too much is unread; waitForBody() empties it, resumes, and pumps for
 * more. onHeader() watches status lines and Location headers so that a followed redirect's headers
 * do not count as the end.
 */
#include "InternetSession.h"

#include "AddressRule.h"

using Curl::check;

InternetSession::InternetSession(const QString& agent)
    : m_agent(agent.toUtf8())
{
    // If global initialisation throws, the session stays closed, and every request on it fails at
    // once with an error text.
    try {
        Curl::ensureGlobalInit();
        m_open = true;
    } catch (const std::exception&) {
        m_open = false;
    }
}

InternetRequest::InternetRequest(const InternetSession& session, const QString& url,
                                 std::chrono::milliseconds totalTimeout)
{
    // Each early return leaves m_open false, so read() returns false and errorText() explains why.
    if (!session.isOpen()) {
        m_error = QStringLiteral("The internet session is not open");
        return;
    }
    if (!AddressRule::isFetchable(url)) {
        m_error = QStringLiteral("Only http and https addresses can be opened: %1").arg(url);
        return;
    }
    try {
        m_transfer = std::make_unique<Curl::Transfer>();
        CURL* easy = m_transfer->easy();
        check(curl_easy_setopt(easy, CURLOPT_USERAGENT, session.agent().constData()), "CURLOPT_USERAGENT");
        // Straight from the origin server, past every cache on the way.
        m_headers.append("Cache-Control: no-cache");
        m_headers.append("Pragma: no-cache");
        check(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers.get()), "CURLOPT_HTTPHEADER");
        check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L), "CURLOPT_FOLLOWLOCATION");
        check(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, long(kMaxRedirects)), "CURLOPT_MAXREDIRS");
        check(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs),
              "CURLOPT_CONNECTTIMEOUT_MS");
        m_transfer->setIdleTimeout(std::chrono::milliseconds(kIdleTimeoutMs));
        m_transfer->setTotalTimeout(totalTimeout);
        Curl::setStartAddress(easy, url);
        m_transfer->setBodySink([this](const char* data, size_t size) { return receive(data, size); });
        m_transfer->setHeaderSink([this](QByteArrayView line) { onHeader(line); });
        m_transfer->start();
        // Pumping stops as soon as the final response's headers are in, or earlier if the transfer
        // ends.
        m_transfer->pump([this] { return m_headersDone; });
        // Once the headers arrived, the request counts as open even if the transfer failed later;
        // that failure then shows up through read().
        if (!m_headersDone && m_transfer->result() != CURLE_OK) {
            m_error = m_transfer->errorText();
            return;
        }
        m_open = true;
    } catch (const std::exception& e) {
        // Set-up errors and exceptions thrown during pumping, such as a size limit, end up as
        // error text here.
        failWith(e);
    }
}

void InternetRequest::failWith(const std::exception& e)
{
    m_error = QString::fromUtf8(e.what());
    m_tooLong = dynamic_cast<const ResponseTooLong*>(&e) != nullptr;
}

bool InternetRequest::waitForBody()
{
    if (!m_open)
        return false;
    try {
        // The buffer is touched only when every pending byte has been handed out.
        if (pending() == 0) {
            // Everything was read: start the buffer over and let held-back bytes in.
            m_pending.resize(0);
            m_readOffset = 0;
            if (m_held) {
                m_held = false;
                m_transfer->resume();
            }
            // Resuming may already have delivered bytes, and then no pump is needed.
            if (pending() == 0)
                m_transfer->pump([this] { return pending() > 0; });
        }
    } catch (const std::exception& e) {
        failWith(e);
        return false;
    }
    // With nothing pending, a failed result means the transfer broke off. A successful one means
    // the body has ended, and read() then returns true with 0 bytes.
    if (pending() == 0 && m_transfer->result() != CURLE_OK) {
        m_error = m_transfer->errorText();
        return false;
    }
    return true;
}

bool InternetRequest::read(QByteArray& into, qsizetype size, qsizetype& bytesRead)
{
    bytesRead = 0;
    if (!waitForBody())
        return false;
    // For example, asking for 4096 bytes with 100 pending hands over 100 and moves the offset by
    // 100.
    bytesRead = std::min(size, pending());
    into.append(m_pending.constData() + m_readOffset, bytesRead);
    m_readOffset += bytesRead;
    return true;
}

void InternetRequest::reserveForBody(QByteArray& body) const
{
    if (m_open)
        m_transfer->reserveForBody(body);
}

size_t InternetRequest::receive(const char* data, size_t size)
{
    // curl hands over no body of a redirect it follows: these bytes belong to the final response.
    m_headersDone = true;
    // The check comes before the append, so the buffer can pass kHoldBackAt by up to one chunk. A
    // paused chunk is not appended, and curl delivers it again after resume().
    if (pending() >= kHoldBackAt) {
        m_held = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    m_pending.append(data, qsizetype(size));
    return size;
}

void InternetRequest::onHeader(QByteArrayView line)
{
    // Every response, including interim and redirect ones, starts with a status line, which clears
    // the Location flag from any earlier response.
    if (line.startsWith("HTTP/")) {
        m_sawLocation = false;
        return;
    }
    // 9 is the length of "location:". For "Location: /next\r\n" the rest after it trims to
    // "/next", so the flag is set.
    if (line.size() > 9 && line.first(9).compare("location:", Qt::CaseInsensitive) == 0) {
        // curl ignores an empty target, and then does not follow.
        if (!line.sliced(9).trimmed().isEmpty())
            m_sawLocation = true;
        return;
    }
    // Only the blank line that ends a header block goes on to the status check.
    if (line != "\r\n" && line != "\n")
        return;
    // The end of a response's headers: the body follows unless it is an interim answer or a
    // redirect that curl is about to follow (any 3xx with a non-empty target).
    const long status = m_transfer->responseCode();
    const bool redirect = status >= 300 && status < 400 && m_sawLocation;
    // A 100 is interim and a 302 with a target is about to be followed, so neither counts. A 200,
    // or a 304 without a target, ends the headers.
    if (status >= 200 && !redirect)
        m_headersDone = true;
}
