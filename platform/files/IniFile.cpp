#include "IniFile.h"

#include "SaveFile.h"
#include "platform/HarrowfinchError.h"
#include "platform/Trim.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace IniFile {

namespace {

// The file is handled as a sequence of code units (bytes, or UTF-16LE pairs) so that every
// byte the write does not change is copied as it is, even bytes the codec cannot decode.
class Text
{
public:
    explicit Text(const QByteArray& bytes)
        : m_bytes(bytes)
    {
        if (bytes.startsWith("\xFF\xFE")) {
            m_encoding = QStringConverter::Utf16LE;
            m_unit = 2;
            m_begin = 2;
        } else if (bytes.startsWith("\xEF\xBB\xBF")) {
            m_encoding = QStringConverter::Utf8;
            m_begin = 3;
        }
    }

    qsizetype begin() const { return m_begin; }
    qsizetype end() const { return m_bytes.size(); }
    int unit() const { return m_unit; }

    // The code unit at byte offset i; a trailing odd byte of a UTF-16 file reads as 0xFFFF.
    char16_t at(qsizetype i) const
    {
        if (m_unit == 1)
            return char16_t(uchar(m_bytes[i]));
        if (i + 1 >= m_bytes.size())
            return 0xFFFF;
        return char16_t(uchar(m_bytes[i]) | (uchar(m_bytes[i + 1]) << 8));
    }

    QString decode(qsizetype from, qsizetype to) const
    {
        // The file's own mark is skipped already; a U+FEFF at the start of a name is part of it.
        QStringDecoder decoder(m_encoding,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(m_bytes).sliced(from, to - from));
    }
    QByteArray encode(const QString& text) const
    {
        QStringEncoder encoder(m_encoding, QStringConverter::Flag::Stateless);
        return encoder.encode(text);
    }

    bool isBlank(qsizetype i) const { return at(i) == u' ' || at(i) == u'\t'; }

    // [from, to) without leading and trailing blanks.
    std::pair<qsizetype, qsizetype> trimmed(qsizetype from, qsizetype to) const
    {
        while (from < to && isBlank(from))
            from += m_unit;
        while (to > from && isBlank(to - m_unit))
            to -= m_unit;
        return {from, to};
    }

