#pragma once

// Turns an HTTP response body into text by the character set the response declares. Pure
// functions of the Content-Type header and the body bytes: no I/O, no state.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

class QStringDecoder;

namespace CharsetDecoding {

// The character set the response declares, as written (not validated); empty when none.
// For an XML media type (text/xml, application/xml, anything ending in "+xml") it is the
// encoding of the document's XML declaration. For any other type it is the Content-Type's
// charset parameter or, failing that, the first <meta charset> / <meta http-equiv=
// "Content-Type" content="...; charset=..."> of the page's head.
QByteArray declaredCharset(QByteArrayView contentType, QByteArrayView body);

// The body decoded in one pass by declaredCharset(); when none is declared or the name is not
// known, each byte becomes the character of the same code (Latin-1).
QString decode(QByteArrayView contentType, QByteArrayView body);

// The bytes decoded in one pass from the locale's codeset.
QString decodeLocal(QByteArrayView bytes);

// Decodes in one pass into a buffer sized once (no second copy for large bodies).
QString decodeWith(QStringDecoder& decoder, QByteArrayView bytes);

// Called between two slices of a long decoding; returns false to stop it.
using Between = std::function<bool()>;
// The same text as decode() and decodeLocal(), for UTF-8 and Latin-1 made in slices of about
// kSliceBytes with `between` called after each but the last; nothing when `between` stopped it.
// Other character sets are decoded in one pass.
inline constexpr qsizetype kSliceBytes = 256 * 1024;
std::optional<QString> decodeInSlices(QByteArrayView contentType, QByteArrayView body,
                                      const Between& between);
std::optional<QString> decodeLocalInSlices(QByteArrayView bytes, const Between& between);

} // namespace CharsetDecoding
