#include "HtmlLabel.h"

#include "Accessibility.h"
#include "InertHtml.h"
#include "platform/net/AddressRule.h"

#include <QDesktopServices>
#include <QUrl>

THTMLabel::THTMLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QLabel::linkActivated, this, &THTMLabel::openLink);
    Accessibility::install();
}

void THTMLabel::setHTMLText(const QStringList& lines)
{
    m_lines = lines;
    setText(InertHtml::fromHtml(HtmlLabel::joinLines(lines)));
}

void THTMLabel::openLink(const QString& link)
{
    const QUrl target = HtmlLabel::linkTarget(link);
    if (!target.isEmpty())
        QDesktopServices::openUrl(target);
}

namespace HtmlLabel {

QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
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

QString joinLines(const QStringList& lines)
{
    return lines.join(u' ');
}

QUrl linkTarget(const QString& link)
{
    if (!link.contains(QLatin1String("://")) && !link.contains(QLatin1String("mailto:")))
        return {};
    return AddressRule::forDesktop(QUrl(link, QUrl::TolerantMode));
}

bool opensLink(const QString& link)
{
    return !linkTarget(link).isEmpty();
}

} // namespace HtmlLabel
