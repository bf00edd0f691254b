/*
 * Checks how HtmlStream turns text into bytes for a codeset and reads them back. The data rows fix
 * the rules: line breaks become CR LF, a UTF-8 mark is put in front, text ends at a NUL, and '?'
 * stands for a character the codeset cannot hold. bytes() reads each expected output back through
 * text(). The other slots check that an unknown codeset throws HarrowfinchError, that bytes ASCII
 * leaves undefined decode to U+FFFD, and that the locale codeset counts as UTF-8.
 */
#include "platform/ErrorBox.h"
#include "platform/ui/HtmlStream.h"

#include <QTest>

class TestHtmlStream : public QObject
{
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
    void unknownCodesetRaises();
    void undefinedBytesReadAsReplacement();
    void localeCodesetOfTheTestLocale();
};

void TestHtmlStream::bytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("codeset");
    QTest::addColumn<QByteArray>("expected");

    // Only the UTF-8 rows expect this three-byte mark in front; the Latin-1 and ASCII rows expect
    // none.
    const QByteArray bom("\xEF\xBB\xBF");
    // Each break becomes CR LF, and the last line is ended even without a break, so "line1\nline2"
    // gives two CR LF pairs.
    QTest::newRow("lf, last line ended too")
        << "line1\nline2" << QByteArray("UTF-8") << bom + "line1\r\nline2\r\n";
    QTest::newRow("cr") << "a\rb" << QByteArray("UTF-8") << bom + "a\r\nb\r\n";
    QTest::newRow("crlf, final break starts no line") << "a\r\nb\r\n"
                                                      << QByteArray("UTF-8") << bom + "a\r\nb\r\n";
    // CR LF counts as one break but LF then CR counts as two, so an empty line appears between a
    // and b.
    QTest::newRow("lf then cr is two breaks") << "a\n\rb" << QByteArray("UTF-8") << bom + "a\r\n\r\nb\r\n";
    QTest::newRow("blank lines kept") << "a\n\n\nb" << QByteArray("UTF-8") << bom + "a\r\n\r\n\r\nb\r\n";
    QTest::newRow("lone break") << "\n" << QByteArray("UTF-8") << bom + "\r\n";
    QTest::newRow("empty text: mark only") << "" << QByteArray("UTF-8") << bom;
    // The explicit length 8 keeps the NUL inside the QString; everything from it on is dropped,
    // including the later break and "ef".
    QTest::newRow("nul ends the text")
        << QString::fromUtf16(u"ab\0cd\nef", 8) << QByteArray("UTF-8") << bom + "ab\r\n";
    QTest::newRow("nul first") << QString::fromUtf16(u"\0abc", 4) << QByteArray("UTF-8") << bom;
    QTest::newRow("non-ASCII in UTF-8") << QStringLiteral("Grüße €\n") << QByteArray("UTF-8")
                                        << bom
            + QByteArray("Gr\xC3\xBC\xC3\x9F"
                         "e \xE2\x82\xAC\r\n");
    QTest::newRow("codeset spelled utf8") << "x" << QByteArray("utf8") << bom + "x\r\n";
    QTest::newRow("Latin-1 keeps what it can write") << QStringLiteral("Grüße") << QByteArray("ISO-8859-1")
                                                     << QByteArray("Gr\xFC\xDF"
                                                                   "e\r\n");
    // The euro sign and the emoji each become a single '?', so a surrogate pair counts as one
    // character.
    QTest::newRow("Latin-1 loses the rest")
        << QStringLiteral("a€b\nc😀d") << QByteArray("ISO-8859-1") << QByteArray("a?b\r\nc?d\r\n");
    QTest::newRow("C locale is ASCII")
        << QStringLiteral("café") << QByteArray("ANSI_X3.4-1968") << QByteArray("caf?\r\n");
    // Each of the 5000 unrepresentable characters gives exactly one '?', however long the run.
    QTest::newRow("long unrepresentable run")
        << QString(5000, QChar(u'€')) << QByteArray("ISO-8859-1") << QByteArray(5000, '?') + "\r\n";
}

void TestHtmlStream::bytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, codeset);
    QFETCH(QByteArray, expected);
    QCOMPARE(HtmlStream::bytes(text, codeset), expected);
    // Read back as the stream says: the mark is not text, every other byte is.
    const QByteArray bom("\xEF\xBB\xBF");
    // The mark is stripped before the expected text is built, because text() does not return it.
    // Non-UTF-8 bodies are compared as Latin-1, which matches these rows since their bytes are all
    // ASCII or Latin-1.
    const QByteArray body = expected.startsWith(bom) ? expected.sliced(3) : expected;
    QCOMPARE(HtmlStream::text(expected, codeset),
             HtmlStream::isUtf8(codeset) ? QString::fromUtf8(body) : QString::fromLatin1(body));
}

void TestHtmlStream::unknownCodesetRaises()
{
    // Both directions must throw for the unknown name.
    QVERIFY_THROWS_EXCEPTION(HarrowfinchError, HtmlStream::bytes(QStringLiteral("x"), "NO-SUCH-SET"));
    QVERIFY_THROWS_EXCEPTION(HarrowfinchError, HtmlStream::text("x", "NO-SUCH-SET"));
}

void TestHtmlStream::undefinedBytesReadAsReplacement()
{
    QCOMPARE(HtmlStream::text("a\xE9"
                              "b\r\n",
                              "ANSI_X3.4-1968"),
             QStringLiteral(u"a\uFFFDb\r\n"));
    // A long run of bytes above 0x7F gives one U+FFFD per byte.
    QCOMPARE(HtmlStream::text(QByteArray(5000, '\x80'), "ANSI_X3.4-1968"), QString(5000, QChar(0xFFFD)));
}

void TestHtmlStream::localeCodesetOfTheTestLocale()
{
    // The suites run under LC_ALL=C.UTF-8.
    QVERIFY(HtmlStream::isUtf8(HtmlStream::localeCodeset()));
}

QTEST_GUILESS_MAIN(TestHtmlStream)
#include "tst_htmlstream.moc"
