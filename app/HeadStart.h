#pragma once

// What runs ahead of the main window's first frame, on other cores while the application object
// is built, and the pictures it prepares. Each step is kept only for the share of the first frame
// it buys on `scripts/bench.sh startup`; see HeadStart.cpp.

#include <QPixmap>
#include <QString>

namespace HeadStart {

// The main window's compiled-in pictures: the ribbon strip (32 x 32 pictures), the page strip
// (16 x 16), the logo and the window icon at each of its sizes.
extern const QString largeStrip;
extern const QString smallStrip;
extern const QString logoPicture;
inline constexpr int iconSizes[] = {16, 32, 48, 64, 128, 256};
QString iconPicture(int size);
// The twin with twice the pixels, for high-density screens: "x.png" gives "x@2x.png".
QString twiceAsLarge(const QString& path);

// Starts the font configuration and the picture decoding on other threads. Optional; call once,
// before the application object.
void begin();

// The picture at `path`: the one decoded ahead if there is one (each is handed out once), else
// decoded now.
QPixmap picture(const QString& path);

} // namespace HeadStart
