#include "Look.h"

#include <QFile>
#include <QFontDatabase>
#include <fontconfig/fontconfig.h>
#include <thread>

namespace {

// Joined by the first windowFont(), or at exit.
std::jthread fontConfigReader;

const QString tahoma = QStringLiteral("Tahoma");

// Registers a face of Debian's fonts-wine; returns its family, or nothing when it is missing.
QString addWineFont(const char* file)
{
    const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file);
    if (!QFile::exists(path))
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(path));
    return families.isEmpty() ? QString() : families.first();
}

bool systemHasTahoma()
{
    // Not hasFamily(): fontconfig answers it through aliases that substitute another font.
    static const bool has = QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive);
    return has;
}

QString loadWindowFont()
{
    // fontconfig sets itself up once, atomically: Qt's own FcInit() then finds it done.
    if (fontConfigReader.joinable())
        fontConfigReader.join();
    // The version notice's link wants MS Sans Serif, and its panels Segoe UI. Wine's MS Sans
    // Serif is a bitmap face with no bold and no sizes but its own, so Tahoma, drawn to the same
    // metrics, stands in for both.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), tahoma);
    QFont::insertSubstitution(QStringLiteral("Segoe UI"), tahoma);
    // Wine's Tahoma Bold is hardly heavier than the regular face, only wider; without it the
    // regular face is emboldened, which reads as bold.
    return systemHasTahoma() ? tahoma : addWineFont("tahoma.ttf");
}

} // namespace

void Look::prepareFonts()
{
    if (!fontConfigReader.joinable())
        fontConfigReader = std::jthread([] { FcInit(); });
}

QFont Look::windowFont()
{
    static const QString family = loadWindowFont();
    QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(family);
    font.setPixelSize(11);
    return font;
}
