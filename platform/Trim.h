#pragma once

// The program's trimming rules, side by side. Each removes its own set of characters from both
// ends of a text and keeps everything between.

#include <QString>
#include <QStringView>

namespace Trim {

template<typename IsTrimmed>
QStringView ends(QStringView text, IsTrimmed isTrimmed)
{
    while (!text.isEmpty() && isTrimmed(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isTrimmed(text.back()))
        text.chop(1);
    return text;
}

// Everything up to U+0020: blanks and control characters. For texts shown or saved.
inline QString controlsAndSpaces(QStringView text)
{
    return ends(text, [](QChar c) { return c <= u' '; }).toString();
}

// Space and tab: the blanks of a settings-file line.
inline QString spacesAndTabs(QStringView text)
{
    return ends(text, [](QChar c) { return c == u' ' || c == u'\t'; }).toString();
}

// Space, tab, CR and LF: what may stand around a one-line reply.
inline QStringView spacesTabsAndLineBreaks(QStringView text)
{
    return ends(text, [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; });
}

} // namespace Trim
