#include "UpdateCheck.h"

#include "SharedState.h"
#include "platform/Quitting.h"
#include "platform/Trim.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

std::optional<SoftwareVersion> SoftwareVersion::parse(QStringView text)
{
    text = Trim::spacesTabsAndLineBreaks(text);

    SoftwareVersion version;
    qsizetype pos = 0;
    for (std::size_t i = 0; i < version.parts.size(); ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != u'.')
                return std::nullopt;
            ++pos;
        }
        const qsizetype first = pos;
        quint32 value = 0;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            value = value * 10 + (text[pos].unicode() - u'0');
            if (value > 0xFFFF)
                return std::nullopt;
            ++pos;
        }
        if (pos == first)
            return std::nullopt;
        version.parts[i] = quint16(value);
    }
    if (pos != text.size())
        return std::nullopt;
    return version;
}

QString SoftwareVersion::toString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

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

UpdateCheck::UpdateCheck(QWidget* notice, QObject* parent)
    : QObject(parent)
    , m_notice(notice)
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
    m_installed = SoftwareVersion::parse(MainFrm::SOFTVERSION);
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
    if (offered && m_installed && *offered > *m_installed) {
        MainFrm::SOFTCHECKEDVERSION = offered->toString();
        // The notice's own show handler runs now: its message request, its height. A window
        // shown for the first time comes up above the others.
        if (m_notice)
            m_notice->show();
    }
    emit finished();
}
