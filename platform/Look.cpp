/*
 * Picks the window font: Tahoma when it is installed, otherwise Tahoma files loaded from the Wine
 * font folder, otherwise the system's general font, always at 11 pixels.
 */
#include "Look.h"

#include <QFile>
#include <QFontDatabase>

namespace {

const QString tahoma = QStringLiteral("Tahoma");

QString loadTahoma()
{
    // Not hasFamily(): fontconfig answers it through aliases that substitute another font.
    if (QFontDatabase::families().contains(tahoma, Qt::CaseInsensitive))
        return tahoma;
    QString family;
    // Both files are registered; the family name comes from the first one that yields any.
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf"}) {
        const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(file);
        if (!QFile::exists(path))
            continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (family.isEmpty() && !families.isEmpty())
            family = families.first();
    }
    return family;
}

} // namespace

QFont Look::windowFont()
{
    // The static runs the search once per process.
    static const QString family = loadTahoma();
    QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : QFont(family);
    font.setPixelSize(11);
    return font;
}
