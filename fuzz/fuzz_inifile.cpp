// The INI writer on an arbitrary existing file and an arbitrary section, key and value.
// Input: section NUL key NUL value NUL file bytes (missing parts are empty).
//
// For every input the write must not crash, and a line break in a name or the value must be
// refused with an error. Where the names can be written at all (no line
// break, no "]" in the section, no "=" in the key, a key that does not read as a comment or a
// section), the result must also
// - hold the value under that key in the first section of that name, read back by the rules;
// - keep every other line byte for byte: at most one line is rewritten (keeping its line
//   end), up to two lines are added in one place, and a last line without a line break may
//   gain one (a UTF-16 file that ends in half a code unit gains the zero byte completing it);
// - stay as it is when the same value is written again.

#include "platform/HarrowfinchError.h"
#include "platform/files/IniFile.h"

#include <QList>
#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

struct Layout
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    int unit = 1; // bytes per code unit
    qsizetype begin = 0; // after the byte-order mark
};

Layout layoutOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return {QStringConverter::Utf16LE, 2, 2};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {QStringConverter::Utf8, 1, 3};
    return {};
}

// The file's lines as byte slices, each with its line end; the mark is not part of any line.
QList<QByteArrayView> rawLines(const QByteArray& bytes, const Layout& layout)
{
    QList<QByteArrayView> lines;
    qsizetype begin = layout.begin;
    for (qsizetype i = layout.begin; i + layout.unit <= bytes.size(); i += layout.unit) {
        const bool newline = bytes[i] == '\n' && (layout.unit == 1 || bytes[i + 1] == '\0');
        if (newline) {
            lines.append(QByteArrayView(bytes).sliced(begin, i + layout.unit - begin));
            begin = i + layout.unit;
        }
    }
    if (begin < bytes.size())
        lines.append(QByteArrayView(bytes).sliced(begin));
    return lines;
}

QString decodeLine(QByteArrayView line, const Layout& layout)
{
    QStringDecoder decoder(layout.encoding,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(line);
    // The line end is LF or CR LF; any other CR is text.
    if (text.endsWith(u'\n'))
        text.chop(text.endsWith(QStringLiteral("\r\n")) ? 2 : 1);
    return text;
}

QString trimBlanks(const QString& s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && (s[from] == u' ' || s[from] == u'\t'))
        ++from;
    while (to > from && (s[to - 1] == u' ' || s[to - 1] == u'\t'))
        --to;
    return s.mid(from, to - from);
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(trimBlanks(a), trimBlanks(b), Qt::CaseInsensitive) == 0;
}

// What a reader of the rules finds under [section] key, or nothing.
std::optional<QString> readValue(QByteArray bytes, const QString& section, const QString& key)
{
    const Layout layout = layoutOf(bytes);
    if (layout.unit == 2 && bytes.size() % 2 != 0)
        bytes += '\0'; // a half code unit at the end reads as if completed, as the writer sees it
    bool inSection = false;
    bool sectionSeen = false;
    for (const QByteArrayView raw : rawLines(bytes, layout)) {
        const QString line = trimBlanks(decodeLine(raw, layout));
        if (line.startsWith(u'[')) {
            if (inSection)
                return std::nullopt; // only the first section of that name counts
            const qsizetype close = line.indexOf(u']');
            inSection = !sectionSeen && sameName(line.mid(1, close < 0 ? -1 : close - 1), section);
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        if (!inSection || line.isEmpty() || line.startsWith(u';'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals >= 0 && sameName(line.left(equals), key))
            return trimBlanks(line.mid(equals + 1));
    }
    return std::nullopt;
}

bool writable(const QString& section, const QString& key, const QString& value)
{
    const auto breaks = [](const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); };
    const QString k = trimBlanks(key);
    return !breaks(section) && !breaks(key) && !breaks(value) && !section.contains(u']')
        && !key.contains(u'=') && !k.startsWith(u';') && !k.startsWith(u'[');
}

// The line end of a line: CR LF, LF, or nothing for a last line without a break.
QByteArrayView lineEnd(QByteArrayView line, const Layout& layout)
{
    const QByteArrayView crlf = layout.unit == 1 ? QByteArrayView("\r\n") : QByteArrayView("\r\0\n\0", 4);
    const QByteArrayView lf = crlf.last(layout.unit);
    if (line.size() % layout.unit != 0) // ends in half a code unit
        return {};
    if (line.endsWith(crlf))
        return line.last(crlf.size());
    return line.endsWith(lf) ? line.last(lf.size()) : QByteArrayView();
}

// Every line of the original survives unchanged except for one rewritten line (same line end)
// and added lines in one place; the last line may gain a line break.
bool keepsOtherLines(QByteArray original, const QByteArray& result)
{
    const Layout layout = layoutOf(original);
    if (layout.unit == 2 && original.size() % 2 != 0 && result != original)
        original += '\0'; // a half code unit at the end is completed by any write
    if (layoutOf(result).begin != layout.begin && !original.isEmpty())
        return false;
    if (!original.isEmpty() && !result.startsWith(original.left(layout.begin)))
        return false;
    const QList<QByteArrayView> before = rawLines(original, layout);
    const QList<QByteArrayView> after = rawLines(result, layoutOf(result));
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
           && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const qsizetype removed = before.size() - head - tail;
    const qsizetype added = after.size() - head - tail;
    if (removed == 0)
        return added <= 2;
    if (removed != 1 || added < 1)
        return false;
    const QByteArrayView old = before[head];
    const QByteArrayView replacement = after[head];
    const QByteArrayView end = lineEnd(old, layout);
    if (added == 1) // rewritten, keeping its line end (or the lack of one)
        return lineEnd(replacement, layout) == end;
    // The file's last line, kept, gained a line break before added lines.
    return end.isEmpty() && tail == 0 && added <= 3 && replacement.startsWith(old)
        && replacement.size() == old.size() + 2 * layout.unit;
}

QByteArrayView nextPart(QByteArrayView& input)
{
    const qsizetype nul = input.indexOf('\0');
    const QByteArrayView part = nul < 0 ? input : input.first(nul);
    input = nul < 0 ? QByteArrayView() : input.sliced(nul + 1);
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString section = QString::fromUtf8(nextPart(input));
    const QString key = QString::fromUtf8(nextPart(input));
    const QString value = QString::fromUtf8(nextPart(input));
    const QByteArray original = input.toByteArray();

    const auto breaks = [](const QString& s) { return s.contains(u'\n') || s.contains(u'\r'); };
    const bool refused = breaks(section) || breaks(key) || breaks(value);
    QByteArray result;
    try {
        result = IniFile::withValue(original, section, key, value);
    } catch (const HarrowfinchError&) {
        if (!refused)
            std::abort();
        return 0;
    }
    if (refused || !writable(section, key, value))
        return 0;
    if (readValue(result, section, key) != trimBlanks(value))
        std::abort();
    if (!keepsOtherLines(original, result))
        std::abort();
    if (IniFile::withValue(result, section, key, value) != result)
        std::abort();
    return 0;
}
