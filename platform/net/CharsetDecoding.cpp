#include "CharsetDecoding.h"

#include <QStringDecoder>
#include <algorithm>

namespace CharsetDecoding {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && isSpace(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isSpace(v.back()))
        v.chop(1);
    return v;
}

QByteArrayView unquoted(QByteArrayView v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.sliced(1, v.size() - 2);
    return v;
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The value of parameter `name` in "type/subtype; name=value; ...".
QByteArrayView parameter(QByteArrayView header, QByteArrayView name)
{
    qsizetype semicolon = header.indexOf(';');
    while (semicolon >= 0) {
        header = header.sliced(semicolon + 1);
        semicolon = header.indexOf(';');
        const QByteArrayView part = semicolon < 0 ? header : header.first(semicolon);
        const qsizetype equals = part.indexOf('=');
        if (equals > 0 && equalsIgnoringCase(trimmed(part.first(equals)), name))
            return trimmed(unquoted(trimmed(part.sliced(equals + 1))));
    }
    return {};
}

bool isXmlType(QByteArrayView contentType)
{
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArrayView type = trimmed(semicolon < 0 ? contentType : contentType.first(semicolon));
    return equalsIgnoringCase(type, "text/xml") || equalsIgnoringCase(type, "application/xml")
        || (type.size() > 4 && equalsIgnoringCase(type.last(4), "+xml"));
}

// The encoding of an XML declaration that opens the document (after an optional UTF-8 BOM).
QByteArrayView xmlDeclarationEncoding(QByteArrayView body)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    if (!body.startsWith("<?xml"))
        return {};
    const qsizetype end = body.indexOf("?>");
    if (end < 0)
        return {};
    QByteArrayView declaration = body.first(end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    declaration = trimmed(declaration.sliced(at + 8));
    if (!declaration.startsWith('='))
        return {};
    declaration = trimmed(declaration.sliced(1));
    if (declaration.isEmpty() || (declaration.front() != '"' && declaration.front() != '\''))
        return {};
    const qsizetype close = declaration.indexOf(declaration.front(), 1);
    return close < 0 ? QByteArrayView() : trimmed(declaration.sliced(1, close - 1));
}

// Reads the attributes of a tag from `pos` (just after its name) to its '>'.
class AttributeReader
{
public:
    AttributeReader(QByteArrayView text, qsizetype pos)
        : m_text(text)
        , m_pos(pos)
    { }

    bool next(QByteArrayView& name, QByteArrayView& value)
    {
        while (m_pos < m_text.size() && (isSpace(m_text[m_pos]) || m_text[m_pos] == '/'))
            ++m_pos;
        if (m_pos >= m_text.size() || m_text[m_pos] == '>')
            return false;
        const qsizetype nameStart = m_pos;
        while (m_pos < m_text.size() && !isSpace(m_text[m_pos]) && m_text[m_pos] != '='
               && m_text[m_pos] != '>' && m_text[m_pos] != '/')
            ++m_pos;
        name = m_text.sliced(nameStart, m_pos - nameStart);
        value = {};
        skipSpaces();
        if (m_pos >= m_text.size() || m_text[m_pos] != '=')
            return true;
        ++m_pos;
        skipSpaces();
        if (m_pos >= m_text.size())
            return true;
        const char quote = m_text[m_pos];
        if (quote == '"' || quote == '\'') {
            const qsizetype close = m_text.indexOf(quote, m_pos + 1);
            const qsizetype end = close < 0 ? m_text.size() : close;
            value = m_text.sliced(m_pos + 1, end - m_pos - 1);
            m_pos = close < 0 ? end : end + 1;
        } else {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && !isSpace(m_text[m_pos]) && m_text[m_pos] != '>')
                ++m_pos;
            value = m_text.sliced(start, m_pos - start);
        }
        return true;
    }

    // Where reading stopped: the tag's '>' or the end of the text.
    qsizetype position() const { return m_pos; }

private:
    void skipSpaces()
    {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }

    QByteArrayView m_text;
    qsizetype m_pos;
};

