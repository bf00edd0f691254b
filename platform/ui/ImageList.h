#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QVector>

// A numbered list of equally sized images, addressed by index as the windows' images are.
class ImageList
{
public:
    explicit ImageList(QSize imageSize)
        : m_size(imageSize)
    {
    }

    QSize imageSize() const { return m_size; }
    int count() const { return int(m_images.size()); }

    // The image is scaled to the list's size if it differs.
    void append(const QPixmap& image)
    {
        m_images.append(image.size() == m_size || image.isNull()
                            ? image
                            : image.scaled(m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    // A null pixmap or icon for an index outside the list.
    QPixmap pixmap(int index) const { return index >= 0 && index < count() ? m_images[index] : QPixmap(); }
    QIcon icon(int index) const
    {
        const QPixmap p = pixmap(index);
        return p.isNull() ? QIcon() : QIcon(p);
    }

private:
    QSize m_size;
    QVector<QPixmap> m_images;
};
