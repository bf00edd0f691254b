// The HTML label's line handling and link filter on arbitrary text (UTF-8 input).
//
// Checked beyond not crashing: the lines are the text split at CR, LF and CR LF, a break at the
// very end starting no further line; the shown text joins them with single spaces and holds no
// line break; a link that passes the filter reaches the desktop as a valid http, https or
// mailto address, fully encoded, without blanks or control characters; a mailto address keeps
// no fragment and no field but "subject" and "body".

#include "LineOracle.h"
#include "platform/ui/HtmlLabel.h"

#include <QUrl>
#include <cstdint>
#include <cstdlib>

namespace {

bool onlySafeMailFields(const QUrl& url)
{
    if (url.hasFragment())
        return false;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& field : query.split(u'&', Qt::SkipEmptyParts)) {
        const QByteArray name = QByteArray::fromPercentEncoding(field.section(u'=', 0, 0).toUtf8()).toLower();
        if (name != "subject" && name != "body")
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
    if (url.scheme() == QLatin1String("mailto") && !onlySafeMailFields(url))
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
