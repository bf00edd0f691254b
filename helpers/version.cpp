#include "header.h"

#include "platform/files/VersionInfo.h"

QString GetSoftwareVersion(const QString& FileName, const QString& Fmt)
{
    const QString path = FileName.isEmpty() ? QStringLiteral("/proc/self/exe") : FileName;
    const auto version = VersionInfo::fromFile(path);
    if (!version)
        return {};
    return VersionInfo::format(Fmt, version->fileVersion);
}
