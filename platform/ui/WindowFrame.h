#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

class QWidget;

// The frame a window manager puts around a top-level window, known before the window is shown.
//
// Qt learns a window's frame only once the window manager has framed it, so a window that
// places itself or sets its outer size while hidden would work with no frame. On X11 the window
// manager can be asked beforehand (EWMH: the _NET_REQUEST_FRAME_EXTENTS client message, answered
// with _NET_FRAME_EXTENTS on the window), provided it lists the request in _NET_SUPPORTED. On
// every other platform (Wayland, offscreen) nothing is asked; FrameTracker below then works with
// the frame it saw last and mends the window once it is mapped.
namespace WindowFrame {

// The frame the window manager will give this top-level window when it maps it, waiting at
// most `wait` for the answer; nothing when the window is mapped already, or the window manager
// cannot be asked or does not answer. Creates the native window.
std::optional<QMargins> requested(QWidget* window,
                                  std::chrono::milliseconds wait = std::chrono::milliseconds(250));

// The frame of a mapped top-level window as the platform knows it; none while unmapped.
QMargins current(const QWidget* window);

// Puts the outer top-left corner of a top-level window at topLeft, given the frame it has or
// will have. Once its native window exists, QWidget::move() places the client area, offset by
// the frame Qt knows, which is none until the window is mapped.
void moveOuter(QWidget* window, const QPoint& topLeft, const QMargins& frame);

} // namespace WindowFrame

// Keeps one top-level window's frame known at every showing. prepare(), called before the
// window is mapped (in setVisible or a non-spontaneous show event), asks the window manager;
// failing that it keeps the last frame seen while the window was visible, or before the first
// showing a model window's frame, or none. Once the window is mapped, if its real frame differs
// from the one assumed, `corrected` runs once with the assumed frame so the window can mend its
// outer size and place.
class FrameTracker : public QObject
{
public:
    explicit FrameTracker(QWidget* window);

    void prepare();
    // A window whose frame stands in at the first showing if the window manager cannot be asked.
    void setModel(const QWidget* window);
    // The real frame once the window is mapped and framed, otherwise the expected one.
    QMargins frame() const;
    // Puts the window's outer rectangle, with frame(), in the middle of `area`.
    void centreIn(const QRect& area);

    std::function<void(const QMargins& assumed)> corrected;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<const QWidget> m_model;
    QMargins m_expected;
    bool m_known = false;
    bool m_checkAfterMapping = false;
};
