#pragma once

#include <QFont>

namespace Look {

// Starts reading the system's font configuration on another thread, so that it overlaps with
// building the application object; the first text drawn needs it and nothing before that
// does. windowFont() waits for it. Call once, before the application object.
void prepareFonts();

// The windows' font: Tahoma 8 pt (11 pixels). When the system has no Tahoma, Wine's
// Tahoma-metric font (Debian's fonts-wine, not indexed by fontconfig) is loaded from its
// folder (its regular face only: bold is drawn by emboldening it); failing both, the default
// sans at the same size. The first call also lets Tahoma stand in for the other faces the
// windows name (MS Sans Serif, Segoe UI).
QFont windowFont();

} // namespace Look
