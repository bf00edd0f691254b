#include "platform/net/AddressRule.h"

#include <QTest>
#include <QUrl>

// What the program fetches, where a fetch may be redirected, and what it hands to the desktop,
// for addresses a server or a page may send.

class TestAddressRule : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void redirects_data();
    void redirects();
};

void TestAddressRule::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("fetched");
    // What the desktop is handed, fully encoded; empty: nothing.
    QTest::addColumn<QString>("desktop");
    const QString none;

    QTest::newRow("http") << "http://www.corvane.example/apps?a=1" << true
                          << "http://www.corvane.example/apps?a=1";
    QTest::newRow("https") << "https://www.corvane.example/" << true << "https://www.corvane.example/";
    QTest::newRow("upper-case http") << "HTTP://WWW.corvane.example/A" << true
                                     << "http://www.corvane.example/A";
    QTest::newRow("upper-case https")
        << "HTTPS://www.corvane.example/" << true << "https://www.corvane.example/";
    QTest::newRow("user info") << "https://user:secret@www.corvane.example/x" << true
                               << "https://user:secret@www.corvane.example/x";
    QTest::newRow("user info naming another host") << "http://www.corvane.example@attacker.example/" << true
                                                   << "http://www.corvane.example@attacker.example/";
    QTest::newRow("http without a host") << "http:///etc/passwd" << false << none;
    QTest::newRow("http without slashes") << "http:attacker.example" << false << none;

    QTest::newRow("sftp") << "sftp://attacker.example/share/x" << false << none;
    QTest::newRow("smb") << "smb://attacker.example/share" << false << none;
    QTest::newRow("ftp") << "ftp://attacker.example/x" << false << none;
    QTest::newRow("upper-case ftp") << "FTP://attacker.example/x" << false << none;
    QTest::newRow("ftp with user info") << "ftp://user:pw@attacker.example/x" << false << none;
    QTest::newRow("custom scheme") << "x-harrowfinch-test://run?cmd=1" << false << none;
    QTest::newRow("file") << "file:///etc/passwd" << false << none;
    QTest::newRow("upper-case file") << "FILE:///etc/passwd" << false << none;
    QTest::newRow("javascript") << "javascript:alert('://')" << false << none;
    QTest::newRow("data") << "data:text/html,<b>mailto:x</b>" << false << none;
    QTest::newRow("blob") << "blob:https://www.corvane.example/5e1c0a44" << false << none;
    QTest::newRow("about") << "about:blank" << false << none;
    QTest::newRow("view-source") << "view-source:http://www.corvane.example/" << false << none;

    QTest::newRow("empty") << QString() << false << none;
    QTest::newRow("blanks") << "   " << false << none;
    QTest::newRow("relative file") << "download.php" << false << none;
    QTest::newRow("relative path") << "/apps/harrowfinch/download.php" << false << none;
    QTest::newRow("scheme-relative") << "//attacker.example/x" << false << none;
    QTest::newRow("query only") << "?ver=1" << false << none;

    QTest::newRow("mailto") << "mailto:someone@example.org" << false << "mailto:someone@example.org";
    QTest::newRow("upper-case mailto")
        << "MAILTO:someone@example.org" << false << "mailto:someone@example.org";
    QTest::newRow("mailto attach") << "mailto:someone@example.org?attach=/etc/passwd" << false
                                   << "mailto:someone@example.org";
    QTest::newRow("mailto subject and attach") << "mailto:someone@example.org?subject=Hi&attach=/etc/passwd"
                                               << false << "mailto:someone@example.org?subject=Hi";
    QTest::newRow("mailto fields in any case, encoded names")
        << "mailto:someone@example.org?SUBJECT=Hi&%61ttach=/etc/passwd&Body=Two%20words"
           "&%41TTACHMENT=/etc/shadow&cc=c@example.org&BCC=b@example.org"
           "&to=t@example.org&in-reply-to=%3Cx%3E#part"
        << false << "mailto:someone@example.org?SUBJECT=Hi&Body=Two%20words";
    QTest::newRow("mailto encoded safe name")
        << "mailto:a@example.org?%73ubject=Hi" << false << "mailto:a@example.org?subject=Hi";
    QTest::newRow("mailto name with a NUL")
        << "mailto:a@example.org?subject%00=Hi" << false << "mailto:a@example.org";
    QTest::newRow("mailto value keeps its encoding")
        << "mailto:a@example.org?body=x%26attach%3D/etc/passwd" << false
        << "mailto:a@example.org?body=x%26attach%3D/etc/passwd";
    QTest::newRow("mailto several recipients") << "mailto:a@example.org,b@example.org?body=x" << false
                                               << "mailto:a@example.org,b@example.org?body=x";
    QTest::newRow("mailto without recipients")
        << "mailto:?subject=Hi&cc=c@example.org" << false << "mailto:?subject=Hi";
    QTest::newRow("mailto with a host") << "mailto://attacker.example/x?subject=Hi" << false << none;

    // Recipients, decoded: each local@domain without a control character, or nothing is handed
    // over; their separators and '%' go encoded, so no mail client reads a field out of them.
    QTest::newRow("mailto recipient with a line break and a field")
        << "mailto:someone@example.org%0D%0ABcc:other@example.org" << false << none;
    QTest::newRow("mailto recipient that decodes to a query") << "mailto:%3Fattach=/etc/passwd" << false << none;
    QTest::newRow("mailto recipient with a NUL") << "mailto:a%00@example.org" << false << none;
    QTest::newRow("mailto recipient with a line feed alone") << "mailto:a@example.org%0A" << false << none;
    QTest::newRow("mailto recipient with a C1 control") << "mailto:a%C2%85b@example.org" << false << none;
    QTest::newRow("mailto recipient with a blank") << "mailto:a%20b@example.org" << false << none;
    QTest::newRow("mailto recipient that is not UTF-8") << "mailto:a%FF@example.org" << false << none;
    QTest::newRow("mailto domain that decodes to a query")
        << "mailto:a@example.org%3Fattach=/etc/passwd" << false << none;
    QTest::newRow("mailto domain with a fragment") << "mailto:a@example.org%23x" << false << none;
    QTest::newRow("mailto recipient without a domain") << "mailto:someone" << false << none;
    QTest::newRow("mailto recipient without a local part") << "mailto:@example.org" << false << none;
    QTest::newRow("mailto recipient with two dots in a row") << "mailto:a..b@example.org" << false << none;
    QTest::newRow("mailto second recipient with a line break")
        << "mailto:a@example.org,%0D%0Ab@example.org" << false << none;
    QTest::newRow("mailto empty recipient between two") << "mailto:a@example.org,,b@example.org" << false << none;
    QTest::newRow("mailto encoded comma splits no recipient")
        << "mailto:a@example.org%2Cb@example.org" << false << none;
    QTest::newRow("mailto blanks around recipients")
        << "mailto:a@example.org,%20b@example.org" << false << "mailto:a@example.org,b@example.org";
    QTest::newRow("mailto separators in a local part encoded")
        << "mailto:a%3Fattach%3Dx%26y%23z%2Fw%25v@example.org?subject=Hi" << false
        << "mailto:a%3Fattach%3Dx%26y%23z%2Fw%25v@example.org?subject=Hi";
    QTest::newRow("mailto separators in a quoted local part encoded")
        << "mailto:%22a%2Cb@c%22@example.org" << false << "mailto:%22a%2Cb%40c%22@example.org";
    QTest::newRow("mailto twice encoded stays once encoded")
        << "mailto:a%253Fattach@example.org" << false << "mailto:a%253Fattach@example.org";
    QTest::newRow("mailto domain literal") << "mailto:a@%5B192.0.2.1%5D" << false << "mailto:a@%5B192.0.2.1%5D";
    QTest::newRow("mailto international address")
        << "mailto:j%C3%B6rg@b%C3%BCcher.example" << false << "mailto:j%C3%B6rg@b%C3%BCcher.example";
    QTest::newRow("mailto encoded letters decoded") << "mailto:%61@example.org" << false << "mailto:a@example.org";

    // Fields: a subject loses its control characters, a body keeps its line breaks as CR LF.
    QTest::newRow("mailto subject with a line break and a field")
        << "mailto:a@example.org?subject=Hi%0D%0ABcc:%20b@example.org" << false
        << "mailto:a@example.org?subject=HiBcc:%20b@example.org";
    QTest::newRow("mailto subject with NUL, tab, escape and DEL")
        << "mailto:a@example.org?subject=a%00b%09c%1Bd%7Fe" << false << "mailto:a@example.org?subject=abcde";
    QTest::newRow("mailto body keeps its line breaks")
        << "mailto:a@example.org?body=one%0D%0Atwo%0Athree%0Dfour" << false
        << "mailto:a@example.org?body=one%0D%0Atwo%0D%0Athree%0D%0Afour";
    QTest::newRow("mailto body keeps tabs, loses other controls")
        << "mailto:a@example.org?body=a%09b%00c%1Bd" << false << "mailto:a@example.org?body=a%09bcd";
    QTest::newRow("mailto field value's separators encoded")
        << "mailto:a@example.org?subject=x%23y%3Dz%25" << false << "mailto:a@example.org?subject=x%23y%3Dz%25";
}

