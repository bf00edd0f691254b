/*
 * Downloads an http or https address into a QSaveFile on the calling thread, with curl following
 * redirects and failing on HTTP errors. Body bytes go straight into the file, and curl's progress
 * is passed to the callback, whose cancel flag aborts the transfer. After the transfer,
 * cancellation, the curl result and the status are checked in that order. A final Finished report
 * follows, and then the commit runs while events are processed. Any throw before the commit leaves
 * the save file uncommitted, so the target keeps what it had.
 */
#include "UrlDownload.h"

#include "AddressRule.h"
#include "CurlTransfer.h"
#include "InternetSession.h"
#include "platform/BesideEvents.h"
#include "platform/HarrowfinchError.h"
#include "platform/files/SaveFile.h"

#include <algorithm>

using Curl::check;

namespace {

quint32 clamped(quint64 value)
{
    // Values above the largest quint32 are reported as that largest value.
    return quint32(std::min<quint64>(value, 0xFFFFFFFFu));
}

HarrowfinchError cancelled(const QString& url)
{
    return HarrowfinchError(QStringLiteral("The download of %1 was cancelled").arg(url));
}

} // namespace

UrlDownload::UrlDownload(const QString& url, const QString& fileName, ProgressCallback onProgress)
    : m_url(url)
    , m_fileName(fileName)
    , m_onProgress(std::move(onProgress))
    , m_connectTimeout(InternetRequest::kConnectTimeoutMs)
    , m_idleTimeout(InternetRequest::kIdleTimeoutMs)
{ }

void UrlDownload::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds idle)
{
    m_connectTimeout = connect;
    m_idleTimeout = idle;
}

QString UrlDownload::statusText(Status status)
{
    switch (status) {
    case Status::Connecting:
        return QStringLiteral("Connecting");
    case Status::Downloading:
        return QStringLiteral("Downloading");
    case Status::Finished:
        // Finished falls through to the return after the switch, which also covers any value
        // outside the enum.
        break;
    }
    return QStringLiteral("Finished");
}

bool UrlDownload::report(quint64 progress, quint64 progressMax, Status status)
{
    // With no callback, nothing ever cancels.
    bool cancel = false;
    if (m_onProgress)
        m_onProgress(this, clamped(progress), clamped(progressMax), status, statusText(status), cancel);
    return cancel;
}

void UrlDownload::execute()
{
    if (!AddressRule::isFetchable(m_url))
        throw HarrowfinchError(
            QStringLiteral("Only http and https addresses can be downloaded: %1").arg(m_url));
    if (report(0, 0, Status::Connecting))
        throw cancelled(m_url);

    // The file is opened before any network traffic, so a target that cannot be written fails
    // first.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw HarrowfinchError(QStringLiteral("Cannot write %1: %2").arg(m_fileName, file.errorString()));

    Curl::Transfer transfer;
    CURL* easy = transfer.easy();
    Curl::setStartAddress(easy, m_url);
    check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L), "CURLOPT_FOLLOWLOCATION");
    check(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L), "CURLOPT_MAXREDIRS");
    // With this option curl ends the transfer with an error on a status of 400 or above, so such a
    // body is never written.
    check(curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L), "CURLOPT_FAILONERROR");
    check(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeout.count())),
          "CURLOPT_CONNECTTIMEOUT_MS");
    transfer.setIdleTimeout(m_idleTimeout);
    bool cancelledByCallback = false;
    transfer.setBodySink([&file](const char* data, size_t size) {
        // Returning 0 for a short write makes curl abort, and the failure comes back through
        // result().
        return file.write(data, qint64(size)) == qint64(size) ? size : size_t(0);
    });
    transfer.setProgressSink([this, &cancelledByCallback](curl_off_t received, curl_off_t total) {
        // Negative counts are raised to zero before the unsigned cast, so they cannot wrap into
        // huge numbers.
        cancelledByCallback = report(quint64(std::max<curl_off_t>(received, 0)),
                                     quint64(std::max<curl_off_t>(total, 0)), Status::Downloading);
        return cancelledByCallback;
    });
    transfer.start();
    transfer.pump();
    // Cancellation is checked before the result, because an aborted transfer also ends with a
    // non-OK result.
    if (cancelledByCallback)
        throw cancelled(m_url);
    if (transfer.result() != CURLE_OK)
        throw HarrowfinchError(QStringLiteral("Download of %1 failed: %2").arg(m_url, transfer.errorText()));

    const long status = transfer.responseCode();
    // This catches statuses below 400 that are not 2xx and that curl did not treat as errors.
    if (status < 200 || status > 299)
        throw HarrowfinchError(
            QStringLiteral("Download of %1 failed: HTTP status %2").arg(m_url).arg(status));

    curl_off_t size = 0;
    check(curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &size), "CURLINFO_SIZE_DOWNLOAD_T");
    // Finished reports the downloaded size as both progress and maximum. A cancel here still
    // throws before the commit.
    if (report(quint64(size), quint64(size), Status::Finished))
        throw cancelled(m_url);
    // The commit writes the whole file to the disk before it replaces the target: many frames
    // for a large file. Nothing touches the file meanwhile.
    if (!BesideEvents::run([&file] { return commitSaveFile(file); }))
        throw HarrowfinchError(QStringLiteral("Cannot write %1: %2").arg(m_fileName, file.errorString()));
}
