/*
 * Checks CharsetDecoding through its static functions with Qt Test's data-driven slots: each
 * *_data slot fills a table and its partner fetches one row at a time and compares the result. The
 * charset rows settle where a declared charset is looked for (Content-Type parameter, meta tags,
 * XML declaration) and which source wins. The decode rows pin the exact text produced for several
 * charsets and for fallbacks. The timing rows bound the scan on large repetitive bodies, and the
 * sliced rows require the slice-by-slice decoders to match whole-body decoding and to stop when
 * their callback returns false.
 */
#include "platform/net/CharsetDecoding.h"

#include <QElapsedTimer>
#include <QTest>

class TestCharset : public QObject
{
    Q_OBJECT

private slots:
    void declaredCharset_data();
    void declaredCharset();
    void decode_data();
    void decode();
    void hostileBodiesStayCheap_data();
    void hostileBodiesStayCheap();
    void slicedDecodingGivesTheSameText_data();
    void slicedDecodingGivesTheSameText();
    void slicedDecodingStops();
};

namespace {

// `pattern` repeated to at least `size` bytes, then `tail`.
QByteArray repeated(const QByteArray& pattern, qsizetype size, const QByteArray& tail = {})
{
    // Appends whole copies of pattern, so the result can pass size by up to pattern.size() - 1
    // bytes before tail is added: a 3-byte pattern and a size of 10 give 12 bytes. pattern must be
    // non-empty whenever size is positive, or the loop never ends.
    QByteArray body;
    while (body.size() < size)
        body += pattern;
    return body + tail;
}

} // namespace

void TestCharset::declaredCharset_data()
{
    // An empty expected charset in these rows means no declaration was found.
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("charset");
    QTest::newRow("header") << QByteArray("text/html; charset=UTF-8") << QByteArray() << QByteArray("UTF-8");
    // Parameter name case, spaces around '=' and double quotes are all tolerated, and the quotes
    // are not part of the result.
    QTest::newRow("header quoted, odd case, spaces")
        << QByteArray("text/html ;Charset = \"koi8-r\" ") << QByteArray() << QByteArray("koi8-r");
    QTest::newRow("header among parameters") << QByteArray("text/plain; format=flowed; charset=iso-8859-2")
                                             << QByteArray() << QByteArray("iso-8859-2");
    // A charset in the Content-Type header is taken ahead of any declaration in the body.
    QTest::newRow("header wins over meta")
        << QByteArray("text/html; charset=windows-1252") << QByteArray("<meta charset=utf-8>")
        << QByteArray("windows-1252");
    QTest::newRow("meta charset") << QByteArray("text/html") << QByteArray("<head><META CharSet='Shift_JIS'>")
                                  << QByteArray("Shift_JIS");
    QTest::newRow("meta http-equiv")
        << QByteArray("text/html")
        << QByteArray("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head>")
        << QByteArray("gb2312");
    // A content attribute counts only next to http-equiv, so this row expects no charset.
    QTest::newRow("meta content without http-equiv")
        << QByteArray("text/html") << QByteArray("<meta content=\"text/html; charset=gb2312\">")
        << QByteArray();
    // An empty content type still lets the body be scanned, and the first meta tag that names a
    // charset decides; later ones are ignored.
    QTest::newRow("first meta with a charset")
        << QByteArray("") << QByteArray("<meta name=x content=y><meta charset=utf-8><meta charset=koi8-r>")
        << QByteArray("utf-8");
    // A meta tag inside an HTML comment is skipped.
    QTest::newRow("meta in a comment")
        << QByteArray("text/html") << QByteArray("<!-- <meta charset=koi8-r> --><meta charset=utf-8>")
        << QByteArray("utf-8");
    // A meta tag after the head has closed is not taken.
    QTest::newRow("meta after the head")
        << QByteArray("text/html") << QByteArray("<head></head><body><meta charset=utf-8>") << QByteArray();
    // A quoted value cut off by the end of the body still yields the text that was read.
    QTest::newRow("unterminated meta")
        << QByteArray("text/html") << QByteArray("<meta charset=\"utf-8") << QByteArray("utf-8");
    QTest::newRow("xml declaration") << QByteArray("text/xml")
                                     << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><a/>")
                                     << QByteArray("ISO-8859-1");
    // For XML types the header's charset is not used, and a declaration without encoding gives
    // nothing.
    QTest::newRow("xml ignores the header charset")
        << QByteArray("application/xml; charset=utf-8") << QByteArray("<?xml version=\"1.0\"?><a/>")
        << QByteArray();
    // A leading byte order mark is passed over before the XML declaration, and spaces around '='
    // are allowed.
    QTest::newRow("+xml type after a BOM")
        << QByteArray("application/rss+xml")
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding = \"UTF-8\" ?>") << QByteArray("UTF-8");
    // The XML declaration must start the body; one leading space makes it not count.
    QTest::newRow("xml declaration not first")
        << QByteArray("text/xml") << QByteArray(" <?xml version=\"1.0\" encoding=\"UTF-8\"?>")
        << QByteArray();
    // Angle brackets that form no meta tag yield no charset.
    QTest::newRow("nothing") << QByteArray("text/plain") << QByteArray("plain < text > here") << QByteArray();
    QTest::newRow("no content type") << QByteArray() << QByteArray() << QByteArray();
}

