/*
 * Reads the fixed file and product versions from an executable image, either from a note in an ELF
 * file or from the version resource of a PE file. Reader bounds-checks every multi-byte read and
 * returns nullopt past the end, so each parser checks each optional before use and gives up at the
 * first field it cannot read. fromImage tries ELF first and then PE. fromFile maps or reads a
 * regular file and hands its bytes to fromImage, and fileVersionOf reads the running program's own
 * file when the path is empty.
 */
#include "VersionInfo.h"

#include <QFile>

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VersionInfo {
namespace {

// A bounds-checked little/big-endian view over untrusted bytes.
class Reader
{
public:
    Reader(QByteArrayView data, bool bigEndian = false)
        : m_data(data)
        , m_bigEndian(bigEndian)
    {
    }

    // Written as a subtraction so the sum cannot overflow: offset 10 with length 2^64-1 on a
    // 20-byte view is refused, where offset + length would wrap to 9.
    bool has(quint64 offset, quint64 length) const
    {
        const auto size = static_cast<quint64>(m_data.size());
        return offset <= size && length <= size - offset;
    }

    std::optional<quint64> read(quint64 offset, int width) const
    {
        if (!has(offset, static_cast<quint64>(width)))
            return std::nullopt;
        quint64 value = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_data.data()) + offset;
        for (int i = 0; i < width; ++i) {
            // Big-endian puts the first byte highest: bytes 0x12 0x34 read as 0x1234, and
            // little-endian reads them as 0x3412.
            const int shift = m_bigEndian ? 8 * (width - 1 - i) : 8 * i;
            value |= static_cast<quint64>(bytes[i]) << shift;
        }
        return value;
    }
    std::optional<quint64> u16(quint64 offset) const { return read(offset, 2); }
    std::optional<quint64> u32(quint64 offset) const { return read(offset, 4); }
    std::optional<quint64> u64(quint64 offset) const { return read(offset, 8); }

    // An out-of-range slice is empty. A name compared with it then fails to match, and a
    // description read from it fails its signature read.
    QByteArrayView slice(quint64 offset, quint64 length) const
    {
        if (!has(offset, length))
            return {};
        return m_data.sliced(static_cast<qsizetype>(offset), static_cast<qsizetype>(length));
    }

private:
    QByteArrayView m_data;
    bool m_bigEndian;
};

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8. Values stay small enough that adding
// 3 cannot wrap, since they come from 32-bit fields.
quint64 align4(quint64 value)
{
    return (value + 3) & ~quint64(3);
}

// The description of our note, always little-endian whatever the ELF byte order.
std::optional<FixedVersion> parseNoteDescription(QByteArrayView desc)
{
    const Reader r(desc);
    // A description too short for the signature gives nullopt, which never equals kSignature.
    if (r.u32(0) != kSignature)
        return std::nullopt;
    FixedVersion v;
    // File version parts sit at bytes 4 to 11 and product version parts at 12 to 19, each 16 bits.
    for (int i = 0; i < 4; ++i) {
        const auto file = r.u16(4 + 2 * i);
        const auto product = r.u16(12 + 2 * i);
        if (!file || !product)
            return std::nullopt;
        v.fileVersion.parts[i] = static_cast<quint16>(*file);
        v.productVersion.parts[i] = static_cast<quint16>(*product);
    }
    return v;
}

// Walks the notes in [offset, offset + size) for ours. Every area walked is charged to budget:
// crafted headers could point thousands of sections and segments at the same large area and make
// the walk quadratic in the file size.
std::optional<FixedVersion> findNote(const Reader& r, quint64 offset, quint64 size, quint64& budget)
{
    if (!r.has(offset, size) || size > budget)
        return std::nullopt;
    budget -= size;
    const quint64 end = offset + size;
    quint64 pos = offset;
    // Each note starts with three 32-bit words. The dereferences below cannot fail, because
    // has(offset, size) held and pos never passes end.
    while (end - pos >= 12) {
        const auto nameSize = r.u32(pos);
        const auto descSize = r.u32(pos + 4);
        const auto type = r.u32(pos + 8);
        const quint64 namePos = pos + 12;
        const quint64 descPos = namePos + align4(*nameSize);
        // A note whose name or padded description runs past the area ends the search of this whole
        // area, because the following headers can no longer be located.
        if (descPos > end || align4(*descSize) > end - descPos)
            return std::nullopt;
        const QByteArrayView name = r.slice(namePos, *nameSize);
        // The name must equal all sizeof kNoteOwner bytes, with the same length.
        if (*type == kNoteType && name == QByteArrayView(kNoteOwner, sizeof kNoteOwner))
            return parseNoteDescription(r.slice(descPos, *descSize));
        pos = descPos + align4(*descSize);
    }
    return std::nullopt;
}

// Maps an address relative to the image to a file offset through the 40-byte section headers. The
// first section whose span from its virtual address covers rva wins, and the span is the larger of
// its virtual and raw sizes. For example, a section at 0x2000 with raw data at 0x400 maps 0x2010
// to 0x410.
std::optional<quint64> rvaToOffset(const Reader& r, quint64 sectionTable, quint64 sectionCount, quint64 rva)
{
    for (quint64 i = 0; i < sectionCount; ++i) {
        const quint64 s = sectionTable + 40 * i;
        const auto virtualSize = r.u32(s + 8);
        const auto virtualAddress = r.u32(s + 12);
        const auto rawSize = r.u32(s + 16);
        const auto rawPointer = r.u32(s + 20);
        if (!virtualSize || !virtualAddress || !rawSize || !rawPointer)
            return std::nullopt;
        const quint64 extent = std::max(*virtualSize, *rawSize);
        if (rva >= *virtualAddress && rva - *virtualAddress < extent) {
            const quint64 delta = rva - *virtualAddress;
            // The address lies in a section but beyond its raw data, where no file bytes stand
            // behind it.
            if (delta >= *rawSize)
                return std::nullopt;
            return *rawPointer + delta;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<FixedVersion> fromElf(QByteArrayView image)
{
    // Sixteen bytes cover the identification block that the checks below read.
    if (image.size() < 16 || std::memcmp(image.data(), "\x7f" "ELF", 4) != 0)
        return std::nullopt;
    const char elfClass = image[4];
    const char encoding = image[5];
    // Class 1 or 2 means 32- or 64-bit, and encoding 1 or 2 means little- or big-endian. Any other
    // value is refused.
    if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2))
        return std::nullopt;
    const bool is64 = elfClass == 2;
    const Reader r(image, encoding == 2);
    const int word = is64 ? 8 : 4;
    // In a sound file the note sections and the note segments each cover a note at most once.
    quint64 noteBudget = 2 * static_cast<quint64>(image.size());

    // Section headers first; program headers serve a file whose section table was stripped.
    const auto shoff = r.read(is64 ? 0x28 : 0x20, word);
    const auto shentsize = r.u16(is64 ? 0x3A : 0x2E);
    const auto shnum = r.u16(is64 ? 0x3C : 0x30);
    // An offset of 0 means there is no section table. An entry size below a full header would make
    // the field reads overlap the next entry.
    if (shoff && shentsize && shnum && *shoff != 0 && *shentsize >= quint64(is64 ? 64 : 40)) {
        for (quint64 i = 0; i < *shnum; ++i) {
            const quint64 sh = *shoff + i * *shentsize;
            const auto type = r.u32(sh + 4);
            // A header past the end of the file stops the walk, since the later headers lie
            // further on.
            if (!type)
                break;
            if (*type != 7) // SHT_NOTE
                continue;
            const auto offset = r.read(sh + (is64 ? 0x18 : 0x10), word);
            const auto size = r.read(sh + (is64 ? 0x20 : 0x14), word);
            if (offset && size)
                if (auto v = findNote(r, *offset, *size, noteBudget))
                    return v;
        }
    }

    const auto phoff = r.read(is64 ? 0x20 : 0x1C, word);
    const auto phentsize = r.u16(is64 ? 0x36 : 0x2A);
    const auto phnum = r.u16(is64 ? 0x38 : 0x2C);
    // Without a usable program header table, a file whose sections held no note gives nullopt.
    if (!phoff || !phentsize || !phnum || *phoff == 0 || *phentsize < quint64(is64 ? 56 : 32))
        return std::nullopt;
    for (quint64 i = 0; i < *phnum; ++i) {
        const quint64 ph = *phoff + i * *phentsize;
        const auto type = r.u32(ph);
        if (!type)
            break;
        if (*type != 4) // PT_NOTE
            continue;
        const auto offset = r.read(ph + (is64 ? 0x08 : 0x04), word);
        const auto size = r.read(ph + (is64 ? 0x20 : 0x10), word);
        if (offset && size)
            if (auto v = findNote(r, *offset, *size, noteBudget))
                return v;
    }
    return std::nullopt;
}

std::optional<FixedVersion> fromPe(QByteArrayView image)
{
    const Reader r(image);
    if (r.u16(0) != 0x5A4D) // "MZ"
        return std::nullopt;
    const auto peOffset = r.u32(0x3C);
    if (!peOffset || r.u32(*peOffset) != 0x00004550) // "PE\0\0"
        return std::nullopt;
    // The COFF header follows the four-byte signature. It holds the section count at +2 and the
    // optional header size at +16, and the optional header starts at +20.
    const quint64 coff = *peOffset + 4;
    const auto sectionCount = r.u16(coff + 2);
    const auto optionalSize = r.u16(coff + 16);
    if (!sectionCount || !optionalSize)
        return std::nullopt;
    const quint64 optional = coff + 20;
    const auto magic = r.u16(optional);
    quint64 directoryCountAt = 0;
    // The PE32 and PE32+ optional headers place the directory count at 92 and 108 respectively.
    if (magic == 0x10B)
        directoryCountAt = 92;
    else if (magic == 0x20B)
        directoryCountAt = 108;
    else
        return std::nullopt;
    const auto directoryCount = r.u32(optional + directoryCountAt);
    // The resource directory is entry index 2, so at least three entries are needed, and all three
    // must fit in the declared optional header.
    if (!directoryCount || *directoryCount < 3 || directoryCountAt + 4 + 3 * 8 > *optionalSize)
        return std::nullopt;
    const auto resourceRva = r.u32(optional + directoryCountAt + 4 + 2 * 8);
    if (!resourceRva || *resourceRva == 0)
        return std::nullopt;
    // The section table follows the optional header at its declared size, whatever the magic
    // implies.
    const quint64 sectionTable = optional + *optionalSize;
    const auto resourceBase = rvaToOffset(r, sectionTable, *sectionCount, *resourceRva);
    if (!resourceBase)
        return std::nullopt;

    // Three levels: type (RT_VERSION = 16), then the first name, then the first language.
    quint64 directory = *resourceBase;
    // Each directory has a 16-byte header with named and id entry counts at 12 and 14, followed by
    // 8-byte entries. Level 0 accepts only id 16, and levels 1 and 2 take their first entry.
    // Targets are offsets from the start of the resource area.
    for (int level = 0; level < 3; ++level) {
        const auto named = r.u16(directory + 12);
        const auto ids = r.u16(directory + 14);
        if (!named || !ids)
            return std::nullopt;
        std::optional<quint64> next;
        for (quint64 i = 0; i < *named + *ids; ++i) {
            const quint64 entry = directory + 16 + 8 * i;
            const auto name = r.u32(entry);
            const auto target = r.u32(entry + 4);
            if (!name || !target)
                return std::nullopt;
            if (level == 0 && *name != 16)
                continue;
            const bool isDirectory = (*target & 0x80000000u) != 0;
            // The high bit marks a subdirectory. Levels 0 and 1 must lead to directories and level
            // 2 to a data entry, otherwise the tree is refused.
            if (isDirectory != (level < 2))
                return std::nullopt;
            next = *resourceBase + (*target & 0x7FFFFFFFu);
            break;
        }
        if (!next)
            return std::nullopt;
        directory = *next;
    }

    // The data entry holds the block's address, relative to the image, and its size.
    const auto dataRva = r.u32(directory);
    const auto dataSize = r.u32(directory + 4);
    if (!dataRva || !dataSize)
        return std::nullopt;
    const auto block = rvaToOffset(r, sectionTable, *sectionCount, *dataRva);
    if (!block || !r.has(*block, *dataSize))
        return std::nullopt;
    const Reader v(r.slice(*block, *dataSize));

    // VS_VERSIONINFO: wLength, wValueLength, wType, L"VS_VERSION_INFO", padding, VS_FIXEDFILEINFO.
    const auto valueLength = v.u16(2);
    static const char16_t key[] = u"VS_VERSION_INFO";
    // std::size counts the terminating zero, so 16 units are compared, starting after the three
    // 16-bit header fields.
    for (quint64 i = 0; i < std::size(key); ++i)
        if (v.u16(6 + 2 * i) != quint64(key[i]))
            return std::nullopt;
    // 6 + 2 * 16 = 38, rounded up to 40.
    const quint64 fixed = align4(6 + 2 * std::size(key));
    // A value shorter than 52 bytes is refused.
    if (!valueLength || *valueLength < 52 || v.u32(fixed) != kSignature)
        return std::nullopt;
    const auto fileMs = v.u32(fixed + 8);
    const auto fileLs = v.u32(fixed + 12);
    const auto productMs = v.u32(fixed + 16);
    const auto productLs = v.u32(fixed + 20);
    if (!fileMs || !fileLs || !productMs || !productLs)
        return std::nullopt;
    FixedVersion result;
    // Each pair gives two parts, high half first: fileMs 0x00010002 and fileLs 0x00030004 give
    // 1.2.3.4.
    result.fileVersion.parts = {quint16(*fileMs >> 16), quint16(*fileMs), quint16(*fileLs >> 16), quint16(*fileLs)};
    result.productVersion.parts
        = {quint16(*productMs >> 16), quint16(*productMs), quint16(*productLs >> 16), quint16(*productLs)};
    return result;
}

std::optional<FixedVersion> fromImage(QByteArrayView image)
{
    if (auto v = fromElf(image))
        return v;
    return fromPe(image);
}

std::optional<FixedVersion> fromFile(const QString& path)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A path that cannot be opened gives nullopt.
    if (fd < 0)
        return std::nullopt;
    struct stat status = {};
    QFile file;
    // Only regular files are read. Until QFile takes the descriptor it is closed by hand.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // An empty file holds no version. From here QFile closes the descriptor when it goes out of
    // scope.
    if (file.size() <= 0)
        return std::nullopt;
    const qint64 size = file.size();
    // Mapping avoids copying the image. The result holds plain numbers, so unmapping before the
    // return leaves it intact.
    if (const uchar* mapped = file.map(0, size)) {
        auto result = fromImage(QByteArrayView(reinterpret_cast<const char*>(mapped), size));
        file.unmap(const_cast<uchar*>(mapped));
        return result;
    }
    // When mapping fails, the whole file is read into memory instead.
    return fromImage(file.readAll());
}

} // namespace VersionInfo

namespace VersionInfo {

std::optional<SoftwareVersion> fileVersionOf(const QString& path)
{
    // An empty path means the running program's own executable, reached through the Linux process
    // link.
    const auto version = fromFile(path.isEmpty() ? QStringLiteral("/proc/self/exe") : path);
    return version ? std::optional(version->fileVersion) : std::nullopt;
}

} // namespace VersionInfo
