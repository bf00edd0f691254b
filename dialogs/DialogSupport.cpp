#include "DialogSupport.h"

#include "Look.h"
#include "Resources.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QtGlobal>

QString TrimBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] <= u' ')
        ++from;
    while (to > from && text[to - 1] <= u' ')
        --to;
    return text.mid(from, to - from);
}

void InitDialogResources()
{
    Q_INIT_RESOURCE(dialogs);
    harrowfinchInitResources();
    static const bool fontsAdded = [] {
        // Loads Tahoma when the system has none.
        Look::windowFont();
        // The version notice's link wants MS Sans Serif; Debian's fonts-wine has a
        // metric-compatible one that fontconfig does not list.
        const QString sansSerif = QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf");
        if (QFile::exists(sansSerif))
            QFontDatabase::addApplicationFont(sansSerif);
        // Segoe UI of the light panels is missing too; Tahoma is the nearest.
        QFont::insertSubstitution(QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"));
        return true;
    }();
    Q_UNUSED(fontsAdded);
}
