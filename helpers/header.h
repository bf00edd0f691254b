#pragma once

// The helper unit: version, shell and message helpers; remote content fetch; browser
// document helpers. Routines report success, where at all, as a bool; errors travel as
// exceptions (HarrowfinchError) unless a routine says it stops them.

#include <QString>
#include <QtGlobal>
#include <chrono>

class QObject;
class QWebEngineView;

// Version, shell and message helpers ------------------------------------------------------

// The file version of FileName (empty: the running program) formatted by Fmt, e.g.
// "%d.%d.%d.%d"; empty text when the file has no readable version.
QString GetSoftwareVersion(const QString& FileName, const QString& Fmt);
// Hands the address to the desktop's default handler; reports nothing.
void ShowWebpage(const QString& URL);
// Modal box titled "Information" with one OK button.
void ShowInfoMessage(const QString& Msg);

// Remote content fetch ---------------------------------------------------------------------

// A read with MaxBytes (not negative) is bounded in time too: a reply still arriving this long
// after the first read, or the fallback read, began has failed, however steadily it trickles.
namespace FetchLimits {
inline constexpr std::chrono::milliseconds kFirstRead {15000};
inline constexpr std::chrono::milliseconds kFallback {60000};
} // namespace FetchLimits

// Never raises: an HTTP failure falls back to MyDownload("NORMAL", ...); Result always ends
// up with the page text or empty text. With MaxBytes (not negative) a body longer than that
// gives empty text, without the fallback and without a box: reading stops past the limit; so
// does a head over the header rule (Curl::Transfer::kMaxHeaderLines). A reply too slow for
// FetchLimits is a failure like no answer: the fallback follows, and its failure shows the
// warning box.
void MyGetContents(const QString& URL, QString& Result, qsizetype MaxBytes = -1);
// Mode "FSTOREFILE", "FSTOREHTML" or anything else (read into text), compared exactly. A
// failed download shows a warning box and sets MainFrm::abort to 1. MaxBytes applies to the
// read into text, as DownloadSource says.
void MyDownload(const QString& Mode, const QString& URL, QString& Result, qsizetype MaxBytes = -1);
// With MaxBytes (not negative) reading stops once the body is longer, or the head breaks the
// header rule: success, empty text; and a reply still arriving after FetchLimits::kFallback
// fails.
bool DownloadSource(const QString& URL, QString& Content, qsizetype MaxBytes = -1);
bool Download_HTML(const QString& URL, QString& Content);
bool Download_HTML_File(const QString& URL, QString& FileName);

class TEventHandlers
{
public:
    // Progress callback of the URL download action; sets Cancel once MainFrm::abort is 1.
    void DownloadURLOnProgress(QObject* Sender, quint32 Progress, quint32 ProgressMax, int StatusCode,
                               const QString& StatusText, bool& Cancel);
};
extern TEventHandlers* EvHandler;

// One character per byte of the file; raises when the file cannot be opened or read.
QString LoadFile(const QString& FileName);

// Browser document helpers -----------------------------------------------------------------

// Shows HTML in the browser at "about:blank", without a server.
void WebLoadHTML(QWebEngineView* Browser, const QString& HTML);
// Removes (On false) or restores (On true) the border style of the page's body.
void WB_Set3DBorderStyle(QObject* Sender, bool On);
