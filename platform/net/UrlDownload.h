#pragma once

// The URL download action: fetches an http/https address into a file and reports progress to
// a callback that may cancel. The file appears only when the download succeeded (it is
// written beside the target and renamed at the end); a failure leaves any earlier file alone.

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>

class UrlDownload : public QObject
{
    Q_OBJECT

public:
    enum class Status
    {
        Connecting = 1, // before the request goes out: no data yet
        Downloading = 2, // every progress notification of the transfer
        Finished = 3 // all data is in, the file is not yet in place
    };

    // Progress and ProgressMax are byte counts (ProgressMax 0 while the size is unknown),
    // clamped to 32 bits. Setting cancel stops the download; execute() then fails.
    using ProgressCallback = std::function<void(UrlDownload* sender, quint32 progress, quint32 progressMax,
                                                Status status, const QString& statusText, bool& cancel)>;

    UrlDownload(const QString& url, const QString& fileName, ProgressCallback onProgress);

    const QString& url() const { return m_url; }
    const QString& fileName() const { return m_fileName; }

    // The limits of the fallback read (InternetRequest) unless set otherwise: time to connect,
    // and silence once connected. A download that exceeds one fails.
    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds idle);

    // Runs the download on the calling thread, processing pending events meanwhile. Throws
    // HarrowfinchError when it fails: an address or redirect the address rule refuses
    // (AddressRule), no connection, a status outside
    // 200-299, a write error, or a cancel from the callback.
    void execute();

    static QString statusText(Status status);

private:
    bool report(quint64 progress, quint64 progressMax, Status status);

    QString m_url;
    QString m_fileName;
    ProgressCallback m_onProgress;
    std::chrono::milliseconds m_connectTimeout;
    std::chrono::milliseconds m_idleTimeout;
};
