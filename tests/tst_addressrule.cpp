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