void TestCharset::declaredCharset()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, charset);
    QCOMPARE(CharsetDecoding::declaredCharset(contentType, body), charset);
}

void TestCharset::decode_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // Expected text is written as code points, so each row pins the mapping of the named charset
    // exactly.
    QTest::newRow("utf-8") << QByteArray("text/plain; charset=utf-8") << QByteArray("\xE2\x82\xAC\xC3\xA9")
                           << QStringLiteral("\u20AC\u00E9");
    QTest::newRow("utf-8 BOM dropped")
        << QByteArray("text/plain; charset=utf-8") << QByteArray("\xEF\xBB\xBFok") << QStringLiteral("ok");
    QTest::newRow("windows-1252") << QByteArray("text/plain; charset=windows-1252") << QByteArray("\x80\x9C")
                                  << QStringLiteral("\u20AC\u0153");
    QTest::newRow("koi8-r") << QByteArray("text/plain; charset=koi8-r") << QByteArray("\xC1")
                            << QStringLiteral("\u0430");
    QTest::newRow("shift_jis") << QByteArray("text/plain; charset=Shift_JIS") << QByteArray("\x82\xA0")
                               << QStringLiteral("\u3042");
    // A charset name that resolves to nothing falls back to one code point per byte, each of the
    // same value as its byte, as the expected text shows.
    QTest::newRow("unknown name: byte codes")
        << QByteArray("text/plain; charset=x-no-such-set") << QByteArray("\xE2\x82\xAC")
        << QStringLiteral("\u00E2\u0082\u00AC");
    // Explicit lengths of 3 keep the embedded NUL, which the const char* constructors would treat
    // as the end.
    QTest::newRow("undeclared: byte codes")
        << QByteArray("text/html") << QByteArray("a\0\xFF", 3) << QString::fromLatin1("a\0\xFF", 3);
    // Bytes that are not valid UTF-8 become U+FFFD instead of making the decode fail.
    QTest::newRow("invalid utf-8 replaced")
        << QByteArray("text/plain; charset=utf-8") << QByteArray("a\xFFz") << QStringLiteral("a\uFFFDz");
}

void TestCharset::decode()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QCOMPARE(CharsetDecoding::decode(contentType, body), text);
}

// 256 KiB each; every one of them took seconds to scan, growing with the square of the size.
void TestCharset::hostileBodiesStayCheap_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("charset");
    // Shadows the file's repeated helper with exact whole copies: an 8-byte piece gives 262144 / 8
    // = 32768 copies (256 KiB), while the 15-byte unclosed-quote piece gives 17476 copies, 262140
    // bytes.
    const auto repeated = [](const QByteArray& piece) { return piece.repeated(256 * 1024 / piece.size()); };
    QTest::newRow("unclosed meta tags") << repeated("<meta a ") << QByteArray();
    QTest::newRow("unclosed quotes") << repeated("<meta content=\"") << QByteArray();
    QTest::newRow("tag names without end") << repeated("<a") << QByteArray();
    // The whole run of unclosed attributes is one tag that only the final '>' closes, so the scan
    // must get past it in one pass and still find the charset that follows.
    QTest::newRow("one meta tag holding many, then a charset")
        << repeated("<meta a ") + "><meta charset=utf-8>" << QByteArray("utf-8");
}

void TestCharset::hostileBodiesStayCheap()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, charset);
    QElapsedTimer timer;
    timer.start();
    // The text/html header carries no charset, so only the body scan can produce one.
    QCOMPARE(CharsetDecoding::declaredCharset("text/html", body), charset);
    // The 2000 ms budget is wall-clock time around declaredCharset alone; on failure the message
    // shows the time taken.
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed()) + " ms"));
}

