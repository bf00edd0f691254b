#include "DialogSupport.h"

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
    // The dialogs are laid out for Tahoma and MS Sans Serif; Debian's fonts-wine has
    // metric-compatible ones that fontconfig does not list.
    static const bool fontsAdded = [] {
        for (const char* name : {"tahoma.ttf", "tahomabd.ttf", "ms_sans_serif.ttf"}) {
            const QString path = QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(name);
            if (QFile::exists(path))
                QFontDatabase::addApplicationFont(path);
        }

        QFont::insertSubstitution(QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"));
        return true;
    }();
    Q_UNUSED(fontsAdded);
}
