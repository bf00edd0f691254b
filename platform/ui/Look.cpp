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
    // The version notice's link wants MS Sans Serif, and its panels Segoe UI.
    addWineFont("ms_sans_serif.ttf");
    QFont::insertSubstitution(QStringLiteral("Segoe UI"), tahoma);
    // Not hasFamily(): fontconfig answers it through aliases that substitute another font.
    if (QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive))
        return tahoma;
    const QString family = addWineFont("tahoma.ttf");
    addWineFont("tahomabd.ttf");
    return family;
}

} // namespace

QFont Look::windowFont()
{
    static const QString family = loadFonts();
    QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(family);
    font.setPixelSize(11);
    return font;
}
