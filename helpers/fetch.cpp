#include "header.h"
#include "platform/BesideEvents.h"
#include "platform/ErrorBox.h"
#include "platform/MessagePresenter.h"
#include "platform/Quitting.h"
#include "platform/net/CharsetDecoding.h"
#include "platform/net/HttpClient.h"
#include "platform/net/InternetSession.h"
#include "platform/net/UrlDownload.h"
#include "state/SharedState.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <optional>

TEventHandlers* EvHandler = nullptr;

namespace {

// Reads take what the transfer holds, up to this much, straight into the received bytes: large
// reads keep the events run around each of them from costing more than the transfer.
constexpr qsizetype kReadSize = 256 * 1024;

// EvHandler is never filled and the handler keeps no state: calls go to this instance then.
TEventHandlers& eventHandlers()
{
    static TEventHandlers handlers;
    return EvHandler ? *EvHandler : handlers;
}

UrlDownload::ProgressCallback progressHandler()
{
    return [](UrlDownload* sender, quint32 progress, quint32 progressMax, UrlDownload::Status status,
              const QString& statusText, bool& cancel) {
        eventHandlers().DownloadURLOnProgress(sender, progress, progressMax, int(status), statusText, cancel);
    };
}

// A read bounded in bytes is bounded in time too; an unbounded one has its silence limit only.
std::chrono::milliseconds timeLimit(qsizetype maxBytes, std::chrono::milliseconds limit)
{
    return maxBytes >= 0 ? limit : std::chrono::milliseconds(0);
}

// Between slices of long work: the windows stay alive, and the work stops once the program is
// ending.
bool eventsUnlessQuitting()
{
    QCoreApplication::processEvents();
    return !Quitting::requested();
}

// The downloaded file as LoadFile reads it (one character per byte), read and turned into text
// in slices with events between them; nothing once the program is ending.
std::optional<QString> loadDownloaded(const QString& FileName)
{
    constexpr qint64 kSlice = 1024 * 1024;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw HarrowfinchError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    QString text;
    text.reserve(qsizetype(std::min<qint64>(file.size(), 256 * 1024 * 1024)));
    QByteArray slice(kSlice, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(slice.data(), kSlice);
        if (read < 0)
            throw HarrowfinchError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
        if (read == 0)
            return text;
        text.append(QLatin1StringView(slice.constData(), qsizetype(read)));
        if (!eventsUnlessQuitting())
            return std::nullopt;
    }
}

bool runDownload(const QString& URL, const QString& target)
{
    try {
        UrlDownload(URL, target, progressHandler()).execute();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void MyGetContents(const QString& URL, QString& Result, qsizetype MaxBytes)
{
    QString text;
    try {
        text = httpGetText(URL, MaxBytes, timeLimit(MaxBytes, FetchLimits::kFirstRead));
    } catch (const ResponseTooLong&) {
        // The server answered, with more than asked for: asking again would not change that.
        text.clear();
    } catch (...) {
        text.clear();
        // Cut short because the program is ending: no second try.
        if (!Quitting::requested()) {
            try {
                MyDownload(QStringLiteral("NORMAL"), URL, text, MaxBytes);
            } catch (...) {
                text.clear();
            }
        }
    }
    Result = text;
}

void MyDownload(const QString& Mode, const QString& URL, QString& Result, qsizetype MaxBytes)
{
    bool success;
    if (Mode == QLatin1String("FSTOREFILE"))
        success = Download_HTML_File(URL, Result);
    else if (Mode == QLatin1String("FSTOREHTML"))
        success = Download_HTML(URL, Result);
    else
        success = DownloadSource(URL, Result, MaxBytes);
    // A download cut short because the program is ending did not fail: nobody is left to tell,
    // and abort keeps its meaning.
    if (!success && !Quitting::requested()) {
        MessagePresenter::show(
            MessagePresenter::Icon::Warning, QStringLiteral("Warning"),
            MainFrm::abort == 1
                ? QStringLiteral("The process has been aborted.")
                : QStringLiteral("There was an error connecting to the internet. Please check "
                                 "your connection and try again."));
        MainFrm::abort = 1;
    }
}

bool DownloadSource(const QString& URL, QString& Content, qsizetype MaxBytes)
{
    bool success = false;
    Content.clear();
    const InternetSession session(QStringLiteral("VevaDez") + MainFrm::tuid);
    if (!session.isOpen())
        return success;
    InternetRequest request(session, URL, timeLimit(MaxBytes, FetchLimits::kFallback));
    // A head over the header rule is a reply too long, as a body over MaxBytes.
    if (!request.isOpen())
        return MaxBytes >= 0 && request.tooLong();

    // Bytes first, text once at the end: a character split between two reads stays whole.
    QByteArray received;
    // A limited body is small: the announced length is not trusted then.
    if (MaxBytes < 0)
        request.reserveForBody(received);
    qsizetype bytesRead = 0;
    bool readFailed = false;
    for (;;) {
        if (MainFrm::abort > 0)
            break;
        QCoreApplication::processEvents();
        if (Quitting::requested())
            return success;
        const qsizetype before = received.size();
        readFailed = !request.read(received, kReadSize, bytesRead);
        QCoreApplication::processEvents();
        // A stop requested while the read waited or events ran drops what that read brought.
        if (MainFrm::abort > 0) {
            received.truncate(before);
            break;
        }
        if (readFailed && MaxBytes >= 0 && request.tooLong())
            return true;
        if (readFailed || bytesRead == 0)
            break;
        if (MaxBytes >= 0 && received.size() > MaxBytes)
            return true; // too long: no text, and nothing more is read
    }
    // A transfer broken off midway is a failed download, not a shorter page.
    if (!readFailed) {
        std::optional<QString> text = CharsetDecoding::decodeLocalInSlices(received, eventsUnlessQuitting);
        if (!text)
            return success;
        Content = *std::move(text);
        success = true;
    }
    return success;
}

bool Download_HTML(const QString& URL, QString& Content)
{
    const QString target = MainFrm::CurDir + MainFrm::ufname;
    const bool success = runDownload(URL, target);
    // A folder (ufname empty) is not a downloaded file: it is neither read nor removed.
    if (QFileInfo(target).isFile()) {
        // Removed also when reading it fails or the program ends meanwhile.
        // Removing a large file takes many frames.
        const auto removed
            = qScopeGuard([&target] { BesideEvents::run([&target] { return QFile::remove(target); }); });
        std::optional<QString> text = loadDownloaded(target);
        if (!text) {
            Content.clear();
            return false;
        }
        Content = *std::move(text);
    } else {
        Content.clear();
    }
    return success;
}

bool Download_HTML_File(const QString& URL, QString& FileName)
{
    FileName = MainFrm::CurDir + MainFrm::ufname;
    return runDownload(URL, FileName);
}

void TEventHandlers::DownloadURLOnProgress(QObject*, quint32, quint32, int, const QString&, bool& Cancel)
{
    if (MainFrm::abort == 1)
        Cancel = true;
    QCoreApplication::processEvents();
    if (Quitting::requested())
        Cancel = true;
}

QString LoadFile(const QString& FileName)
{
    // No mandatory locks here: readers and writers of other processes are not held off.
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw HarrowfinchError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw HarrowfinchError(
            QStringLiteral("Cannot read file \"%1\". %2").arg(FileName, file.errorString()));
    return QString::fromLatin1(bytes);
}
