/*
 * Rewrites mark-up in one left-to-right pass. Writer walks the input with a cursor, sending each
 * '<' to the tag reader, each '&#' to the reference reader and every other code point to text(),
 * and appends everything to a new string. Each start tag it keeps is rebuilt from its lowercased
 * name and requoted attributes. Inline and block elements go on a stack of open names; end tags,
 * implied ends and the table-frame rule pop that stack and write the matching end tags, and run()
 * pops what is left, so the output is balanced. Counters of elements, breaks, depth, bold, links
 * and combining marks are checked before each write, and what exceeds them is dropped or becomes a
 * space.
 */
#include "BoundedMarkup.h"

#include <QList>
#include <QStringView>

namespace BoundedMarkup {

namespace {

// How open() treats a tag: Unknown is dropped but its text kept; Inline and Block are written and
// pushed on the open stack; Block and Break also count as breaks; Picture is written but not
// pushed, having no end tag; Hidden is dropped with its content.
enum class Kind { Unknown, Inline, Block, Break, Picture, Hidden };

struct Tag
{
    const char* name;
    Kind kind;
};

// The elements Qt's rich text knows and that change what a label shows. <hr>, <meta> and
// <link> show nothing in the label; <style>, <script> and <title> hide their content.
constexpr Tag kTags[] = {
    {"a", Kind::Inline},       {"address", Kind::Block}, {"b", Kind::Inline},      {"big", Kind::Inline},
    {"blockquote", Kind::Block}, {"body", Kind::Block},  {"br", Kind::Break},      {"center", Kind::Block},
    {"cite", Kind::Inline},    {"code", Kind::Inline},   {"dd", Kind::Block},      {"dfn", Kind::Inline},
    {"div", Kind::Block},      {"dl", Kind::Block},      {"dt", Kind::Block},      {"em", Kind::Inline},
    {"font", Kind::Inline},    {"h1", Kind::Block},      {"h2", Kind::Block},      {"h3", Kind::Block},
    {"h4", Kind::Block},       {"h5", Kind::Block},      {"h6", Kind::Block},      {"head", Kind::Block},
    {"html", Kind::Block},     {"i", Kind::Inline},      {"img", Kind::Picture},   {"kbd", Kind::Inline},
    {"li", Kind::Block},       {"nobr", Kind::Inline},   {"ol", Kind::Block},      {"p", Kind::Block},
    {"pre", Kind::Block},      {"qt", Kind::Block},      {"s", Kind::Inline},      {"samp", Kind::Inline},
    {"script", Kind::Hidden},  {"small", Kind::Inline},  {"span", Kind::Inline},   {"strong", Kind::Inline},
    {"style", Kind::Hidden},   {"sub", Kind::Inline},    {"sup", Kind::Inline},    {"table", Kind::Block},
    {"tbody", Kind::Block},    {"td", Kind::Block},      {"tfoot", Kind::Block},   {"th", Kind::Block},
    {"thead", Kind::Block},    {"title", Kind::Hidden},  {"tr", Kind::Block},      {"tt", Kind::Inline},
    {"u", Kind::Inline},       {"ul", Kind::Block},      {"var", Kind::Inline},
};

// Linear search of kTags. Callers pass names already lowercased by markup(), and a name not in the
// table, such as "blink", is Unknown.
Kind kindOf(const QString& name)
{
    for (const Tag& tag : kTags) {
        if (name == QLatin1String(tag.name))
            return tag.kind;
    }
    return Kind::Unknown;
}

// ASCII whitespace as HTML splits attributes; text() and separate() use QChar::isSpace, which also
// takes other Unicode spaces.
bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A name is written back only if it starts with an ASCII letter and holds just letters, digits,
// '-', '_', ':' or '.'. For example "data-x" and "xml:lang" pass, while "1x" or a name holding a
// quote is dropped.
bool isAttributeName(QStringView name)
{
    if (name.isEmpty() || !isAsciiLetter(name.front()))
        return false;
    for (const QChar c : name) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != u'-' && c != u'_' && c != u':' && c != u'.')
            return false;
    }
    return true;
}