// The charset of the first <meta> that declares one, before the head ends.
QByteArrayView metaCharset(QByteArrayView body)
{
    qsizetype pos = 0;
    while ((pos = body.indexOf('<', pos)) >= 0) {
        ++pos;
        if (body.sliced(pos).startsWith("!--")) {
            const qsizetype end = body.indexOf("-->", pos + 3);
            if (end < 0)
                return {};
            pos = end + 3;
            continue;
        }
        // Only "meta", "body" and "/head" matter, so a name is read no further than one character
        // past the longest of them: reading on to the end from every '<' of "<a<a<a..." would
        // take time quadratic in the body.
        constexpr qsizetype kLongestName = 5;
        qsizetype nameEnd = pos;
        while (nameEnd < body.size() && nameEnd - pos <= kLongestName && !isSpace(body[nameEnd])
               && body[nameEnd] != '>' && body[nameEnd] != '/')
            ++nameEnd;
        if (nameEnd == pos && nameEnd < body.size() && body[nameEnd] == '/') {
            // A closing tag: only the end of the head matters.
            ++nameEnd;
            while (nameEnd < body.size() && nameEnd - pos <= kLongestName && !isSpace(body[nameEnd])
                   && body[nameEnd] != '>')
                ++nameEnd;
        }
        const QByteArrayView name = body.sliced(pos, nameEnd - pos);
        if (equalsIgnoringCase(name, "/head") || equalsIgnoringCase(name, "body"))
            return {};
        if (!equalsIgnoringCase(name, "meta"))
            continue;
        AttributeReader attributes(body, nameEnd);
        QByteArrayView attribute, value, charset, content;
        bool contentTypeEquiv = false;
        while (attributes.next(attribute, value)) {
            if (equalsIgnoringCase(attribute, "charset") && charset.isEmpty())
                charset = trimmed(value);
            else if (equalsIgnoringCase(attribute, "http-equiv"))
                contentTypeEquiv = equalsIgnoringCase(trimmed(value), "content-type");
            else if (equalsIgnoringCase(attribute, "content"))
                content = value;
        }
        // Go on after this tag: a '<' inside its attributes starts no tag, and reading every
        // later "<meta" of an unclosed tag to the end again would be quadratic.
        pos = attributes.position();
        if (!charset.isEmpty())
            return charset;
        if (contentTypeEquiv) {
            const QByteArrayView declared = parameter(content, "charset");
            if (!declared.isEmpty())
                return declared;
        }
    }
    return {};
}

// Where a slice that should end at `from` can end with the same text as one pass: between two
// ASCII bytes in UTF-8 (no sequence spans it, and no mark can follow), anywhere in Latin-1.
qsizetype sliceEnd(QStringConverter::Encoding encoding, QByteArrayView bytes, qsizetype from)
{
    if (from >= bytes.size())
        return bytes.size();
    if (encoding == QStringConverter::Latin1)
        return from;
    for (qsizetype i = std::max<qsizetype>(from, 1); i < bytes.size(); ++i)
        if (uchar(bytes[i - 1]) < 0x80 && uchar(bytes[i]) < 0x80)
            return i;
    return bytes.size();
}

std::optional<QString> decodeSliced(QStringConverter::Encoding encoding, QByteArrayView bytes,
                                    const Between& between)
{
    QStringDecoder whole(encoding, QStringDecoder::Flag::Stateless);
    QString text(whole.requiredSpace(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype at = 0; at < bytes.size();) {
        if (at > 0 && !between())
            return std::nullopt;
        const qsizetype end = sliceEnd(encoding, bytes, at + kSliceBytes);
        // Each slice on its own: it starts where one pass has no state left.
        QStringDecoder slice(encoding, QStringDecoder::Flag::Stateless);
        out = slice.appendToBuffer(out, bytes.sliced(at, end - at));
        at = end;
    }
    text.truncate(out - text.constData());
    return text;
}

bool sliceable(const std::optional<QStringConverter::Encoding>& encoding)
{
    return encoding == QStringConverter::Utf8 || encoding == QStringConverter::Latin1;
}

} // namespace

QByteArray declaredCharset(QByteArrayView contentType, QByteArrayView body)
{
    if (isXmlType(contentType))
        return xmlDeclarationEncoding(body).toByteArray();
    const QByteArrayView fromHeader = parameter(contentType, "charset");
    return (fromHeader.isEmpty() ? metaCharset(body) : fromHeader).toByteArray();
}

QString decode(QByteArrayView contentType, QByteArrayView body)
{
    const QByteArray charset = declaredCharset(contentType, body);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
        if (decoder.isValid())
            return decodeWith(decoder, body);
    }
    QStringDecoder latin1(QStringDecoder::Latin1, QStringDecoder::Flag::Stateless);
    return decodeWith(latin1, body);
}

QString decodeLocal(QByteArrayView bytes)
{
#ifdef Q_OS_UNIX
    // Qt takes the locale's codeset to be UTF-8 on Unix; its System converter would get there
    // through a temporary copy of the whole text.
    QStringDecoder local(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
#else
    QStringDecoder local(QStringDecoder::System, QStringDecoder::Flag::Stateless);
#endif
    return decodeWith(local, bytes);
}

QString decodeWith(QStringDecoder& decoder, QByteArrayView bytes)
{
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    const QChar* end = decoder.appendToBuffer(text.data(), bytes);
    text.truncate(end - text.constData());
    return text;
}

std::optional<QString> decodeInSlices(QByteArrayView contentType, QByteArrayView body, const Between& between)
{
    const QByteArray charset = declaredCharset(contentType, body);
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::Latin1;
    if (!charset.isEmpty()) {
        if (!QStringDecoder(charset.constData()).isValid())
            encoding = QStringConverter::Latin1;
        else
            encoding = QStringConverter::encodingForName(charset.constData());
    }
    if (!sliceable(encoding))
        return decode(contentType, body);
    return decodeSliced(*encoding, body, between);
}

std::optional<QString> decodeLocalInSlices(QByteArrayView bytes, const Between& between)
{
#ifdef Q_OS_UNIX
    // As decodeLocal().
    return decodeSliced(QStringConverter::Utf8, bytes, between);
#else
    return decodeLocal(bytes);
#endif
}

} // namespace CharsetDecoding
