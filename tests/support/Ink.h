#pragma once

// What a widget draws, measured on its picture: the pixels darker than mid-grey, and the bands
// of rows that hold them (a line of text is one band).

#include <QImage>
#include <QList>
#include <QWidget>
#include <utility>

namespace Ink {

inline QImage of(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline bool dark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

inline int darkPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += dark(image.pixel(x, y));
    return count;
}

// First and last row of each band of rows with dark pixels, top to bottom.
inline QList<std::pair<int, int>> bands(const QImage& image)
{
    QList<std::pair<int, int>> found;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool any = false;
        for (int x = 0; x < image.width() && !any; ++x)
            any = dark(image.pixel(x, y));
        if (any && !inBand)
            found.append({y, y});
        if (any)
            found.last().second = y;
        inBand = any;
    }
    return found;
}

} // namespace Ink
