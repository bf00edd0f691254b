#include "PrivateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

bool makePrivateFolder(const QString& path)
{
    const QString target = QDir::cleanPath(QDir(path).absolutePath());
    // The missing folders, innermost first.
    QStringList missing;
    for (QString folder = target; !QFileInfo(folder).exists(); folder = QFileInfo(folder).path()) {
        missing.prepend(folder);
        if (folder == QFileInfo(folder).path())
            break;
    }
    const QDir root;
    for (const QString& folder : missing) {
        // Another process may create it meanwhile; what counts is that it is there.
        if (!root.mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            && !QFileInfo(folder).isDir())
            return false;
    }
    return QFileInfo(target).isDir();
}
