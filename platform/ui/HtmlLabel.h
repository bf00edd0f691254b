#pragma once

#include <QLabel>
#include <QStringList>
#include <QUrl>

// Rich text held as lines. The lines are shown joined by single spaces, so a line break in the
// text reads as a space and only mark-up such as <br> starts a new line. A left click on a link
// hands it to the desktop as the address rule allows (AddressRule: http, https, mailto in its
// safe form); the text may come from a server, so no other kind of address is ever opened, and
// nothing the mark-up names is loaded, and the mark-up is cut to what shows in bounded time
// (see InertHtml).
class HtmlLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QStringList HTMLText READ HTMLText WRITE setHTMLText)

public:
    explicit HtmlLabel(QWidget* parent = nullptr);

    QStringList HTMLText() const { return m_lines; }
    void setHTMLText(const QStringList& lines);

    // Text split at CR LF, CR or LF; a line break at the very end starts no further line.
    static QStringList splitLines(const QString& text);
    // What the label shows for the lines.
    static QString joinLines(const QStringList& lines);
    // What a pressed link hands to the desktop: the link must contain "://" or "mailto:", and
    // then goes as the address rule says (AddressRule::forDesktop). Empty when nothing opens.
    static QUrl linkTarget(const QString& link);
    // Whether a pressed link opens anything (linkTarget is not empty).
    static bool opensLink(const QString& link);

private:
    void openLink(const QString& link);

    QStringList m_lines;
};
