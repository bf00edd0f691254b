#pragma once

// The start-up update check: asks the maker's site which version is current and, when that is
// newer than the installed one, fills MainFrm::SOFTCHECKEDVERSION and shows the version notice. It is not a
// user action: any failure means "no update known" and is dropped without a word. A request
// that got no answer at all (no network yet) is made again on the RetrySchedule until one gets
// an answer; the program's end stops that. Users and administrators turn the check off in
// harrowfinch.conf (see isTurnedOff).

#include "platform/files/SoftwareVersion.h"
#include "platform/net/AsyncHttpGet.h"
#include "platform/net/RetrySchedule.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <optional>

class UpdateCheck : public QObject
{
    Q_OBJECT

public:
    // The site's reply is a version text; anything longer is not one.
    static constexpr qsizetype kMaxReply = 1024;
    // The whole request, connection included: 1 KiB takes well under a second on any link that
    // works. A reply still arriving then (a server trickling bytes) counts as no answer and is
    // asked again on the retry schedule.
    static constexpr std::chrono::milliseconds kWholeRequest {10000};

    // The address asked: the version page of the site, with our own version as `ver`.
    static QString address(const QString& siteBase, const SoftwareVersion& installed);

    // The files that can turn the check off, in the order they are read: harrowfinch.conf in
    // the folder "harrowfinch" of the user's configuration folder ($XDG_CONFIG_HOME, by default
    // ~/.config), then of each system configuration folder ($XDG_CONFIG_DIRS, by default
    // /etc/xdg).
    static QStringList configurationFiles();
    // True when any of those files says Check=false (letter case aside) in its [Updates]
    // section. A missing, unreadable or malformed file leaves the check on; nothing is
    // written or created.
    static bool isTurnedOff();

    // `notice` is shown, without being waited for, when a version newer than `installed`
    // exists. Without a version of our own (a build without the version note) there is
    // nothing to compare: nothing is asked.
    UpdateCheck(QWidget* notice, const std::optional<SoftwareVersion>& installed, QObject* parent = nullptr);
    ~UpdateCheck() override;

    // Asks siteBase for the current version; returns at once. Without a version of our own,
    // or when the check is turned off (isTurnedOff), nothing is asked. Once per object.
    void start(const QString& siteBase);
    // Stops a check under way or waiting to ask again; nothing is shown afterwards.
    void cancel();
    bool isRunning() const { return m_get.isRunning(); }
    // A request got no answer and the next one waits for its time.
    bool isWaitingToRetry() const { return m_retry.isWaiting(); }

signals:
    // The check has ended on its own, after the notice was shown if it was. Not after cancel().
    void finished();
    // A request got no answer at all; another follows on the retry schedule.
    void unanswered();

private:
    void ask();
    void onReply(bool ok, const QString& text, bool unanswered);

    QPointer<QWidget> m_notice;
    AsyncHttpGet m_get;
    RetrySchedule m_retry;
    QString m_address;
    std::optional<SoftwareVersion> m_installed;
    bool m_started = false;
    bool m_cancelled = false;
};
