/*
 * Emits opened() once per gate: a queued turn after the shown window is first exposed, or when it
 * is minimized, or when it stays unseen for unseenDelay(). windowShown() must be called after
 * showing, so that the native handle exists to be filtered and the timer starts. Every path goes
 * through openSoon(), whose deferred call removes both filters before emitting.
 */
#include "FirstFrame.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

std::chrono::milliseconds& unseenDelayValue()
{
    // Shared by all gates in the process; a change affects only timers started after it.
    static std::chrono::milliseconds delay = FirstFrameGate::kDefaultUnseenDelay;
    return delay;
}

} // namespace

void FirstFrameGate::setUnseenDelay(std::chrono::milliseconds delay)
{
    unseenDelayValue() = delay;
}

std::chrono::milliseconds FirstFrameGate::unseenDelay()
{
    return unseenDelayValue();
}

FirstFrameGate::FirstFrameGate(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    m_unseen.setSingleShot(true);
    connect(&m_unseen, &QTimer::timeout, this, &FirstFrameGate::openSoon);
    m_window->installEventFilter(this);
}

void FirstFrameGate::windowShown()
{
    if (m_open || m_queued)
        return;
    if (QWindow* handle = m_window->windowHandle())
        handle->installEventFilter(this); // installing again replaces it
    if (m_window->windowState() & Qt::WindowMinimized) {
        openSoon();
        return;
    }
    m_unseen.start(unseenDelay());
}

bool FirstFrameGate::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_open && !m_queued) {
        const QWindow* handle = m_window->windowHandle();
        if (event->type() == QEvent::Expose && handle && watched == handle && handle->isExposed())
            openSoon();
        else if (event->type() == QEvent::WindowStateChange && watched == m_window
                 && (m_window->windowState() & Qt::WindowMinimized) && m_window->isVisible())
            openSoon();
    }
    // Events always pass on; the gate only watches them.
    return QObject::eventFilter(watched, event);
}

void FirstFrameGate::openSoon()
{
    if (m_open || m_queued)
        return;
    m_queued = true;
    m_unseen.stop();
    // Queued: after an expose, this runs once the window has been painted.
    QTimer::singleShot(0, this, [this] {
        m_open = true;
        if (QWindow* handle = m_window->windowHandle())
            handle->removeEventFilter(this);
        m_window->removeEventFilter(this);
        emit opened();
    });
}