// Holds the input by reference, so it must not outlive that string; of() builds and runs one per
// call. m_at only moves forward.
class Writer
{
public:
    explicit Writer(const QString& html)
        : m_in(html)
    {
        // Slack for escapes such as &lt; and for end tags added at the end; the string grows past
        // it if needed.
        m_out.reserve(html.size() + 64);
    }

    QString run()
    {
        while (m_at < m_in.size()) {
            const QChar c = m_in[m_at];
            if (c == u'<')
                markup();
            else if (c == u'&' && m_at + 1 < m_in.size() && m_in[m_at + 1] == u'#')
                reference();
            else
                text(nextCodePoint());
        }
        // Elements still open when the input ends are closed here, innermost first, so every
        // written inline or block start tag has its end.
        while (!m_open.isEmpty())
            closeTop();
        return m_out;
    }

private:
    // Joins a high and a low surrogate into one code point, so the mark test sees whole
    // characters. A lone surrogate is returned as its own unit.
    char32_t nextCodePoint()
    {
        const QChar c = m_in[m_at++];
        if (c.isHighSurrogate() && m_at < m_in.size() && m_in[m_at].isLowSurrogate())
            return QChar::surrogateToUcs4(c, m_in[m_at++]);
        return c.unicode();
    }

    void text(char32_t c)
    {
        // m_marks counts marks and format characters since the last other character, and a base
        // character resets it to 0. With kMaxMarks at 30, the 31st mark after one letter and every
        // later one in that run are dropped.
        const bool extends = QChar::isMark(c) || QChar::category(c) == QChar::Other_Format;
        m_marks = extends ? m_marks + 1 : 0;
        if (m_marks > kMaxMarks)
            return;
        // Visible text inside a table's frame would be lost, so the table is closed first. Spaces
        // between cells stay where they are.
        if (!QChar::isSpace(c))
            leaveTableFrame();
        // A '<' reaches here only from a reference such as &#60;, and it is escaped so Qt does not
        // read it as a tag.
        if (c == u'<')
            m_out += QLatin1String("&lt;");
        else
            m_out += QStringView(QChar::fromUcs4(c));
    }

    // &#NNN; or &#xHHH;, the semicolon optional as Qt reads it.
    void reference()
    {
        const qsizetype start = m_at;
        m_at += 2;
        const bool hex = m_at < m_in.size() && (m_in[m_at] == u'x' || m_in[m_at] == u'X');
        if (hex)
            ++m_at;
        char32_t value = 0;
        qsizetype digits = 0;
        while (m_at < m_in.size()) {
            const QChar c = m_in[m_at];
            int digit = -1;
            if (isAsciiDigit(c))
                digit = c.unicode() - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                digit = c.unicode() - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                digit = c.unicode() - u'A' + 10;
            if (digit < 0)
                break;
            // Once the value passes 0x10FFFF it stops growing, so a long digit run cannot wrap
            // char32_t back into range. For example, &#99999999; is above the limit after seven
            // digits, stays there, and becomes U+FFFD below.
            value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + char32_t(digit);
            ++digits;
            ++m_at;
        }
        // With no digit, as in "&#;" or "&#xg", only the '&' is consumed. Scanning resumes at the
        // '#', which goes out as text.
        if (digits == 0) {
            // Not a reference: the text as it stands.
            m_at = start + 1;
            m_out += QLatin1String("&amp;");
            m_marks = 0;
            return;
        }
        if (m_at < m_in.size() && m_in[m_at] == u';')
            ++m_at;
        // NUL, values past the Unicode range and surrogate code points have no character of their
        // own and become U+FFFD.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = QChar::ReplacementCharacter;
        // A decoded '&' stays escaped, so text after it such as "amp;" is not read by Qt as a
        // second reference. It is a base character, so it ends a run of marks.
        if (value == u'&') {
            m_out += QLatin1String("&amp;");
            m_marks = 0;
        } else {
            text(value);
        }
    }

