/*
 * Table-driven tests for SoftwareVersion: which strings parse into a four-part version and how
 * they print back, how isNewer and equality order two versions, and how format fills a printf-like
 * pattern with the four parts. Each _data function feeds rows to its like-named test, which reads
 * them with QFETCH. The compare test goes through parse as well and requires both sides to parse.
 * No application object is needed, hence the appless main.
 */
#include "platform/files/SoftwareVersion.h"

#include <QTest>

// The four-part version: what reads as one, how it is written back and formatted, and which of
// two is newer.
class TestSoftwareVersion : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void compare_data();
    void compare();
    void format_data();
    void format();
};

void TestSoftwareVersion::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalised"); // empty: not a version
    QTest::newRow("plain") << "1.0.2.0"
                           << "1.0.2.0";
    QTest::newRow("leading zeros") << "01.0.2.000"
                                   << "1.0.2.0";
    // Only ASCII blanks (space, tab, CR, LF) around the text are trimmed; the non-breaking space
    // row below must fail.
    QTest::newRow("blanks around") << " \t\r\n1.2.3.4\r\n "
                                   << "1.2.3.4";
    // Each part must fit 0 to 65535; one more, as in the next row, rejects the whole string.
    QTest::newRow("largest parts") << "65535.65535.65535.65535"
                                   << "65535.65535.65535.65535";
    // Zeros in front do not count against the range, however many there are.
    QTest::newRow("many leading zeros") << "0000000000000000000001.0.0.0"
                                        << "1.0.0.0";
    QTest::newRow("part too large") << "65536.0.0.0"
                                    << "";
    QTest::newRow("part far too large") << "1.99999999999999999999.0.0"
                                        << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks only") << " \r\n"
                                 << "";
    QTest::newRow("three parts") << "1.0.2"
                                 << "";
    QTest::newRow("five parts") << "1.0.2.0.0"
                                << "";
    QTest::newRow("trailing dot") << "1.0.2.0."
                                  << "";
    QTest::newRow("leading dot") << ".1.0.2.0"
                                 << "";
    QTest::newRow("empty part") << "1..2.0"
                                << "";
    QTest::newRow("sign") << "+1.0.2.0"
                          << "";
    QTest::newRow("negative part") << "1.0.-2.0"
                                   << "";
    QTest::newRow("letter") << "1.0.2.0a"
                            << "";
    QTest::newRow("prefix") << "v1.0.2.0"
                            << "";
    QTest::newRow("blank inside") << "1.0. 2.0"
                                  << "";
    // A second line is not ignored: anything after the fourth part makes the text invalid.
    QTest::newRow("two versions") << "1.0.2.0\n1.0.3.0"
                                  << "";
    QTest::newRow("commas") << "1,0,2,0"
                            << "";
    QTest::newRow("non-breaking space around") << QString::fromUtf16(u"\u00a01.0.2.0") << "";
    // Only ASCII digits count; Arabic-Indic and full-width digits are rejected even though they
    // are digits.
    QTest::newRow("other digits") << QString::fromUtf16(u"\u0661.0.2.0") << "";
    QTest::newRow("full-width digits") << QString::fromUtf16(u"\uff11.0.2.0") << "";
    // A trailing NUL is a character like any other and makes the text invalid.
    QTest::newRow("NUL after") << QString(QStringLiteral("1.0.2.0") + QChar(0)) << "";
}

void TestSoftwareVersion::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, normalised);
    const std::optional<SoftwareVersion> version = SoftwareVersion::parse(text);
    // An empty expected string means parse must return nothing; otherwise it must return a
    // version.
    QCOMPARE(version.has_value(), !normalised.isEmpty());
    if (version)
        QCOMPARE(version->toString(), normalised);
}

void TestSoftwareVersion::compare_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("order"); // sign of left - right
    QTest::newRow("equal") << "1.0.1.5"
                           << "1.0.1.5" << 0;
    QTest::newRow("equal once normalised") << "1.00.01.005"
                                           << "1.0.1.5" << 0;
    QTest::newRow("build") << "1.0.1.6"
                           << "1.0.1.5" << 1;
    QTest::newRow("numbers, not text") << "1.0.1.10"
                                       << "1.0.1.9" << 1;
    // Parts are weighed major first, so a higher major wins even against the largest possible
    // lower parts.
    QTest::newRow("major outweighs the rest") << "2.0.0.0"
                                              << "1.65535.65535.65535" << 1;
    QTest::newRow("minor outweighs release") << "1.1.0.0"
                                             << "1.0.9.9" << 1;
    QTest::newRow("release outweighs build") << "1.0.1.0"
                                             << "1.0.0.65535" << 1;
    QTest::newRow("older") << "0.99.99.99"
                           << "1.0.1.5" << -1;
}

void TestSoftwareVersion::compare()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, order);
    const auto l = SoftwareVersion::parse(left);
    const auto r = SoftwareVersion::parse(right);
    QVERIFY(l && r);
    // Each pair is checked both ways, so for order 0 neither side may be newer and both must
    // compare equal.
    QCOMPARE(isNewer(*l, *r), order > 0);
    QCOMPARE(isNewer(*r, *l), order < 0);
    QCOMPARE(*l == *r, order == 0);
}

void TestSoftwareVersion::format_data()
{
    QTest::addColumn<QString>("fmt");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dotted") << "%d.%d.%d.%d" << "2.10.0.65535";
    // Conversions take the parts in order: %u gets 2, %i 10, %x 0 and %X 65535, which prints as
    // FFFF.
    QTest::newRow("other conversions") << "v%u-%i %x/%X" << "v2-10 0/FFFF";
    // Flags and widths act as in printf: 2 zero-padded to 002, 10 left-aligned as "10 ", 0
    // right-aligned as "  0".
    QTest::newRow("width and zero pad") << "%03d|%-3d|%3d" << "002|10 |  0";
    QTest::newRow("percent sign") << "%d%%" << "2%";
    // %s, %n and %p are copied as text and use up no part, so the %d still gets the first part, 2.
    QTest::newRow("no printf strings") << "%s %n %p %d" << "%s %n %p 2";
    // With all four parts used, a fifth conversion stays as written.
    QTest::newRow("more than four") << "%d.%d.%d.%d.%d" << "2.10.0.65535.%d";
    // A lone % at the end is kept as a literal.
    QTest::newRow("dangling percent") << "%d%" << "2%";
}

void TestSoftwareVersion::format()
{
    QFETCH(QString, fmt);
    QFETCH(QString, expected);
    QCOMPARE((SoftwareVersion {{2, 10, 0, 65535}}.format(fmt)), expected);
}

QTEST_APPLESS_MAIN(TestSoftwareVersion)
#include "tst_softwareversion.moc"
