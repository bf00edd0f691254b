// The byte stream a page given as text is loaded from, on arbitrary text (UTF-16LE, lone
// surrogates and NULs included) in one of several system character sets.
// Input: one byte choosing the set, then the text.
//
// Checked beyond not crashing: the lines are the text up to its first NUL split at CR, LF and
// CR LF; in UTF-8 the stream is the mark and the lines each followed by CR LF; in Latin-1 every
// character is one byte ("?" where the set has none); in every set the stream ends in CR LF when
// there is a line.

#include "LineOracle.h"
#include "platform/ui/HtmlStream.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::array kCodesets {"UTF-8",       "ISO-8859-1", "ANSI_X3.4-1968", "CP1252",
                                "ISO-8859-15", "KOI8-R",     "SHIFT_JIS",      "EUC-JP",
                                "GB18030",     "BIG5",       "ISO-2022-JP"};

QByteArray expectedLatin1(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char16_t c = line[i].unicode();
            out += c <= 0xFF ? char(c) : '?';
            if (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate())
                ++i; // one character, one "?"
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray codeset = kCodesets[data[0] % kCodesets.size()];
    QString text((qsizetype(size) - 1) / 2, Qt::Uninitialized);
    std::memcpy(text.data(), data + 1, std::size_t(text.size()) * 2); // data + 1 is not aligned

    const QStringList lines = HtmlStream::lines(text);
    if (lines != linesByRules(text.left(text.indexOf(QChar(u'\0')))))
        std::abort();
    const QByteArray stream = HtmlStream::bytes(text, codeset);
    QString joined;
    for (const QString& line : lines)
        joined += line + QStringLiteral("\r\n");
    if (codeset == "UTF-8" && stream != "\xEF\xBB\xBF" + joined.toUtf8())
        std::abort();
    if (codeset == "ISO-8859-1" && stream != expectedLatin1(lines))
        std::abort();
    if (!lines.isEmpty() && !stream.endsWith("\r\n"))
        std::abort();
    return 0;
}