void TestAddressRule::addresses()
{
    QFETCH(QString, address);
    QFETCH(bool, fetched);
    QFETCH(QString, desktop);
    QCOMPARE(AddressRule::isFetchable(address), fetched);
    QCOMPARE(AddressRule::isFetchable(QUrl(address)), fetched);
    QCOMPARE(AddressRule::forDesktop(QUrl(address)).toString(QUrl::FullyEncoded), desktop);
}

void TestAddressRule::redirects_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("follows");
    QTest::addColumn<QByteArray>("curlSchemes");

    const QByteArray both("http,https");
    const QByteArray secure("https");
    QTest::newRow("http to http") << "http://www.corvane.example/a"
                                  << "http://www.corvane.example/b" << true << both;
    QTest::newRow("http to https") << "http://www.corvane.example/a"
                                   << "https://www.corvane.example/b" << true << both;
    QTest::newRow("https to https") << "https://www.corvane.example/a"
                                    << "https://mirror.example/b" << true << secure;
    QTest::newRow("https to http") << "https://www.corvane.example/a"
                                   << "http://www.corvane.example/b" << false << secure;
    QTest::newRow("upper-case https to http") << "HTTPS://www.corvane.example/a"
                                              << "http://www.corvane.example/b" << false << secure;
    QTest::newRow("https to upper-case http") << "https://www.corvane.example/a"
                                              << "HTTP://www.corvane.example/b" << false << secure;
    QTest::newRow("https to ftp") << "https://www.corvane.example/a"
                                  << "ftp://www.corvane.example/b" << false << secure;
    QTest::newRow("http to file") << "http://www.corvane.example/a"
                                  << "file:///etc/passwd" << false << both;
    QTest::newRow("http to relative") << "http://www.corvane.example/a"
                                      << "b.php" << false << both;
    QTest::newRow("https to nothing") << "https://www.corvane.example/a" << QString() << false << secure;
}

void TestAddressRule::redirects()
{
    QFETCH(QString, start);
    QFETCH(QString, target);
    QFETCH(bool, follows);
    QFETCH(QByteArray, curlSchemes);
    QCOMPARE(AddressRule::followsRedirect(start, target), follows);
    QCOMPARE(QByteArray(AddressRule::redirectSchemes(start)), curlSchemes);
}

QTEST_APPLESS_MAIN(TestAddressRule)
#include "tst_addressrule.moc"
