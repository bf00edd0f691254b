#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>

class QWidget;

// Decides when the work that waits for a window's first frame starts: once the window's first
// expose has been handled (so that frame is painted first), and also for a window nobody sees:
// at once when it is shown minimised or becomes minimised before its first expose, and when no
// expose has come a while after it was shown (a window manager may place it on a workspace that
// is not showing). The work is there to be done, not to wait for a look at the window.
class FirstFrameGate : public QObject
{
    Q_OBJECT

public:
    // How long after show() a window that has not been exposed is taken as unseen.
    static constexpr std::chrono::milliseconds kDefaultUnseenDelay {2000};
    static void setUnseenDelay(std::chrono::milliseconds delay);
    static std::chrono::milliseconds unseenDelay();

    // Watches `window` (also its parent).
    explicit FirstFrameGate(QWidget* window);

    // Called from the window's own show (not a spontaneous one).
    void windowShown();
    bool isOpen() const { return m_open; }

signals:
    // Once, from the event loop.
    void opened();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openSoon();

    QWidget* m_window;
    QTimer m_unseen;
    bool m_open = false;
    bool m_queued = false;
};
