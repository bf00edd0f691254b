#pragma once

#include "SoftwareVersion.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// Reads the fixed file version of an executable: the version note that our own build writes
// into ELF files, or the root of the version-information resource of a Windows PE file
// (32- or 64-bit, executable or DLL). Every read is bounds-checked: any malformed input
// yields std::nullopt.
namespace VersionInfo {

struct FixedVersion
{
    SoftwareVersion fileVersion;
    SoftwareVersion productVersion;
    friend bool operator==(const FixedVersion&, const FixedVersion&) = default;
};

// Name and type of our version note; the description starts with kSignature.
inline constexpr char kNoteOwner[] = "VERSIONINFO";
inline constexpr quint32 kNoteType = 1;
inline constexpr quint32 kSignature = 0xFEEF04BD;

std::optional<FixedVersion> fromElf(QByteArrayView image);
std::optional<FixedVersion> fromPe(QByteArrayView image);
// Tries ELF, then PE.
std::optional<FixedVersion> fromImage(QByteArrayView image);
// Maps the file read-only; a missing, unreadable or special file gives std::nullopt.
std::optional<FixedVersion> fromFile(const QString& path);

// The file version of the file at path (fromFile), or with no path the running program's own.
std::optional<SoftwareVersion> fileVersionOf(const QString& path = {});

} // namespace VersionInfo
