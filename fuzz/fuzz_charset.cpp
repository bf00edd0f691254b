// The character set choice and decoding of an HTTP response on an arbitrary content type and
// body. Input: content type NUL body.
//
// Beyond not crashing: a declared set is quoted from the content type or the body as written,
// and when none is declared, or the name is not known, every byte becomes the character of the
// same code.

#include "platform/net/CharsetDecoding.h"

#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype nul = input.indexOf('\0');
    const QByteArrayView contentType = nul < 0 ? QByteArrayView() : input.first(nul);
    const QByteArrayView body = nul < 0 ? input : input.sliced(nul + 1);

    const QByteArray declared = CharsetDecoding::declaredCharset(contentType, body);
    if (!declared.isEmpty() && !contentType.contains(declared) && !body.contains(declared))
        std::abort();
    const QString text = CharsetDecoding::decode(contentType, body);
    const bool known = !declared.isEmpty() && QStringDecoder(declared.constData()).isValid();
    if (!known && text != QString::fromLatin1(body))
        std::abort();
    return 0;
}
