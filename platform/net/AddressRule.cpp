#include "AddressRule.h"

#include <QStringList>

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
    QStringList kept;
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& field : query.split(u'&', Qt::SkipEmptyParts)) {
        if (isSafeMailField(field))
            kept.append(field);
    }
    QUrl safe;
    safe.setScheme(QStringLiteral("mailto"));
    safe.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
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
