#pragma once

#include <QLabel>
#include <QStringList>

// Rich text held as lines. The lines are shown joined by single spaces, so a line break in the
// text reads as a space and only mark-up such as <br> starts a new line. A left click on a link
// hands it to the desktop when it is an http, https or mailto address; the text may come from
// a server, so no other kind of address is ever opened, and nothing the mark-up names is loaded
// (see InertHtml).
class THTMLabel : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QStringList HTMLText READ HTMLText WRITE setHTMLText)

public:
    explicit THTMLabel(QWidget* parent = nullptr);

    QStringList HTMLText() const { return m_lines; }
    void setHTMLText(const QStringList& lines);

private:
    void openLink(const QString& link);

    QStringList m_lines;
};

namespace HtmlLabel {

// Text split at CR LF, CR or LF; a line break at the very end starts no further line.
QStringList splitLines(const QString& text);
// What the label shows for the lines.
QString joinLines(const QStringList& lines);
// Whether a pressed link is handed to the desktop: it must contain "://" or "mailto:" and be
// a valid http, https or mailto address.
bool opensLink(const QString& link);

} // namespace HtmlLabel
