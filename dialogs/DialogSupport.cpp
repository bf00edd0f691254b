#include "DialogSupport.h"

#include "Look.h"
#include "Resources.h"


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
    harrowfinchInitResources();
    // Registers the fonts the dialogs name.
    Look::registerDialogFonts();
}
