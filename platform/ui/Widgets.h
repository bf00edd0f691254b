#pragma once

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class ImageList;

// A light bordered panel: one vertical gradient from RGB 237,243,252 to white, rounded
// corners and a one-pixel border in RGB 142,156,173.
class GradientPanel : public QWidget
{
    Q_OBJECT

public:
    explicit GradientPanel(QWidget* parent = nullptr);

    static constexpr QColor kTop {237, 243, 252};
    static constexpr QColor kBottom {255, 255, 255};
    static constexpr QColor kBorder {142, 156, 173};
    static constexpr int kRadius = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A flat panel of one colour with a border of a given width drawn inside its edge. The border
// is in the panel's own colour unless it is given one, so it reads as a margin.
class BorderPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth)

public:
    explicit BorderPanel(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor borderColor() const { return m_borderColor.isValid() ? m_borderColor : m_color; }
    void setBorderColor(const QColor& color);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color {Qt::white};
    QColor m_borderColor;
    int m_borderWidth = 0;
};

// A label (text or picture) that reports a left click. An underlined text is underlined below
// its descenders: at small sizes the font's own underline runs through them ("go" reads "oo").
class ClickLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickLabel(QWidget* parent = nullptr);

    // What a left click does: a reader's Press action runs it too.
    void click();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

// A push button with a glyph. It is never a default button: Enter and Space press it only
// when it has the focus. imageIndex names its image in an image list (-1: none).
class GlyphButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(int imageIndex READ imageIndex WRITE setImageIndex)

public:
    explicit GlyphButton(QWidget* parent = nullptr);

    int imageIndex() const { return m_imageIndex; }
    void setImageIndex(int index) { m_imageIndex = index; }
    // Takes the glyph numbered imageIndex from the list.
    void setImages(const ImageList& images);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_imageIndex = -1;
};
