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

    // The image is scaled to the list's size if it differs. The optional second picture, twice
    // the size, is what the icon draws on high-density screens.
    void append(const QPixmap& image, const QPixmap& twice = {})
    {
        m_images.append(fitted(image, m_size));
        m_twice.append(fitted(twice, m_size * 2));
    }

    // A null pixmap or icon for an index outside the list.
    QPixmap pixmap(int index) const { return index >= 0 && index < count() ? m_images[index] : QPixmap(); }
    QIcon icon(int index) const
    {
        const QPixmap p = pixmap(index);
        if (p.isNull())
            return QIcon();
        QIcon icon(p);
        if (const QPixmap& twice = m_twice[index]; !twice.isNull()) {
            QPixmap sharp = twice;
            sharp.setDevicePixelRatio(2);
            icon.addPixmap(sharp);
        }
        return icon;
    }

private:
    static QPixmap fitted(const QPixmap& image, QSize size)
    {
        return image.size() == size || image.isNull()
                   ? image
                   : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    QSize m_size;
    QVector<QPixmap> m_images;
    QVector<QPixmap> m_twice;
};
