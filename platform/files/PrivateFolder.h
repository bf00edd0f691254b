#pragma once

#include <QString>

// Creates the folder and every missing folder above it readable by their owner only (0700),
// as a configuration folder holding a secret should be. Existing folders are left as they are.
// True when the folder exists afterwards.
bool makePrivateFolder(const QString& path);
