#pragma once

#include <QDialog>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window goes when it is centred on another one. Rectangles and sizes are outer ones
// (frame included); "/" truncates toward zero as the formulas require.
namespace FormPlacement {

// left = owner left + owner width / 2 - own width / 2, the same for top.
QPoint centredOn(const QRect& owner, const QSize& own);
// left = owner left + (owner width - own width) / 2, the same for top; each raised to the
// desktop's left or top edge when smaller.
QPoint platformCentredOn(const QRect& owner, const QSize& own, const QRect& desktop);

} // namespace FormPlacement

// The base of the dialogs: FormShow runs before the dialog becomes visible, so it is never
// seen in between; Escape closes nothing (there is no cancel button).
class TForm : public QDialog
{
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void setVisible(bool visible) override;

    // Outer size and position, frame included.
    QRect outerGeometry() const;
    // Keeps the top edge and the width.
    void setOuterHeight(int height);
    // Moves the outer top-left corner.
    void moveOuter(const QPoint& topLeft);
    // A visible window whose frame stands in for ours until we have been shown once: before
    // that the platform does not know our frame.
    void setFrameModel(const QWidget* window);

protected:
    virtual void FormShow(QObject* Sender);
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMargins frameMargins() const;

    const QWidget* m_frameModel = nullptr;
    bool m_inFormShow = false;
    bool m_shownOnce = false;
};
