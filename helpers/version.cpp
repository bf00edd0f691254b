/*
 * Formats a file's version through VersionInfo; empty text when it has none.
 */
#include "header.h"

#include "platform/files/VersionInfo.h"

QString GetSoftwareVersion(const QString& FileName, const QString& Fmt)
{
    const auto version = VersionInfo::fileVersionOf(FileName);
    return version ? version->format(Fmt) : QString();
}
