#include "Form.h"

#include "WindowFrame.h"
#include "platform/Quitting.h"

#include <QKeyEvent>
#include <QScopeGuard>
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

Form::Form(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
    , m_frame(new FrameTracker(this))
{
    m_frame->corrected = [this](const QMargins& assumed) { mendFrame(assumed); };
}

void Form::setVisible(bool visible)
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
        {
            // Released also when the handler throws, so the dialog can be shown again.
            const auto released = qScopeGuard([this] { m_inFormShow = false; });
            m_frame->prepare();
            m_outerHeight.reset();
            m_placedAt.reset();
            FormShow(this);
        }
        if (Quitting::requested())
            return;
    }
    QDialog::setVisible(visible);
}

void Form::FormShow(QObject*) { }

void Form::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel))
        return;
    QDialog::keyPressEvent(event);
}

void Form::setFrameModel(const QWidget* window)
{
    m_frame->setModel(window);
}

QMargins Form::frameMargins() const
{
    return m_frame->frame();
}

void Form::mendFrame(const QMargins& assumed)
{
    const QMargins real = m_frame->frame();
    if (m_outerHeight)
        setFixedHeight(qMax(0, *m_outerHeight - real.top() - real.bottom()));
    // Placed for an outer size that was off by the frame's difference: a centred box sits half
    // of it off.
    if (m_placedAt) {
        const int wider = real.left() + real.right() - assumed.left() - assumed.right();
        const int higher = real.top() + real.bottom() - assumed.top() - assumed.bottom();
        moveOuter(*m_placedAt - QPoint(wider / 2, higher / 2));
    }
}

QRect Form::outerGeometry() const
{
    return geometry().marginsAdded(frameMargins());
}

void Form::setOuterHeight(int height)
{
    m_outerHeight = height;
    const QMargins m = frameMargins();
    setFixedHeight(qMax(0, height - m.top() - m.bottom()));
}

void Form::moveOuter(const QPoint& topLeft)
{
    m_placedAt = topLeft;
    WindowFrame::moveOuter(this, topLeft, frameMargins());
}
