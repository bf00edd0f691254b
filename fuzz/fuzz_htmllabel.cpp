// The HTML label's line handling and link filter on arbitrary text (UTF-8 input).
//
// Checked beyond not crashing: the lines are the text split at CR, LF and CR LF, a break at the
// very end starting no further line; the shown text joins them with single spaces and holds no
// line break; a link that passes the filter reaches the desktop as a valid http, https or
// mailto address, fully encoded, without blanks or control characters; a mailto address keeps
// no fragment and no field but "subject" and "body", a subject no control character once
// decoded, a body none but tab and CR LF; each of its recipients is local@domain once decoded,
// without a control character, its separators encoded.

#include "LineOracle.h"
#include "platform/ui/HtmlLabel.h"

#include <QRegularExpression>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

namespace {

bool hasControl(const QString& text, const QString& allowed = QString())
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && !allowed.contains(c))
            return true;
    }
    return false;
}

bool onlySafeMailFields(const QUrl& url)
{
    if (url.hasFragment())
        return false;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& field : query.split(u'&', Qt::SkipEmptyParts)) {
        const QByteArray name = QByteArray::fromPercentEncoding(field.section(u'=', 0, 0).toUtf8()).toLower();
        if (name != "subject" && name != "body")
            return false;
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(field.section(u'=', 1).toUtf8()));
        if (hasControl(value, name == "body" ? QStringLiteral("\t\r\n") : QString()))
            return false;
        // A body's line breaks are CR LF.
        if (value.count(u'\r') != value.count(QLatin1String("\r\n")) || value.count(u'\n') != value.count(u'\r'))
            return false;
    }
    return true;
}

// Every recipient, between literal commas, is one local@domain once decoded, without a control
// character, and its encoded form holds no separator a mail client could split it at.
bool onlySafeRecipients(const QUrl& url)
{
    const QString to = url.path(QUrl::FullyEncoded);
    if (to.isEmpty())
        return true;
    for (const QString& recipient : to.split(u',')) {
        for (const QChar c : QStringLiteral("?&#/%=")) {
            if (QString(recipient).remove(QRegularExpression(QStringLiteral("%[0-9A-F]{2}"))).contains(c))
                return false;
        }
        const QString address = QString::fromUtf8(QByteArray::fromPercentEncoding(recipient.toUtf8()));
        const qsizetype at = address.lastIndexOf(u'@');
        if (hasControl(address) || at <= 0 || at == address.size() - 1)
            return false;
    }
    return true;
}

bool handedOverSafely(const QUrl& url)
{
    const QString encoded = url.toString(QUrl::FullyEncoded);
    const bool webOrMail = encoded.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
        || encoded.startsWith(QLatin1String("https:"), Qt::CaseInsensitive)
        || encoded.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
    for (const QChar c : encoded) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    if (url.scheme() == QLatin1String("mailto") && (!onlySafeMailFields(url) || !onlySafeRecipients(url)))
        return false;
    return url.isValid() && webOrMail;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const QStringList lines = HtmlLabel::splitLines(text);
    if (lines != linesByRules(text))
        std::abort();
    const QString shown = HtmlLabel::joinLines(lines);
    if (shown.contains(u'\r') || shown.contains(u'\n') || shown != lines.join(u' '))
        std::abort();
    const QUrl target = HtmlLabel::linkTarget(text);
    if (HtmlLabel::opensLink(text) != !target.isEmpty() || (!target.isEmpty() && !handedOverSafely(target)))
        std::abort();
    return 0;
}
