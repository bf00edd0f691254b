#include "UpdateCheck.h"

#include "platform/Quitting.h"
#include "state/SharedState.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

QString UpdateCheck::address(const QString& siteBase, const SoftwareVersion& installed)
{
    // Our version goes out normalised: digits and dots only, nothing to escape.
    return siteBase + QStringLiteral("/apps/harrowfinch/version.php?ver=") + installed.toString();
}

QStringList UpdateCheck::configurationFiles()
{
    QStringList files;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << folder + QStringLiteral("/harrowfinch/harrowfinch.conf");
    return files;
}

bool UpdateCheck::isTurnedOff()
{
    for (const QString& file : configurationFiles()) {
        // Read only: QSettings writes nothing back unless a value is set.
        const QSettings settings(file, QSettings::IniFormat);
        const QVariant check = settings.value(QStringLiteral("Updates/Check"));
        if (check.typeId() == QMetaType::QString
            && check.toString().trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

UpdateCheck::UpdateCheck(QWidget* notice, const std::optional<SoftwareVersion>& installed, QObject* parent)
    : QObject(parent)
    , m_notice(notice)
    , m_installed(installed)
{
    connect(&m_get, &AsyncHttpGet::finished, this,
            [this](bool ok, const QString& text, const QString&, bool unanswered) {
                onReply(ok, text, unanswered);
            });
    connect(&m_retry, &RetrySchedule::retryNow, this, &UpdateCheck::ask);
}

UpdateCheck::~UpdateCheck()
{
    cancel();
}

void UpdateCheck::start(const QString& siteBase)
{
    if (m_started)
        return;
    m_started = true;
    if (!m_installed || isTurnedOff()) {
        QTimer::singleShot(0, this, [this] {
            if (!m_cancelled)
                emit finished();
        });
        return;
    }
    m_address = address(siteBase, *m_installed);
    ask();
}

void UpdateCheck::ask()
{
    // Nobody is left to tell once the program is ending.
    if (m_cancelled || Quitting::requested()) {
        m_retry.stop();
        return;
    }
    m_get.start(m_address, kMaxReply, kWholeRequest);
}

void UpdateCheck::cancel()
{
    m_cancelled = true;
    m_retry.stop();
    m_get.cancel();
}

void UpdateCheck::onReply(bool ok, const QString& text, bool unanswered)
{
    if (!ok && unanswered && !Quitting::requested()) {
        m_retry.failed();
        emit this->unanswered();
        return;
    }
    m_retry.reset();
    const std::optional<SoftwareVersion> offered = ok ? SoftwareVersion::parse(text) : std::nullopt;
    if (offered && m_installed && isNewer(*offered, *m_installed)) {
        MainFrm::SOFTCHECKEDVERSION = offered->toString();
        // The notice's own show handler runs now: its message request, its height. A window
        // shown for the first time comes up above the others.
        if (m_notice)
            m_notice->show();
    }
    emit finished();
}
