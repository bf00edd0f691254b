/*
 * Paints the ribbon and its groups flat, and sizes each group so its caption fits. A group
 * reserves its bottom contents margin for the caption and its right margin for the separator. The
 * bottom margin is recomputed whenever the font changes, and paintEvent draws into exactly those
 * margins. The size hints take the larger of the layout's minimum width and the caption's width.
 */
#include "Ribbon.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QTabBar>

namespace {
const QColor ribbonFace(250, 251, 252);
const QColor ribbonEdge(213, 218, 223);
const QColor captionColour(96, 104, 112);
constexpr int captionPadding = 3;
constexpr int sidePadding = 8;
} // namespace

Ribbon::Ribbon(QWidget* parent)
    : QTabWidget(parent)
{
    setDocumentMode(true);
    setFocusPolicy(Qt::NoFocus);
    tabBar()->setFocusPolicy(Qt::NoFocus);
}

void Ribbon::setShowTabHeaders(bool show)
{
    m_showTabHeaders = show;
    tabBar()->setVisible(show);
    // QTabWidget places its bar and pages again on a resize.
    QResizeEvent relayout(size(), size());
    QCoreApplication::sendEvent(this, &relayout);
}

void Ribbon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ribbonFace);
    painter.setPen(ribbonEdge);
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

RibbonGroup::RibbonGroup(QWidget* parent)
    : QWidget(parent)
{
    updateMargins();
}

void RibbonGroup::setCaption(const QString& caption)
{
    m_caption = caption;
    updateGeometry();
    update();
}

void RibbonGroup::setToolbarCaption(const QString& caption)
{
    m_toolbarCaption = caption;
    updateGeometry();
    update();
}

QSize RibbonGroup::sizeHint() const
{
    // Never below minimumSizeHint, so a long caption widens the group past the buttons' preferred
    // width.
    return QWidget::sizeHint().expandedTo(minimumSizeHint());
}

QSize RibbonGroup::minimumSizeHint() const
{
    const QSize content = layout() ? layout()->minimumSize() : QSize();
    // For example, a caption 60 px wide needs 60 + 16 = 76 px, plus margins 2 + 3, giving 81.
    const int captionWidth = fontMetrics().horizontalAdvance(shownCaption()) + 2 * sidePadding;
    const QMargins m = contentsMargins();
    return {std::max(content.width(), captionWidth + m.left() + m.right()), content.height()};
}

void RibbonGroup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int captionHeight = contentsMargins().bottom();
    // The band is the bottom margin less its lower padding, so the caption centres slightly above
    // the bottom edge.
    const QRect captionRect(0, height() - captionHeight, width() - 1, captionHeight - captionPadding);
    painter.setPen(captionColour);
    painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shownCaption());
    painter.setPen(ribbonEdge);
    painter.drawLine(width() - 1, 4, width() - 1, height() - 5);
}

void RibbonGroup::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateMargins();
}

void RibbonGroup::updateMargins()
{
    // The caption sits in the bottom margin, the separator in the right one.
    setContentsMargins(2, 2, 3, fontMetrics().height() + 2 * captionPadding);
    updateGeometry();
}
