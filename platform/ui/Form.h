#pragma once

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class FrameTracker;

// Where a window goes when it is centred on another one. Rectangles and sizes are outer ones
// (frame included); "/" is integer division, truncating toward zero.
namespace FormPlacement {

// left = owner left + owner width / 2 - own width / 2, the same for top.
QPoint centredOn(const QRect& owner, const QSize& own);
// left = owner left + (owner width - own width) / 2, the same for top; each raised to the
// desktop's left or top edge when smaller.
QPoint platformCentredOn(const QRect& owner, const QSize& own, const QRect& desktop);

} // namespace FormPlacement

// The base of the dialogs: FormShow runs before the dialog becomes visible, so it is never
// seen in between; Escape closes nothing (there is no cancel button).
class Form : public QDialog
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void setVisible(bool visible) override;

    // Outer size and position, frame included.
    QRect outerGeometry() const;
    // Keeps the top edge and the width.
    void setOuterHeight(int height);
    // Moves the outer top-left corner.
    void moveOuter(const QPoint& topLeft);
    // A window whose frame stands in for ours at the first showing when the window manager
    // cannot be asked for ours (see WindowFrame.h); it is mended once ours is known.
    void setFrameModel(const QWidget* window);

protected:
    virtual void FormShow(QObject* Sender);
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The frame this showing works with: asked of the window manager before the window is
    // mapped (see WindowFrame.h), the real one once it is.
    QMargins frameMargins() const;
    void mendFrame(const QMargins& assumed);

    FrameTracker* m_frame;
    // What this showing asked for, kept to be asked again with the real frame.
    std::optional<int> m_outerHeight;
    std::optional<QPoint> m_placedAt;
    bool m_inFormShow = false;
};
