/*
 * Turns page text into a byte stream of CR LF-ended lines and back, using iconv for every set but
 * UTF-8. bytes() splits with lines(), ends each line with CR LF, then prefixes the UTF-8 mark or
 * hands the text to encode(). text() strips that mark or decodes through iconv. Both loops grow
 * their output buffer on E2BIG and replace what cannot be converted instead of failing.
 */
#include "HtmlStream.h"

#include "platform/HarrowfinchError.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <memory>

namespace {

struct IconvCloser
{
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using Iconv = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// Length of the UTF-8 sequence that starts with lead (1 for a stray byte).
int sequenceLength(unsigned char lead)
{
    // Continuation bytes 0x80–0xBF count as 1, so a broken sequence is skipped a byte at a time; a
    // lead of 0xE2 gives 3.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

QByteArray encode(const QString& text, const QByteArray& codeset)
{
    const Iconv cd(iconv_open(codeset.constData(), "UTF-8"));
    if (cd.get() == reinterpret_cast<iconv_t>(-1))
        throw HarrowfinchError(
            QStringLiteral("The character set %1 is not supported").arg(QString::fromLatin1(codeset)));

    QByteArray input = text.toUtf8();
    // Four output bytes per input byte plus slack is a first guess; grow() doubles the buffer and
    // keeps the write offset, because resize may move it.
    QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
    char* in = input.data();
    std::size_t inLeft = std::size_t(input.size());
    char* out = output.data();
    std::size_t outLeft = std::size_t(output.size());
    const auto grow = [&] {
        const qsizetype used = out - output.data();
        output.resize(output.size() * 2);
        out = output.data() + used;
        outLeft = std::size_t(output.size() - used);
    };
    while (inLeft > 0) {
        if (iconv(cd.get(), &in, &inLeft, &out, &outLeft) != std::size_t(-1))
            break;
        // Treating outLeft == 0 as lack of room too means the "?" below always has a byte to go
        // into.
        if (errno == E2BIG || outLeft == 0) {
            grow();
            continue;
        }
        // Not representable in the set (or a broken sequence): one "?" for the character.
        const std::size_t skip
            = std::min<std::size_t>(sequenceLength(static_cast<unsigned char>(*in)), inLeft);
        in += skip;
        inLeft -= skip;
        *out++ = '?';
        --outLeft;
    }
    // Flush any shift state the set keeps.
    if (outLeft < 16)
        grow();
    // A null input makes iconv write the set's closing shift sequence. Growing first leaves at
    // least 16 bytes, because the buffer starts at 16 or more and doubling adds its old size.
    if (iconv(cd.get(), nullptr, nullptr, &out, &outLeft) == std::size_t(-1))
        throw HarrowfinchError(QStringLiteral("The text could not be written in the character set %1")
                                   .arg(QString::fromLatin1(codeset)));
    output.truncate(out - output.data());
    return output;
}

} // namespace

QStringList HtmlStream::lines(const QString& text)
{
    QStringView rest(text);
    // For example, "a\r\nb\0c" is read as "a\r\nb".
    if (const qsizetype nul = rest.indexOf(QChar(u'\0')); nul >= 0)
        rest = rest.left(nul);
    QStringList result;
    qsizetype i = 0;
    while (i < rest.size()) {
        const qsizetype start = i;
        while (i < rest.size() && rest[i] != u'\r' && rest[i] != u'\n')
            ++i;
        result.append(rest.mid(start, i - start).toString());
        // A CR, an LF, or a CR then LF each end the line once, so "a\n\r" gives "a" and then "".
        if (i < rest.size() && rest[i] == u'\r')
            ++i;
        if (i < rest.size() && rest[i] == u'\n')
            ++i;
    }
    return result;
}

QByteArray HtmlStream::bytes(const QString& text, const QByteArray& codeset)
{
    QString joined;
    joined.reserve(text.size() + 16);
    for (const QString& line : lines(text))
        joined += line + QStringLiteral("\r\n");
    if (isUtf8(codeset))
        return QByteArrayLiteral("\xEF\xBB\xBF") + joined.toUtf8();
    return encode(joined, codeset);
}

QString HtmlStream::text(const QByteArray& bytes, const QByteArray& codeset)
{
    if (isUtf8(codeset)) {
        const QByteArrayView mark("\xEF\xBB\xBF");
        // Only a mark at the very start is dropped; fromUtf8 turns invalid sequences into
        // replacement characters.
        return QString::fromUtf8(bytes.startsWith(mark) ? QByteArrayView(bytes).sliced(mark.size()) : bytes);
    }
    const Iconv cd(iconv_open("UTF-8", codeset.constData()));
    if (cd.get() == reinterpret_cast<iconv_t>(-1))
        throw HarrowfinchError(
            QStringLiteral("The character set %1 is not supported").arg(QString::fromLatin1(codeset)));
    QByteArray input = bytes;
    QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
    char* in = input.data();
    std::size_t inLeft = std::size_t(input.size());
    char* out = output.data();
    std::size_t outLeft = std::size_t(output.size());
    while (inLeft > 0) {
        if (iconv(cd.get(), &in, &inLeft, &out, &outLeft) != std::size_t(-1))
            break;
        // Unlike encode(), only E2BIG grows the buffer here. Any other failure, including a
        // sequence cut off at the end, is handled as one undefined byte.
        if (errno == E2BIG) {
            const qsizetype used = out - output.data();
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = std::size_t(output.size() - used);
            continue;
        }
        // A byte the set does not define: the replacement character, and on.
        ++in;
        --inLeft;
        if (outLeft < 3) {
            const qsizetype used = out - output.data();
            output.resize(output.size() * 2);
            out = output.data() + used;
            outLeft = std::size_t(output.size() - used);
        }
        for (const char c : {'\xEF', '\xBF', '\xBD'})
            *out++ = c;
        outLeft -= 3;
    }
    output.truncate(out - output.data());
    return QString::fromUtf8(output);
}

QByteArray HtmlStream::localeCodeset()
{
    return QByteArray(nl_langinfo(CODESET));
}

bool HtmlStream::isUtf8(const QByteArray& codeset)
{
    // Case, hyphens and underscores are ignored: "utf-8", "UTF_8" and "Utf8" match, "UTF-16" does
    // not.
    QByteArray name = codeset.toUpper();
    name.replace('-', QByteArray()).replace('_', QByteArray());
    return name == "UTF8";
}
