#pragma once

#include <QSaveFile>

// Qt 6.4's QSaveFile::commit() does not notice when flushing its write buffer fails (a full
// disk, a file-size limit) and renames the torn file into place. Flushing first catches that;
// an uncommitted QSaveFile removes its temporary file.
inline bool commitSaveFile(QSaveFile& file)
{
    return file.flush() && file.commit();
}
