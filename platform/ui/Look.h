#pragma once

#include <QFont>

namespace Look {

// The windows' font: Tahoma 8 pt (11 pixels). When the system has no Tahoma, Wine's
// Tahoma-metric font (Debian's fonts-wine, not indexed by fontconfig) is loaded from its
// folder (its regular face only: bold is drawn by emboldening it); failing both, the default
// sans at the same size. The first call also lets Tahoma stand in for the other faces the
// windows name (MS Sans Serif, Segoe UI).
QFont windowFont();

} // namespace Look
