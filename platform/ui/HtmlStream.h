#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The byte stream a page given as text is loaded from: its lines, each ended by CR LF (the
// last one included), in a character set of the system, beginning with the UTF-8
// byte-order mark when that set is UTF-8.
namespace HtmlStream {

// A line ends at CR, LF or CR LF; the text ends at its first NUL. A break at the very end
// starts no further line, so "a\n" is one line and "" none.
QStringList lines(const QString& text);

// The lines encoded in codeset (an iconv name such as "UTF-8" or "ISO-8859-1"); a character
// the set cannot represent becomes "?". Raises HarrowfinchError for an unknown codeset.
QByteArray bytes(const QString& text, const QByteArray& codeset);

// The text a reader of the stream finds: the bytes decoded from codeset, a leading UTF-8
// byte-order mark taken as the mark it is. Raises HarrowfinchError for an unknown codeset.
QString text(const QByteArray& bytes, const QByteArray& codeset);

// The character set of the user's locale (LC_CTYPE), e.g. "UTF-8" or "ANSI_X3.4-1968".
QByteArray localeCodeset();

bool isUtf8(const QByteArray& codeset);

} // namespace HtmlStream
