#pragma once

#include <QStringList>

// The lines of a text by the rules both line splitters follow: a line ends at CR, LF or CR LF,
// and a break at the very end starts no further line. Written apart from either splitter.
inline QStringList linesByRules(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(u'\n');
    if (text.endsWith(u'\n'))
        lines.removeLast();
    return lines;
}
