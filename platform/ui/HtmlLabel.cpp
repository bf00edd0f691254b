/*
 * Sets up a rich-text label that shows its lines joined by spaces after InertHtml rebuilds them. A
 * click opens a link only through linkTarget, so opensLink answers exactly what a click would do.
 * QLabel's own external opening is off so that every link comes through openLink.
 */
#include "HtmlLabel.h"

#include "Accessibility.h"
#include "InertHtml.h"
#include "platform/net/AddressRule.h"

#include <QDesktopServices>
#include <QUrl>

HtmlLabel::HtmlLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QLabel::linkActivated, this, &HtmlLabel::openLink);
    Accessibility::install();
}

void HtmlLabel::setHTMLText(const QStringList& lines)
{
    m_lines = lines;
    setText(InertHtml::fromHtml(joinLines(lines)));
}

void HtmlLabel::openLink(const QString& link)
{
    const QUrl target = linkTarget(link);
    if (!target.isEmpty())
        QDesktopServices::openUrl(target);
}

QStringList HtmlLabel::splitLines(const QString& text)
{
    QStringList lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each break ends one line. For example, "a\r\nb\n" gives "a" and "b", and "a\n\nb" gives
        // "a", "" and "b".
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(begin, i - begin));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        begin = i + 1;
    }
    if (begin < text.size())
        lines.append(text.mid(begin));
    return lines;
}

QString HtmlLabel::joinLines(const QStringList& lines)
{
    return lines.join(u' ');
}

QUrl HtmlLabel::linkTarget(const QString& link)
{
    if (!link.contains(QLatin1String("://")) && !link.contains(QLatin1String("mailto:")))
        return {};
    return AddressRule::forDesktop(QUrl(link, QUrl::TolerantMode));
}

bool HtmlLabel::opensLink(const QString& link)
{
    return !linkTarget(link).isEmpty();
}