    qsizetype find(char16_t c, qsizetype from, qsizetype to) const
    {
        for (qsizetype i = from; i < to; i += m_unit) {
            if (at(i) == c)
                return i;
        }
        return -1;
    }

private:
    const QByteArray& m_bytes;
    QStringConverter::Encoding m_encoding = QStringConverter::System;
    int m_unit = 1;
    qsizetype m_begin = 0;
};

struct Line
{
    enum Kind
    {
        Blank,
        Comment,
        Section,
        Key
    };
    Kind kind = Blank;
    qsizetype begin = 0;
    qsizetype contentEnd = 0; // before CR LF or LF
    qsizetype end = 0; // after the line break, if any
    // Section: the name; Key: the name before "=", both without blanks.
    qsizetype nameBegin = 0;
    qsizetype nameEnd = 0;
    qsizetype equals = -1; // Key: offset of "=", -1 for a line without one
};

Line classify(const Text& text, qsizetype begin, qsizetype contentEnd, qsizetype end)
{
    Line line;
    line.begin = begin;
    line.contentEnd = contentEnd;
    line.end = end;
    const auto [from, to] = text.trimmed(begin, contentEnd);
    if (from == to)
        return line;
    if (text.at(from) == u';') {
        line.kind = Line::Comment;
    } else if (text.at(from) == u'[') {
        line.kind = Line::Section;
        const qsizetype close = text.find(u']', from, to);
        std::tie(line.nameBegin, line.nameEnd) = text.trimmed(from + text.unit(), close < 0 ? to : close);
    } else {
        line.kind = Line::Key;
        line.equals = text.find(u'=', from, to);
        std::tie(line.nameBegin, line.nameEnd) = text.trimmed(from, line.equals < 0 ? to : line.equals);
    }
    return line;
}

QList<Line> splitLines(const Text& text)
{
    QList<Line> lines;
    const int unit = text.unit();
    qsizetype begin = text.begin();
    for (qsizetype i = begin; i < text.end(); i += unit) {
        if (text.at(i) != u'\n')
            continue;
        const qsizetype contentEnd = i - unit >= begin && text.at(i - unit) == u'\r' ? i - unit : i;
        lines.append(classify(text, begin, contentEnd, i + unit));
        begin = i + unit;
    }
    if (begin < text.end())
        lines.append(classify(text, begin, text.end(), text.end()));
    return lines;
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QByteArray applyOne(const QByteArray& original, const QString& sectionName, const QString& key,
                    const QString& value)
{
    // A UTF-16 file that ends in half a code unit is edited as if a zero byte completed that
    // unit: text added after it would otherwise be read one byte out of step (and be added
    // again at every save).
    if (original.startsWith("\xFF\xFE") && original.size() % 2 != 0) {
        const QByteArray completed = original + '\0';
        const QByteArray result = applyOne(completed, sectionName, key, value);
        return result == completed ? original : result;
    }
    const Text text(original);
    const QList<Line> lines = splitLines(text);
    const QString wantedSection = Trim::spacesAndTabs(sectionName);
    const QString wantedKey = Trim::spacesAndTabs(key);
    const QString crlf = QStringLiteral("\r\n");

    qsizetype section = -1;
    for (qsizetype i = 0; i < lines.size() && section < 0; ++i) {
        const Line& l = lines[i];
        if (l.kind == Line::Section && sameName(text.decode(l.nameBegin, l.nameEnd), wantedSection))
            section = i;
    }

    QByteArray result = original;
    if (section < 0) {
        QString added;
        if (text.end() > text.begin() && text.at(text.end() - text.unit()) != u'\n')
            added += crlf;
        added += u'[' + wantedSection + u']' + crlf + wantedKey + u'=' + value + crlf;
        return result.append(text.encode(added));
    }

    qsizetype lastKeyLine = section;
    for (qsizetype i = section + 1; i < lines.size() && lines[i].kind != Line::Section; ++i) {
        const Line& l = lines[i];
        if (l.kind != Line::Key)
            continue;
        lastKeyLine = i;
        if (!sameName(text.decode(l.nameBegin, l.nameEnd), wantedKey))
            continue;
        // A line that is only the key's name is that key, without a value so far.
        if (l.equals >= 0) {
            const auto [valueBegin, valueEnd] = text.trimmed(l.equals + text.unit(), l.contentEnd);
            if (text.decode(valueBegin, valueEnd) == value)
                return original;
        }
        const QByteArray keyBytes = original.sliced(l.nameBegin, l.nameEnd - l.nameBegin);
        return result.replace(l.begin, l.contentEnd - l.begin, keyBytes + text.encode(u'=' + value));
    }

    const Line& after = lines[lastKeyLine];
    QString added = wantedKey + u'=' + value + crlf;
    if (after.end == after.contentEnd) // the file's last line, without a line break
        added.prepend(crlf);
    return result.insert(after.end, text.encode(added));
}

[[noreturn]] void failWrite(const QString& path)
{
    throw HarrowfinchError(QStringLiteral("Unable to write to ") + path);
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Why the names and values cannot be written, or nothing: a line break would end the line and
// start another one, which the file would then read as a key or a section of its own.
QString lineBreakIn(const QString& section, const QList<Entry>& entries)
{
    if (hasLineBreak(section))
        return QStringLiteral("the section name holds a line break");
    for (const Entry& e : entries) {
        if (hasLineBreak(e.key))
            return QStringLiteral("a key name holds a line break");
        if (hasLineBreak(e.value))
            return QStringLiteral("the value of %1 holds a line break").arg(e.key);
    }
    return QString();
}

// Gives the replacement the existing file's mode, and its owner and group where we may. Root
// may set both; an owner may give the file any group it belongs to, so a saver who shares the
// group of another user's file keeps that group, though the file becomes the saver's own.
bool takeOverOwnership(QSaveFile& file, const QString& path)
{
    struct stat existing
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &existing) != 0)
        return false;
    const int fd = file.handle();
    struct stat replacement
    {
    };
    if (fd < 0 || ::fstat(fd, &replacement) != 0)
        return false;
    // Each on its own: a refused owner must not cost the group. Refusals are fine (the file
    // keeps what its saver may give it); fortify's unused-result check wants them named.
    if (existing.st_uid != replacement.st_uid) {
        [[maybe_unused]] const int refused = ::fchown(fd, existing.st_uid, gid_t(-1));
    }
    if (existing.st_gid != replacement.st_gid) {
        [[maybe_unused]] const int refused = ::fchown(fd, uid_t(-1), existing.st_gid);
    }
    // After the owner and group: changing either clears the set-id bits.
    return ::fchmod(fd, existing.st_mode & 07777) == 0;
}

} // namespace

QByteArray withValues(const QByteArray& original, const QString& section, const QList<Entry>& entries)
{
    if (const QString why = lineBreakIn(section, entries); !why.isEmpty())
        throw HarrowfinchError(QStringLiteral("Cannot write to an initialisation file: ") + why);
    QByteArray bytes = original;
    for (const Entry& e : entries)
        bytes = applyOne(bytes, section, e.key, e.value);
    return bytes;
}

QByteArray withValue(const QByteArray& original, const QString& section, const QString& key,
                     const QString& value)
{
    return withValues(original, section, {{key, value}});
}

void writeValues(const QString& path, const QString& section, const QList<Entry>& entries)
{
    if (const QString why = lineBreakIn(section, entries); !why.isEmpty())
        throw HarrowfinchError(QStringLiteral("Unable to write to %1: %2").arg(path, why));
    QByteArray original;
    const bool exists = QFileInfo::exists(path);
    if (exists) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            failWrite(path);
        original = file.readAll();
        if (file.error() != QFileDevice::NoError)
            failWrite(path);
    }

    const QByteArray updated = withValues(original, section, entries);
    if (exists && updated == original)
        return;

    // No direct-write fallback: a file that cannot be replaced atomically is not written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        failWrite(path);
    // The replacement takes over an existing file's mode and owner; a new file is private.
    if (exists ? !takeOverOwnership(file, path)
               : !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        failWrite(path);
    if (file.write(updated) != updated.size() || !commitSaveFile(file))
        failWrite(path);
}

} // namespace IniFile
