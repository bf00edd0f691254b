#pragma once

#include <QString>

// Text without leading and trailing blanks and control characters (everything up to U+0020).
QString TrimBlanks(const QString& text);

// Registers the dialogs' glyphs and pictures, which live in a static library, and their fonts.
void InitDialogResources();

// Shows the About box and/or the settings dialog over the main window, as the command line
// asked (the dialogs exist already).
void ShowRequestedDialogs(bool about, bool settings);
