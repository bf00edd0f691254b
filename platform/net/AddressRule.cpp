#include "AddressRule.h"

#include "platform/Trim.h"

#include <QStringDecoder>
#include <QStringList>
#include <cstring>
#include <optional>

namespace AddressRule {

namespace {

bool isHttps(const QUrl& url)
{
    // QUrl keeps schemes in lower case.
    return url.scheme() == QLatin1String("https");
}

// The field's name decoded to bytes, compared in ASCII: no other letter folds into these names.
bool isSafeMailField(const QString& field)
{
    const QByteArray name = QByteArray::fromPercentEncoding(field.section(u'=', 0, 0).toUtf8());
    return name.compare("subject", Qt::CaseInsensitive) == 0
        || name.compare("body", Qt::CaseInsensitive) == 0;
}

bool isControl(char32_t c)
{
    return QChar::category(c) == QChar::Other_Control;
}

// The text a percent-encoded part stands for; nothing when its bytes are not UTF-8.
std::optional<QString> decoded(QStringView encoded)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(encoded.toUtf8());
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

bool isAtext(char32_t c)
{
    if (c >= 0x80)
        return !isControl(c) && !QChar::isSpace(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::strchr("!#$%&'*+-/=?^_`{|}~", int(c)) != nullptr;
}

bool allOf(QStringView text, bool (*accepts)(char32_t))
{
    for (const char32_t c : text.toUcs4()) {
        if (!accepts(c))
            return false;
    }
    return true;
}

// RFC 5322's dot-atom: atoms joined by single dots.
bool isDotAtom(QStringView text, bool (*accepts)(char32_t))
{
    if (text.isEmpty())
        return false;
    for (const QStringView atom : text.split(u'.')) {
        if (atom.isEmpty() || !allOf(atom, accepts))
            return false;
    }
    return true;
}

bool isQuotedString(QStringView text)
{
    if (text.size() < 2 || text.front() != u'"' || text.back() != u'"')
        return false;
    const QStringView inner = text.sliced(1, text.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'\\') {
            if (++i == inner.size())
                return false;
        } else if (inner[i] == u'"') {
            return false;
        }
    }
    return true;
}

bool isDomainCharacter(char32_t c)
{
    if (c >= 0x80)
        return QChar::isLetterOrNumber(c) || QChar::isMark(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool isDomainLiteralCharacter(char32_t c)
{
    return c >= 33 && c <= 126 && c != '[' && c != ']' && c != '\\';
}

// local@domain: the local part a dot-atom or a quoted string, the domain a host name or an
// address in brackets. Control characters are refused wherever they stand.
bool isMailbox(QStringView address)
{
    if (!allOf(address, [](char32_t c) { return !isControl(c); }))
        return false;
    const qsizetype at = address.lastIndexOf(u'@');
    if (at <= 0)
        return false;
    const QStringView local = address.first(at);
    const QStringView domain = address.sliced(at + 1);
    if (!isDotAtom(local, isAtext) && !isQuotedString(local))
        return false;
    if (domain.size() >= 2 && domain.front() == u'[' && domain.back() == u']')
        return allOf(domain.sliced(1, domain.size() - 2), isDomainLiteralCharacter);
    return isDotAtom(domain, isDomainCharacter);
}

// Everything but letters, digits, "-._~" and RFC 6068's "some-delims" percent-encoded: no
// recipient can hold a separator (',', '@', '?', '&', '#', '/') or a '%' that a mail client
// would read as one.
QString encodedPart(const QString& text, const QByteArray& kept = "!$'()*+;:")
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, kept));
}

// A field's value as it is handed over: control characters dropped, except that a body keeps
// its line breaks (each one CR LF, as RFC 6068 asks) and tabs.
QString safeFieldValue(const QString& value, bool body)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (body && (c == u'\r' || c == u'\n')) {
            if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n')
                ++i;
            text += QLatin1String("\r\n");
        } else if ((body && c == u'\t') || !isControl(c.unicode())) {
            text += c;
        }
    }
    // '/' and '?' stay as the query allows them.
    return encodedPart(text, "!$'()*+,;:@/?");
}

} // namespace

bool isFetchable(const QUrl& url)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || isHttps(url));
}

bool isFetchable(const QString& url)
{
    return isFetchable(QUrl(url));
}

const char* redirectSchemes(const QString& startUrl)
{
    return isHttps(QUrl(startUrl)) ? "https" : kFetchSchemes;
}

bool followsRedirect(const QString& startUrl, const QString& target)
{
    const QUrl to(target);
    return isFetchable(to) && (!isHttps(QUrl(startUrl)) || isHttps(to));
}

QUrl safeMailto(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("mailto"))
        return {};
    if (!url.authority().isEmpty() || url.path().startsWith(QLatin1String("//")))
        return {};
    QStringList recipients;
    const QString to = url.path(QUrl::FullyEncoded);
    if (!to.isEmpty()) {
        for (const QStringView recipient : QStringView(to).split(u',')) {
            const std::optional<QString> address = decoded(recipient);
            const QStringView trimmed = address ? Trim::ends(QStringView(*address), [](QChar c) { return c == u' '; })
                                                : QStringView();
            if (!address || !isMailbox(trimmed))
                return {};
            const qsizetype at = trimmed.lastIndexOf(u'@');
            recipients.append(encodedPart(trimmed.first(at).toString()) + u'@'
                              + encodedPart(trimmed.sliced(at + 1).toString()));
        }
    }
    QStringList kept;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& field : query.split(u'&', Qt::SkipEmptyParts)) {
        if (!isSafeMailField(field))
            continue;
        const qsizetype equals = field.indexOf(u'=');
        if (equals < 0) {
            kept.append(field);
            continue;
        }
        const QString name = field.left(equals);
        const bool body = QByteArray::fromPercentEncoding(name.toUtf8()).compare("body", Qt::CaseInsensitive) == 0;
        const QString value = QString::fromUtf8(QByteArray::fromPercentEncoding(field.mid(equals + 1).toUtf8()));
        kept.append(name + u'=' + safeFieldValue(value, body));
    }
    QUrl safe;
    safe.setScheme(QStringLiteral("mailto"));
    safe.setPath(recipients.join(u','), QUrl::StrictMode);
    if (!kept.isEmpty())
        safe.setQuery(kept.join(u'&'), QUrl::StrictMode);
    return safe.isValid() ? safe : QUrl();
}

QUrl forDesktop(const QUrl& url)
{
    if (isFetchable(url))
        return url;
    return safeMailto(url);
}

} // namespace AddressRule
