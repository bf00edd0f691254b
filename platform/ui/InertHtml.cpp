/*
 * Parses bounded mark-up into a document whose every resource load yields a blank picture. It then
 * walks the blocks and fragments and writes fresh HTML from their formats alone. Each non-empty
 * block becomes one <p> with clamped margins and its alignment. Each fragment becomes escaped
 * text, wrapped in an optional styled span and an optional link. Only properties read here come
 * through, so nothing the source named reaches the output.
 */
#include "InertHtml.h"

#include "BoundedMarkup.h"

#include <QBrush>
#include <QImage>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

namespace {

// Reads mark-up without fetching what it names. Every resource is an empty picture: a null
// answer would make Qt try the name as a file after all.
class ResourcelessDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl&) override
    {
        // Built once and shared by every load; a transparent 1×1 image shows nothing.
        static const QImage blank = [] {
            QImage image(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            return image;
        }();
        return blank;
    }
};

QString escaped(const QString& text)
{
    QString out = text;
    // The document stands for a picture with this character; a picture contributes its alternative
    // text instead.
    out.remove(QChar::ObjectReplacementCharacter);
    out = out.toHtmlEscaped();
    // The document turns <br> into line separators. Replacing them only after escaping keeps the
    // new <br> from being escaped itself.
    out.replace(QChar::LineSeparator, QLatin1String("<br>"));
    return out;
}

// The largest text and the widest margins kept: each makes fewer words fit on a line, and the
// layout's time grows with the lines (at several hundred points, seconds a glyph).
constexpr qreal kMaxPointSize = 36;
constexpr int kMaxPixelSize = 48;
constexpr qreal kMaxMargin = 100;

qreal margin(qreal value)
{
    // For example, a 250 px margin becomes 100, and -250 becomes -100.
    return qBound(-kMaxMargin, value, kMaxMargin);
}

QString number(qreal value)
{
    return QString::number(value, 'g', 6);
}

QString charStyle(const QTextCharFormat& f, bool link)
{
    QStringList style;
    if (f.hasProperty(QTextFormat::FontWeight))
        style << QStringLiteral("font-weight:%1").arg(f.fontWeight());
    if (f.fontItalic())
        style << QStringLiteral("font-style:italic");
    QStringList decoration;
    // A link is underlined and coloured by the label itself.
    if (f.fontUnderline() && !link)
        decoration << QStringLiteral("underline");
    if (f.fontOverline())
        decoration << QStringLiteral("overline");
    if (f.fontStrikeOut())
        decoration << QStringLiteral("line-through");
    if (!decoration.isEmpty())
        style << QStringLiteral("text-decoration:") + decoration.join(u' ');
    // Gradients and patterns are dropped, since only a solid brush has one colour to write.
    if (!link && f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() == Qt::SolidPattern)
        style << QStringLiteral("color:") + f.foreground().color().name();
    // Point size wins when both sizes are set; either is capped, so 200 pt becomes 36 pt.
    if (f.hasProperty(QTextFormat::FontPointSize))
        style << QStringLiteral("font-size:%1pt").arg(number(qMin(f.fontPointSize(), kMaxPointSize)));
    else if (f.hasProperty(QTextFormat::FontPixelSize))
        style << QStringLiteral("font-size:%1px").arg(qMin(f.intProperty(QTextFormat::FontPixelSize), kMaxPixelSize));
    else if (f.hasProperty(QTextFormat::FontSizeAdjustment)) {
        static const char* const sizes[] = {"small", "medium", "large", "x-large", "xx-large"};
        // Adjustment -1 gives "small" and 3 gives "xx-large". Clamping keeps adjustment + 1 inside
        // the five names, so 7 also gives "xx-large".
        const int adjustment = qBound(-1, f.intProperty(QTextFormat::FontSizeAdjustment), 3);
        style << QStringLiteral("font-size:") + QLatin1String(sizes[adjustment + 1]);
    }
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        style << QStringLiteral("vertical-align:super");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        style << QStringLiteral("vertical-align:sub");
    return style.join(u';');
}

QString fragmentHtml(const QTextFragment& fragment)
{
    const QTextCharFormat f = fragment.charFormat();
    // A picture without alternative text is dropped together with its fragment.
    QString text = f.isImageFormat() ? f.stringProperty(QTextFormat::ImageAltText) : fragment.text();
    if (text.isEmpty())
        return QString();
    const QString href = f.isAnchor() ? f.anchorHref() : QString();
    QString html = escaped(text);
    if (const QString style = charStyle(f, !href.isEmpty()); !style.isEmpty())
        html = QStringLiteral("<span style=\"%1\">%2</span>").arg(style, html);
    if (!href.isEmpty())
        html = QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), html);
    return html;
}

QString blockHtml(const QTextBlock& block)
{
    const QTextBlockFormat f = block.blockFormat();
    QString align;
    // The flags are tested in this order, so a block with both centre and right set is centred;
    // left alignment needs no attribute.
    if (f.alignment() & Qt::AlignHCenter)
        align = QStringLiteral(" align=\"center\"");
    else if (f.alignment() & Qt::AlignRight)
        align = QStringLiteral(" align=\"right\"");
    else if (f.alignment() & Qt::AlignJustify)
        align = QStringLiteral(" align=\"justify\"");
    QString content;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        content += fragmentHtml(it.fragment());
    // Empty blocks stand for what is left out (the end of a table, a picture alone).
    if (content.isEmpty())
        return QString();
    return QStringLiteral("<p%1 style=\"margin-top:%2px;margin-bottom:%3px;margin-left:%4px;"
                          "margin-right:%5px;text-indent:%6px\">%7</p>")
        .arg(align, number(margin(f.topMargin())), number(margin(f.bottomMargin())), number(margin(f.leftMargin())),
             number(margin(f.rightMargin())), number(margin(f.textIndent())), content);
}

} // namespace

namespace InertHtml {

QString fromHtml(const QString& html)
{
    if (html.isEmpty())
        return QString();
    ResourcelessDocument document;
    document.setHtml(BoundedMarkup::of(html));
    QString out;
    // Blocks are visited in document order; each yields one <p> or nothing, with no separator
    // between them.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        out += blockHtml(block);
    return out;
}

} // namespace InertHtml
