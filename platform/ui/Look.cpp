#include "Look.h"

#include <QFile>
#include <QFontDatabase>

namespace {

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

QString loadFonts()
{
    // The version notice's link wants MS Sans Serif, and its panels Segoe UI. Wine's MS Sans
    // Serif is a bitmap face with no bold and no sizes but its own, so Tahoma, drawn to the same
    // metrics, stands in for both.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), tahoma);
    QFont::insertSubstitution(QStringLiteral("Segoe UI"), tahoma);
    // Not hasFamily(): fontconfig answers it through aliases that substitute another font.
    if (QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive))
        return tahoma;
    // Wine's Tahoma Bold is hardly heavier than the regular face, only wider; without it the
    // regular face is emboldened, which reads as bold.
    return addWineFont("tahoma.ttf");
}

} // namespace

QFont Look::windowFont()
{
    static const QString family = loadFonts();
    QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(family);
    font.setPixelSize(11);
    return font;
}
