#pragma once

#include <QString>

// Text without leading and trailing blanks and control characters (everything up to U+0020).
QString TrimBlanks(const QString& text);

// Registers the dialogs' glyphs and pictures, which live in a static library, and their fonts.
void InitDialogResources();