    void markup()
    {
        const QStringView rest = QStringView(m_in).sliced(m_at);
        // A comment ends at the first "-->" after its opening; an unclosed one hides the rest of
        // the input.
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = m_in.indexOf(QLatin1String("-->"), m_at + 4);
            m_at = end < 0 ? m_in.size() : end + 3;
            return;
        }
        // Declarations and processing instructions such as <!DOCTYPE ...> or <?xml ...?> are
        // dropped up to the first '>'.
        if (rest.size() >= 2 && (rest[1] == u'!' || rest[1] == u'?')) {
            skipPast(u'>');
            return;
        }
        const bool closing = rest.size() >= 2 && rest[1] == u'/';
        const qsizetype nameAt = m_at + (closing ? 2 : 1);
        if (nameAt >= m_in.size() || !isAsciiLetter(m_in[nameAt])) {
            // A '<' that starts no tag is text.
            m_out += QLatin1String("&lt;");
            ++m_at;
            // The escaped '<' is a base character, so it ends any run of marks.
            m_marks = 0;
            return;
        }
        m_at = nameAt;
        // Only letters and digits form the name, so "<h1/>" gives "h1". "<a-b>" gives "a", and its
        // "-b" is then read as an attribute and rejected.
        while (m_at < m_in.size() && (isAsciiLetter(m_in[m_at]) || isAsciiDigit(m_in[m_at])))
            ++m_at;
        // A tag does not end a run of marks: they still follow the same character.
        const QString name = m_in.mid(nameAt, m_at - nameAt).toLower();
        if (closing) {
            // Anything after the name of an end tag is ignored up to its '>'.
            skipPast(u'>');
            close(name);
            return;
        }
        // Attributes are read before open() decides, so a dropped tag's attributes are consumed
        // too and never show up as text.
        const QString attributes = readAttributes();
        open(name, attributes);
    }

    void skipPast(QChar c)
    {
        const qsizetype end = m_in.indexOf(c, m_at);
        m_at = end < 0 ? m_in.size() : end + 1;
    }

    // The attributes up to the tag's end, written out quoted.
    QString readAttributes()
    {
        QString out;
        while (m_at < m_in.size()) {
            // Slashes are skipped like spaces, so "<br/>" ends normally.
            while (m_at < m_in.size() && (isSpace(m_in[m_at]) || m_in[m_at] == u'/'))
                ++m_at;
            if (m_at >= m_in.size())
                break;
            if (m_in[m_at] == u'>') {
                ++m_at;
                break;
            }
            const qsizetype nameAt = m_at;
            while (m_at < m_in.size() && !isSpace(m_in[m_at]) && m_in[m_at] != u'=' && m_in[m_at] != u'>'
                   && m_in[m_at] != u'/')
                ++m_at;
            if (m_at == nameAt) {
                // A stray '=' (or quote) where a name should be.
                ++m_at;
                continue;
            }
            const QStringView name = QStringView(m_in).sliced(nameAt, m_at - nameAt);
            while (m_at < m_in.size() && isSpace(m_in[m_at]))
                ++m_at;
            QStringView value;
            bool hasValue = false;
            if (m_at < m_in.size() && m_in[m_at] == u'=') {
                hasValue = true;
                ++m_at;
                while (m_at < m_in.size() && isSpace(m_in[m_at]))
                    ++m_at;
                // A quoted value runs to the matching quote and may hold spaces or '>'. For
                // example, title='a > b' gives "a > b". An unclosed quote takes the rest of the
                // input.
                if (m_at < m_in.size() && (m_in[m_at] == u'"' || m_in[m_at] == u'\'')) {
                    const QChar quote = m_in[m_at++];
                    qsizetype end = m_in.indexOf(quote, m_at);
                    if (end < 0)
                        end = m_in.size();
                    value = QStringView(m_in).sliced(m_at, end - m_at);
                    m_at = qMin(end + 1, m_in.size());
                } else {
                    const qsizetype valueAt = m_at;
                    while (m_at < m_in.size() && !isSpace(m_in[m_at]) && m_in[m_at] != u'>')
                        ++m_at;
                    value = QStringView(m_in).sliced(valueAt, m_at - valueAt);
                }
            }
            // The value was consumed before the name is checked, so a rejected attribute leaves
            // nothing behind.
            if (!isAttributeName(name))
                continue;
            // Written back with its value always double-quoted and quotes and angle brackets
            // escaped. For example, HREF=x title='say "hi"' becomes href="x" title="say
            // &quot;hi&quot;".
            out += u' ' + name.toString().toLower();
            if (hasValue) {
                QString written = value.toString();
                written.replace(u'"', QLatin1String("&quot;"));
                written.replace(u'<', QLatin1String("&lt;"));
                written.replace(u'>', QLatin1String("&gt;"));
                out += QLatin1String("=\"") + written + u'"';
            }
        }
        return out;
    }

    // Where a paragraph is dropped, its words stay apart.
    void separate()
    {
        // No space goes at the start or after whitespace, so a run of dropped breaks gives one
        // space.
        if (!m_out.isEmpty() && !m_out.back().isSpace()) {
            m_out += u' ';
            m_marks = 0;
        }
    }

    // Hidden and unknown tags are settled first, then the element cap, then for breaks and blocks
    // the break, element and depth bounds with the room they need. Only when all of these pass is
    // the tag written.
    void open(const QString& name, const QString& attributes)
    {
        const Kind kind = kindOf(name);
        if (kind == Kind::Hidden) {
            skipHidden(name);
            return;
        }
        if (kind == Kind::Unknown)
            return;
        // Past the element cap, only the separation of words survives; inline tags and pictures
        // vanish.
        if (m_elements >= kMaxElements) {
            if (kind == Kind::Break || kind == Kind::Block)
                separate();
            return;
        }
        if (kind == Kind::Break || kind == Kind::Block) {
            // Room for a table's row and cell too: text outside its cells is lost.
            const int room = kind == Kind::Break ? 1 : levelsNeeded(name);
            // Example: with 14 elements open, <table> needs room 3 (table, row, cell). 14 + 3 >
            // 16, so it becomes a space, and its rows are then judged on their own.
            if (m_breaks + room > kMaxBreaks || m_elements + room > kMaxElements
                || (kind == Kind::Block && m_open.size() + room > kMaxDepth)) {
                separate();
                return;
            }
            // Counted once even when room is larger; room only keeps levels free for the row and
            // cell that follow.
            ++m_breaks;
        }
        // An image cannot stand in a table's frame either, so it goes after the table like text.
        if (kind == Kind::Picture)
            leaveTableFrame();
        if (kind == Kind::Block)
            closeImplied(name);
        // At full depth an inline tag is dropped unless it is the first bold or the first link, so
        // these still show. For example, at depth 16 with no <b> open, <b> goes in and the depth
        // becomes 17.
        if (kind == Kind::Inline && m_open.size() >= kMaxDepth) {
            const bool bold = name == QLatin1String("b") || name == QLatin1String("strong");
            const bool link = name == QLatin1String("a");
            if (!(bold && m_bold == 0) && !(link && m_links == 0))
                return;
        }
        ++m_elements;
        m_out += u'<' + name + attributes + u'>';
        // Breaks and pictures have no end tag and are not pushed.
        if (kind == Kind::Inline || kind == Kind::Block) {
            m_open.append(name);
            count(name, 1);
        }
    }

    static int levelsNeeded(const QString& name)
    {
        // A table, thead, tbody or tfoot needs itself, a row and a cell; a row needs itself and a
        // cell.
        if (isTableFrame(name))
            return name == QLatin1String("tr") ? 2 : 3;
        return 1;
    }

    // The parts of a table that hold no text of their own.
    static bool isTableFrame(const QString& name)
    {
        return name == QLatin1String("table") || name == QLatin1String("thead") || name == QLatin1String("tbody")
            || name == QLatin1String("tfoot") || name == QLatin1String("tr");
    }

    // Text about to go into a table outside its cells (a cell left out at a bound, or never
    // given) goes after the table instead, where it is shown.
    void leaveTableFrame()
    {
        // Scans from the innermost element and passes over inline ones. The first block decides: a
        // frame part holds no text, any other block does.
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            if (kindOf(m_open[i]) != Kind::Block)
                continue;
            if (!isTableFrame(m_open[i]))
                return;
            // Closes the nearest enclosing table with everything open inside it. A frame part with
            // no table above it, such as a stray <tr>, is closed by itself.
            const qsizetype table = m_open.lastIndexOf(QStringLiteral("table"), i);
            closeTo(table >= 0 ? table : i);
            return;
        }
    }

    // The content of <style>, <script> or <title> up to its end tag.
    void skipHidden(const QString& name)
    {
        const QString end = QLatin1String("</") + name;
        qsizetype at = m_at;
        // A match that begins a longer name, as "</styles" does, is skipped. Matching ignores
        // case, so </STYLE> ends <style>.
        while ((at = m_in.indexOf(end, at, Qt::CaseInsensitive)) >= 0) {
            const qsizetype after = at + end.size();
            if (after >= m_in.size() || !(isAsciiLetter(m_in[after]) || isAsciiDigit(m_in[after])))
                break;
            at = after;
        }
        // With no end tag, the rest of the input is hidden.
        m_at = at < 0 ? m_in.size() : at;
        if (at >= 0)
            skipPast(u'>');
    }

    // HTML's end tags that may be left out: a new item ends the item open in the same list or
    // table, a new paragraph ends an open paragraph.
    void closeImplied(const QString& name)
    {
        // ends are the open elements the new tag closes, and walls stop the search. So in
        // <ul><li><ul><li>, the inner ul keeps the second item from ending the outer one.
        QStringList ends;
        QStringList walls;
        if (name == QLatin1String("li")) {
            ends = {"li"};
            walls = {"ul", "ol", "table"};
        } else if (name == QLatin1String("dt") || name == QLatin1String("dd")) {
            ends = {"dt", "dd"};
            walls = {"dl", "table"};
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            ends = {"td", "th"};
            walls = {"tr", "table"};
        } else if (name == QLatin1String("tr")) {
            ends = {"tr"};
            walls = {"table", "thead", "tbody", "tfoot"};
        } else if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot")) {
            ends = {"thead", "tbody", "tfoot"};
            walls = {"table"};
        }
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            const QString& open = m_open[i];
            if (ends.contains(open)) {
                closeTo(i);
                return;
            }
            if (walls.contains(open))
                break;
        }
        // A paragraph holds no other paragraph: the nearest open block, if it is a <p>, ends.
        for (qsizetype i = m_open.size() - 1; i >= 0; --i) {
            if (kindOf(m_open[i]) != Kind::Block)
                continue;
            if (m_open[i] == QLatin1String("p"))
                closeTo(i);
            return;
        }
    }

    void close(const QString& name)
    {
        const Kind kind = kindOf(name);
        if (kind != Kind::Inline && kind != Kind::Block)
            return;
        // The innermost element of that name is closed along with all opened after it. For
        // example, <b><i>x</b> writes </i></b>, and a later </i> finds nothing and is dropped.
        const qsizetype at = m_open.lastIndexOf(name);
        if (at >= 0)
            closeTo(at);
    }

    void closeTo(qsizetype index)
    {
        while (m_open.size() > index)
            closeTop();
    }

    void closeTop()
    {
        // Every pop goes through here, so m_bold and m_links keep matching the open elements of
        // those kinds.
        const QString name = m_open.takeLast();
        count(name, -1);
        m_out += QLatin1String("</") + name + u'>';
    }

    void count(const QString& name, int step)
    {
        if (name == QLatin1String("b") || name == QLatin1String("strong"))
            m_bold += step;
        else if (name == QLatin1String("a"))
            m_links += step;
    }

    const QString& m_in;
    qsizetype m_at = 0;
    QString m_out;
    // Names of written inline and block elements still open, innermost last; its size is the depth
    // checked against kMaxDepth.
    QStringList m_open;
    // Start tags written, of every kind; it never decreases, so closing elements frees no room
    // under kMaxElements.
    int m_elements = 0;
    // Break and block tags written; it never decreases.
    int m_breaks = 0;
    int m_bold = 0;
    int m_links = 0;
    int m_marks = 0;
};

} // namespace

QString of(const QString& html)
{
    return Writer(html).run();
}

} // namespace BoundedMarkup
