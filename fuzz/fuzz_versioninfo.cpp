// The version reader on arbitrary bytes, as ELF and as PE.

#include "platform/files/VersionInfo.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView image(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto elf = VersionInfo::fromElf(image);
    const auto pe = VersionInfo::fromPe(image);
    // The magic numbers exclude each other, so at most one reader may find a version, and
    // fromImage must agree with it.
    if (elf && pe)
        std::abort();
    if (VersionInfo::fromImage(image) != (elf ? elf : pe))
        std::abort();
    return 0;
}
