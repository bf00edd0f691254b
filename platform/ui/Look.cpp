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

// Only the face the main window draws with: each face registered costs start-up time.
QString loadWindowFont()
{
    // fontconfig sets itself up once, atomically: Qt's own FcInit() then finds it done.
    if (fontConfigReader.joinable())
        fontConfigReader.join();
    // The version notice's panels want Segoe UI.
    QFont::insertSubstitution(QStringLiteral("Segoe UI"), tahoma);
    return systemHasTahoma() ? tahoma : addWineFont("tahoma.ttf");
}

bool loadDialogFonts()
{
    Look::windowFont();
    // The version notice's link wants MS Sans Serif.
    addWineFont("ms_sans_serif.ttf");
    if (!systemHasTahoma())
        addWineFont("tahomabd.ttf");
    return true;
}

} // namespace

void Look::prepareFonts()
{
    if (!fontConfigReader.joinable())
        fontConfigReader = std::jthread([] { FcInit(); });
}

void Look::registerDialogFonts()
{
    [[maybe_unused]] static const bool loaded = loadDialogFonts();
}

QFont Look::windowFont()
{
    static const QString family = loadWindowFont();
    QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(family);
    font.setPixelSize(11);
    return font;
}
