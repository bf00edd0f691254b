/*
 * Painted helper widgets: panels that fill themselves with a rounded gradient or a solid colour
 * and border, a label that reports clicks, and a button fed from an ImageList. The label's click
 * needs a left press and a left release inside it, and can also be triggered directly through
 * click().
 */
#include "Widgets.h"

#include "Accessibility.h"
#include "ImageList.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

GradientPanel::GradientPanel(QWidget* parent)
    : QWidget(parent)
{ }

void GradientPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half-pixel inset so the one-pixel border falls on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, kTop);
    fill.setColorAt(1, kBottom);
    painter.setBrush(fill);
    painter.setPen(QPen(kBorder, 1));
    painter.drawRoundedRect(box, kRadius, kRadius);
}

BorderPanel::BorderPanel(QWidget* parent)
    : QWidget(parent)
{ }

void BorderPanel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void BorderPanel::setBorderColor(const QColor& color)
{
    m_borderColor = color;
    update();
}

void BorderPanel::setBorderWidth(int width)
{
    // A negative width becomes 0, which means no border.
    m_borderWidth = qMax(0, width);
    update();
}

void BorderPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // With a border, the whole rect takes the border colour and the inside is painted over it. For
    // example, width 2 on a 20×10 panel leaves a 16×6 fill.
    painter.fillRect(rect(), m_borderWidth > 0 ? borderColor() : m_color);
    if (m_borderWidth > 0)
        painter.fillRect(
            rect().marginsRemoved(QMargins(m_borderWidth, m_borderWidth, m_borderWidth, m_borderWidth)),
            m_color);
}

ClickLabel::ClickLabel(QWidget* parent)
    : QLabel(parent)
{
    Accessibility::install();
}

void ClickLabel::click()
{
    if (isEnabled())
        emit clicked();
}

void ClickLabel::paintEvent(QPaintEvent* event)
{
    // Only single-line plain text with an underlined font is drawn here; everything else goes to
    // QLabel unchanged.
    if (!font().underline() || text().isEmpty() || textFormat() == Qt::RichText || wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QFont plain = font();
    plain.setUnderline(false);
    painter.setFont(plain);
    const QFontMetrics metrics(plain);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment()));
    style()->drawItemText(&painter, area, flags, palette(), isEnabled(), text(), foregroundRole());
    const QRect drawn = style()->itemTextRect(metrics, area, flags, isEnabled(), text());
    // One pixel clear of the descenders, which emboldening lengthens by one, inside the label.
    const int thickness = qMax(1, metrics.lineWidth());
    // One pixel below the descent, but never lower than the bottom edge less the line's thickness.
    const int below = qMin(drawn.top() + metrics.ascent() + metrics.descent() + 1, height() - thickness);
    painter.fillRect(QRect(drawn.left(), below, drawn.width(), thickness),
                     palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    // Only a left press followed by a left release inside the label clicks.
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool released
        = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    // Runs after QLabel has handled the release; click() does nothing while the label is disabled.
    if (released)
        click();
}

GlyphButton::GlyphButton(QWidget* parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
}

void GlyphButton::setImages(const ImageList& images)
{
    // An index outside the list gives an empty icon, and the icon size is still taken from the
    // list.
    setIcon(images.icon(m_imageIndex));
    setIconSize(images.imageSize());
}

void GlyphButton::keyPressEvent(QKeyEvent* event)
{
    // Return or Enter, alone or from the keypad, clicks at once; with any other modifier the key
    // goes to QPushButton.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