void TestCharset::slicedDecodingGivesTheSameText_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("local"); // decodeLocal instead of decode
    QTest::addColumn<bool>("sliced"); // events run between slices
    // Three full slices plus 7 bytes, so every row using it spans four slices with a short last
    // one; repeated may round up further.
    const qsizetype big = 3 * CharsetDecoding::kSliceBytes + 7;
    const QByteArray utf8("text/plain; charset=utf-8");
    // Two-, three- and four-byte characters with single ASCII bytes between them, so nominal
    // slice ends fall inside characters.
    const QByteArray mixed("a\xC3\xA9"
                           "b\xE2\x82\xAC\xF0\x9F\x98\x80"
                           "c  ");
    QTest::newRow("UTF-8, characters across slice ends") << utf8 << repeated(mixed, big) << false << true;
    // The tail ends the body partway through a sequence, so the last slice must finish it the way
    // whole decoding does.
    QTest::newRow("UTF-8, invalid and cut sequences")
        << utf8 << repeated("x\xE2\x82 \xFF\xC3y\x80\x80 ", big, "\xE2\x82") << false << true;
    QTest::newRow("UTF-8, mark at the start")
        << utf8 << repeated(mixed, big).prepend("\xEF\xBB\xBF") << false << true;
    // The first kSliceBytes bytes are plain two-letter pairs, so the marks that follow sit past
    // the first slice and must be treated as whole decoding treats them.
    QTest::newRow("UTF-8, mark after the first slice") << utf8
                                                       << repeated("ab", CharsetDecoding::kSliceBytes)
            + repeated("\xEF\xBB\xBF"
                       "z  ",
                       big) << false << true;
    // Expects no callback calls: without two consecutive ASCII bytes the body is never split.
    QTest::newRow("UTF-8, no two ASCII bytes in a row") << utf8
                                                        << repeated("\xC3\xA9"
                                                                    "a",
                                                                    big)
                                                        << false << false;
    // The header names no charset, so the meta tag at the front decides for every later slice.
    QTest::newRow("charset from a meta tag")
        << QByteArray("text/html") << repeated(mixed, big).prepend("<meta charset=\"UTF-8\">") << false
        << true;
    // Holds all 256 byte values once, in order, so the fallback rows cover every byte.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    QTest::newRow("no charset: Latin-1")
        << QByteArray("text/plain") << repeated(everyByte, big) << false << true;
    QTest::newRow("unknown charset: Latin-1")
        << QByteArray("text/plain; charset=x-nothing") << repeated(everyByte, big) << false << true;
    // UTF-16 is expected to be decoded in one pass, with no callback calls.
    QTest::newRow("UTF-16: one pass") << QByteArray("text/plain; charset=utf-16le")
                                      << repeated(QByteArray("a\0\xAC\x20", 4), big) << false << false;
    // Goes through the locale's codeset variants, and the tail ends the body inside a sequence.
    QTest::newRow("locale's codeset") << QByteArray() << repeated(mixed, big, "\xF0\x9F") << true << true;
    // Bodies shorter than a slice, and the empty body, must not call back at all.
    QTest::newRow("short") << utf8 << mixed << false << false;
    QTest::newRow("empty") << utf8 << QByteArray() << true << false;
}

void TestCharset::slicedDecodingGivesTheSameText()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, local);
    QFETCH(bool, sliced);
    int calls = 0;
    // Counts its calls and always returns true, so decoding runs to the end.
    const auto between = [&calls] {
        ++calls;
        return true;
    };
    // An empty optional would mean decoding stopped; here it never should.
    const std::optional<QString> text = local ? CharsetDecoding::decodeLocalInSlices(body, between)
                                              : CharsetDecoding::decodeInSlices(contentType, body, between);
    QVERIFY(text);
    const QString whole
        = local ? CharsetDecoding::decodeLocal(body) : CharsetDecoding::decode(contentType, body);
    // Sizes are compared first so a mismatch shows two numbers; the full comparison goes through
    // QVERIFY, which does not print both long strings.
    QCOMPARE(text->size(), whole.size());
    QVERIFY(*text == whole);
    // calls > 0 must equal sliced, so splitting is checked both where it is expected and where it
    // is not.
    QCOMPARE(calls > 0, sliced);
}

void TestCharset::slicedDecodingStops()
{
    const QByteArray body = repeated("abc", 3 * CharsetDecoding::kSliceBytes);
    int calls = 0;
    // Returns true on the first call and false on the second, so both decoders must stop after
    // exactly two callbacks and return an empty optional.
    const auto stopAtSecond = [&calls] { return ++calls < 2; };
    QVERIFY(!CharsetDecoding::decodeInSlices("text/plain; charset=utf-8", body, stopAtSecond));
    QCOMPARE(calls, 2);
    // The counter is reset so the local decoder is held to the same two calls.
    calls = 0;
    QVERIFY(!CharsetDecoding::decodeLocalInSlices(body, stopAtSecond));
    QCOMPARE(calls, 2);
}

// Runs without any application object; only the decoding functions and a timer are used.
QTEST_APPLESS_MAIN(TestCharset)
#include "tst_charset.moc"
