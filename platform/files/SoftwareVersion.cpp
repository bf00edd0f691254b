/*
 * Reads, prints, formats and compares four-part versions. parse trims the text, then reads exactly
 * four dot-separated digit runs and refuses a part as soon as it passes 65535. toString and format
 * write the parts back, and isNewer orders two versions part by part.
 */
#include "SoftwareVersion.h"

#include "platform/Trim.h"

#include <algorithm>

std::optional<SoftwareVersion> SoftwareVersion::parse(QStringView text)
{
    text = Trim::spacesTabsAndLineBreaks(text);

    SoftwareVersion version;
    qsizetype pos = 0;
    // Each pass reads one part, and every part but the first needs a dot before it: "1.2.3" fails
    // on the fourth pass, and "1.2.3.4.5" fails the length check after the loop.
    for (std::size_t i = 0; i < version.parts.size(); ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != u'.')
                return std::nullopt;
            ++pos;
        }
        const qsizetype first = pos;
        quint32 value = 0;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            value = value * 10 + (text[pos].unicode() - u'0');
            // Checked after every digit, so value never grows far past the bound: "65536" fails at
            // its last digit, while "0065535" passes because leading zeros keep value at 0.
            if (value > 0xFFFF)
                return std::nullopt;
            ++pos;
        }
        if (pos == first)
            return std::nullopt;
        version.parts[i] = quint16(value);
    }
    if (pos != text.size())
        return std::nullopt;
    return version;
}

QString SoftwareVersion::toString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

QString SoftwareVersion::format(const QString& fmt) const
{
    QString out;
    std::size_t next = 0;
    // One pass over fmt. next counts the parts used so far, so a fifth conversion finds next equal
    // to 4 and is copied as written.
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != u'%') {
            out += fmt[i];
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool leftAlign = false;
        bool zeroPad = false;
        // Flags may repeat in any order. When both are given, "-" wins, because the fill below
        // ignores zeroPad for left alignment.
        for (; j < fmt.size() && (fmt[j] == u'-' || fmt[j] == u'0'); ++j)
            (fmt[j] == u'-' ? leftAlign : zeroPad) = true;
        int width = 0;
        // Only ASCII digits count, and the width stops at 64: "%099d" pads to 64 characters.
        for (; j < fmt.size() && fmt[j].isDigit() && fmt[j].unicode() < 128; ++j)
            width = std::min(width * 10 + (fmt[j].unicode() - '0'), 64);
        // A "%" with flags but nothing after them is copied to the end. Past the fourth part, the
        // "%", flags and width are copied here, and the letter is copied as an ordinary character
        // on the next pass.
        if (j >= fmt.size() || next >= parts.size()) {
            out += fmt.mid(i, j - i);
            i = j - 1;
            continue;
        }
        int base = 0;
        bool upper = false;
        switch (fmt[j].unicode()) {
        case 'd':
        case 'i':
        case 'u':
            base = 10;
            break;
        case 'x':
            base = 16;
            break;
        case 'X':
            base = 16;
            upper = true;
            break;
        case 'o':
            base = 8;
            break;
        default:
            break;
        }
        if (base == 0) {
            out += fmt.mid(i, j - i + 1);
            i = j;
            continue;
        }
        QString number = QString::number(parts[next++], base);
        if (upper)
            number = number.toUpper();
        // Part 10 with "%04X" gives "000A", and with "%-4d" gives "10  ".
        const QChar fill = zeroPad && !leftAlign ? u'0' : u' ';
        out += leftAlign ? number.leftJustified(width, fill) : number.rightJustified(width, fill);
        i = j;
    }
    return out;
}

bool isNewer(const SoftwareVersion& candidate, const SoftwareVersion& current)
{
    // True only when current sorts strictly before candidate, so equal versions are not newer.
    return std::lexicographical_compare(current.parts.begin(), current.parts.end(), candidate.parts.begin(),
                                        candidate.parts.end());
}
