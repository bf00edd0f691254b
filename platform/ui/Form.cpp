#include "Form.h"

#include "Quitting.h"

#include <QKeyEvent>
#include <QWidget>

namespace FormPlacement {

QPoint centredOn(const QRect& owner, const QSize& own)
{
    return {owner.left() + owner.width() / 2 - own.width() / 2,
            owner.top() + owner.height() / 2 - own.height() / 2};
}

QPoint platformCentredOn(const QRect& owner, const QSize& own, const QRect& desktop)
{
    return {qMax(owner.left() + (owner.width() - own.width()) / 2, desktop.left()),
            qMax(owner.top() + (owner.height() - own.height()) / 2, desktop.top())};
}

} // namespace FormPlacement

TForm::TForm(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{ }

void TForm::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        // A show handler that lets events run (a fetch does) must not start itself again.
        if (m_inFormShow)
            return;
        // Nothing of ours appears once the program is ending, also when it began to end while
        // the show handler waited.
        if (Quitting::requested())
            return;
        m_inFormShow = true;
        FormShow(this);
        m_inFormShow = false;
        if (Quitting::requested())
            return;
    }
    QDialog::setVisible(visible);
    if (visible)
        m_shownOnce = true;
}

void TForm::FormShow(QObject*) { }

void TForm::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

namespace {

QMargins frameOf(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

QMargins TForm::frameMargins() const
{
    if (m_shownOnce || windowFlags() & Qt::FramelessWindowHint)
        return frameOf(this);
    return m_frameModel ? frameOf(m_frameModel) : QMargins();
}

void TForm::setFrameModel(const QWidget* window)
{
    m_frameModel = window;
}

QRect TForm::outerGeometry() const
{
    return geometry().marginsAdded(frameMargins());
}

void TForm::setOuterHeight(int height)
{
    const QMargins m = frameMargins();
    setFixedHeight(qMax(0, height - m.top() - m.bottom()));
}

void TForm::moveOuter(const QPoint& topLeft)
{
    // move() places the frame's corner for windows.
    move(topLeft);
}
