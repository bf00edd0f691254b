#include "HeadStart.h"

#include "platform/ui/Look.h"
#include "resources/Resources.h"

#include <QImage>
#include <QList>
#include <QResource>
#include <QStringList>
#include <png.h>
#include <thread>
#include <utility>

namespace HeadStart {

const QString largeStrip = QStringLiteral(":/harrowfinch/large.png");
const QString smallStrip = QStringLiteral(":/harrowfinch/small.png");
const QString logoPicture = QStringLiteral(":/harrowfinch/logo.png");

QString iconPicture(int size)
{
    return QStringLiteral(":/harrowfinch/icons/harrowfinch-%1.png").arg(size);
}

QString twiceAsLarge(const QString& path)
{
    return QString(path).replace(QLatin1String(".png"), QLatin1String("@2x.png"));
}

namespace {

// A compiled-in PNG decoded by libpng alone: unlike QImageReader it needs no plugin lookup, so
// it may run while the application object is being built.
QImage decodePng(const QString& path)
{
    const QByteArray data = QResource(path).uncompressedData();
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.constData(), size_t(data.size())))
        return {};
    // QImage::Format_ARGB32 is a 32-bit 0xAARRGGBB in native byte order.
    image.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage decoded(int(image.width), int(image.height), QImage::Format_ARGB32);
    if (decoded.isNull()
        || !png_image_finish_read(&image, nullptr, decoded.bits(), png_int_32(decoded.bytesPerLine()),
                                  nullptr)) {
        png_image_free(&image);
        return {};
    }
    return decoded;
}

// What the first frame shows. The @2x twins are left to picture(): they are as much work as all
// the rest and only a high-density screen needs them.
QStringList picturesDecodedAhead()
{
    QStringList paths {largeStrip, smallStrip, logoPicture};
    for (int size : iconSizes)
        paths << iconPicture(size);
    return paths;
}

// In the order of picturesDecodedAhead().
struct PreparedPictures
{
    QList<QImage> images;
    std::jthread decoder;
};
PreparedPictures prepared;

} // namespace

void begin()
{
    // Fontconfig's set-up, which the first text drawn waits for: it buys about 3 % of the first
    // frame (8 ms of 120 on an idle 2-core machine, medians of 40 interleaved rounds).
    Look::prepareFonts();
    // The pictures, decoded with libpng instead of by Qt's image plugins after the application
    // object exists: no share measurable on an idle machine (0.1 ms), about 3 % (5 ms of 150, 30
    // rounds) while other builds kept both cores busy.
    if (prepared.decoder.joinable())
        return;
    harrowfinchInitResources();
    prepared.decoder = std::jthread([] {
        for (const QString& path : picturesDecodedAhead())
            prepared.images.append(decodePng(path));
    });
}

QPixmap picture(const QString& path)
{
    if (prepared.decoder.joinable())
        prepared.decoder.join();
    const qsizetype i = picturesDecodedAhead().indexOf(path);
    if (i >= 0 && i < prepared.images.size() && !prepared.images[i].isNull())
        return QPixmap::fromImage(std::exchange(prepared.images[i], QImage()));
    return QPixmap(path);
}

} // namespace HeadStart
