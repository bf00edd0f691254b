#include "DialogSupport.h"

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
}
