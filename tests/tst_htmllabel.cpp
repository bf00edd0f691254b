#include "platform/ui/HtmlLabel.h"
#include "resources/Resources.h"
#include "tests/support/UrlRecorder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <atomic>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The HTML label shows text from a server: whatever its mark-up names (pictures, backgrounds,
// style sheets; by path, file:, qrc: or data: address) is never opened, read or drawn.

namespace {

QString plainText(const QLabel& label)
{
    QTextDocument doc;
    doc.setHtml(label.text());
    return doc.toPlainText();
}

// Pixels of a strong red, the colour of the test pictures.
int redPixels(const QImage& image)
{
    int count = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            count += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    }
    return count;
}

QByteArray redPng()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Lays the label out and paints it, as showing it does: pictures are looked up then.
QImage shown(HtmlLabel& label)
{
    label.resize(300, 200);
    label.heightForWidth(300);
    return label.grab().toImage();
}

// Watches a FIFO from another thread: opening it for writing without blocking succeeds only
// while somebody has it open for reading. A reader that opened it is released at once (the
// writer closes, the reader sees the end), so the test fails instead of hanging.
class FifoWatch
{
public:
    explicit FifoWatch(const QByteArray& path)
        : m_thread([this, path] {
            while (!m_stop) {
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    { }
    ~FifoWatch() { stop(); }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_opened;
    }

private:
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_opened {false};
    std::thread m_thread;
};

// The message label of the version notice, as large as there.
constexpr QSize kNoticeLabel(397, 156);
constexpr qsizetype kMessageBytes = 64 * 1024;
// What every message of the timing table starts with: bold, a line break and a link.
const QString kLead = QStringLiteral("<b>New</b> release<br><a href=\"http://a.example/\">notes</a> ");

// The head, then the unit repeated up to 64 KiB.
QString flooded(const QString& unit, const QString& head = kLead)
{
    QString message = head;
    while (message.size() + unit.size() <= kMessageBytes)
        message += unit;
    return message;
}

// The shortest of three runs of what showing the text in the notice's label takes on this
// thread: its mark-up read, laid out at the label's width, drawn.
qint64 showingNs(const QString& html)
{
    qint64 shortest = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 3; ++run) {
        HtmlLabel label;
        label.resize(kNoticeLabel);
        QElapsedTimer clock;
        clock.start();
        label.setHTMLText(HtmlLabel::splitLines(html));
        label.heightForWidth(kNoticeLabel.width());
        label.grab();
        shortest = std::min(shortest, clock.nsecsElapsed());
    }
    return shortest;
}

} // namespace

class TestHtmlLabel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namedFilesAreNeverOpened_data();
    void namedFilesAreNeverOpened();
    void endlessFileIsNeverRead_data();
    void endlessFileIsNeverRead();
    void picturesAreNotShown_data();
    void picturesAreNotShown();
    void linksAreLinkObjectsForReaders();
    void hostileMarkupTakesBoundedTime_data();
    void hostileMarkupTakesBoundedTime();

private:
    QTemporaryDir m_dir;
};

void TestHtmlLabel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    harrowfinchInitResources();
}

void TestHtmlLabel::namedFilesAreNeverOpened_data()
{
    QTest::addColumn<QString>("html"); // %1: the FIFO's absolute path
    QTest::newRow("picture by path") << "<b>New</b><img src=\"%1\">";
    QTest::newRow("picture by file: address") << "<b>New</b><img src=\"file://%1\">";
    QTest::newRow("picture by relative path") << "<b>New</b><img src=\"fifo\">";
    QTest::newRow("picture with a size") << "<b>New</b><img src=\"%1\" width=\"20\" height=\"20\">";
    QTest::newRow("CSS url()") << "<p style=\"background-image: url(%1)\"><b>New</b></p>";
    QTest::newRow("table background") << "<table background=\"%1\"><tr><td><b>New</b></td></tr></table>";
    QTest::newRow("style sheet") << "<html><head><link rel=\"stylesheet\" type=\"text/css\" "
                                    "href=\"%1\"></head><body><b>New</b></body></html>";
    QTest::newRow("style sheet by file: address")
        << "<html><head><link rel=\"stylesheet\" type=\"text/css\" "
           "href=\"file://%1\"></head><body><b>New</b></body></html>";
}

void TestHtmlLabel::namedFilesAreNeverOpened()
{
    QFETCH(QString, html);
    const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
    QFile::remove(fifo);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Relative names resolve against the working folder.
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));

    FifoWatch watch(QFile::encodeName(fifo));
    HtmlLabel label;
    label.setHTMLText({html.arg(fifo)});
    shown(label);
    const bool opened = watch.stop();
    QDir::setCurrent(oldCurrent);

    QVERIFY(!opened);
    QCOMPARE(plainText(label).trimmed(), QStringLiteral("New"));
}

void TestHtmlLabel::endlessFileIsNeverRead_data()
{
    QTest::addColumn<QString>("html");
    QTest::newRow("picture") << "<b>New</b><img src=\"/dev/zero\">";
    QTest::newRow("background") << "<p style=\"background-image:url(file:///dev/zero)\"><b>New</b></p>";
}

void TestHtmlLabel::endlessFileIsNeverRead()
{
    QFETCH(QString, html);
    // Reading /dev/zero whole never ends: a gigabyte more address space than now makes it end
    // in an allocation failure instead of taking the machine's memory. AddressSanitizer reserves
    // far more address space of its own, so there the bound stays off.
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
#if !defined(__SANITIZE_ADDRESS__)
    QFile status(QStringLiteral("/proc/self/status"));
    QVERIFY(status.open(QIODevice::ReadOnly));
    rlim_t size = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            size = rlim_t(line.mid(7).trimmed().split(' ').first().toLongLong()) * 1024;
    }
    QVERIFY(size > 0);
    rlimit bounded = saved;
    bounded.rlim_cur = std::min<rlim_t>(saved.rlim_cur, size + (rlim_t(1) << 30));
    QCOMPARE(setrlimit(RLIMIT_AS, &bounded), 0);
#endif
    bool failed = false;
    HtmlLabel label;
    try {
        label.setHTMLText({html});
        shown(label);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    setrlimit(RLIMIT_AS, &saved);
    QVERIFY(!failed);
    QCOMPARE(plainText(label).trimmed(), QStringLiteral("New"));
}

void TestHtmlLabel::picturesAreNotShown_data()
{
    const QString path = m_dir.filePath(QStringLiteral("red.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(redPng()) > 0);
    file.close();
    const QString data = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(redPng().toBase64());

    QTest::addColumn<QString>("html");
    QTest::newRow("data: picture") << QStringLiteral("<b>New</b><img src=\"%1\">").arg(data);
    QTest::newRow("data: background")
        << QStringLiteral("<table background=\"%1\" width=\"200\" height=\"100\"><tr><td><b>New</b></td></tr>"
                          "</table>")
               .arg(data);
    QTest::newRow("data: CSS url()")
        << QStringLiteral("<p style=\"background-image:url(%1)\"><b>New</b></p>").arg(data);
    QTest::newRow("file picture") << QStringLiteral("<b>New</b><img src=\"%1\">").arg(path);
    QTest::newRow("file picture, explicit size")
        << QStringLiteral("<b>New</b><img src=\"file://%1\" width=\"64\" height=\"64\">").arg(path);
    // The program's own logo, 336 x 112.
    QTest::newRow("qrc: picture") << "<b>New</b><img src=\"qrc:/harrowfinch/logo.png\">";
    QTest::newRow("resource path picture") << "<b>New</b><img src=\":/harrowfinch/logo.png\">";
}

void TestHtmlLabel::picturesAreNotShown()
{
    QFETCH(QString, html);
    HtmlLabel label;
    label.setHTMLText({html});
    const QImage image = shown(label);
    HtmlLabel textOnly;
    textOnly.setHTMLText({QStringLiteral("<b>New</b>")});
    shown(textOnly);

    QCOMPARE(redPixels(image), 0);
    // No picture takes room either: the label is no taller than its text alone.
    QVERIFY2(label.heightForWidth(300) <= textOnly.heightForWidth(300) + 4,
             qPrintable(
                 QStringLiteral("%1 > %2").arg(label.heightForWidth(300)).arg(textOnly.heightForWidth(300))));
    QCOMPARE(plainText(label).trimmed(), QStringLiteral("New"));
}

// A reader meets each link as an object of its own under the label: named by its text, lying
// where it is drawn, taking no focus, and pressed as a click presses it. A new text brings its
// own links.
void TestHtmlLabel::linksAreLinkObjectsForReaders()
{
    HtmlLabel label;
    label.setHTMLText(
        {QStringLiteral("Read <a href=\"http://a.example/1\">the <b>first</b> notes</a> and"),
         QStringLiteral("<a href=\"https://b.example/2\">a second link that runs over two lines</a>.")});
    label.resize(150, 120);
    const QImage image = label.grab().toImage().convertToFormat(QImage::Format_ARGB32);

    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&label);
    QVERIFY(iface);
    QCOMPARE(iface->childCount(), 2);
    const QStringList names {"the first notes", "a second link that runs over two lines"};
    QRegion areas;
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* link = iface->child(i);
        QVERIFY(link);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), names[i]);
        QVERIFY(!link->state().focusable);
        QCOMPARE(link->parent(), iface);
        QCOMPARE(iface->indexOfChild(link), i);
        QVERIFY(link->actionInterface());
        QCOMPARE(link->actionInterface()->actionNames(),
                 QStringList(QAccessibleActionInterface::pressAction()));
        areas += link->rect().translated(-label.mapToGlobal(QPoint(0, 0)));
    }
    // Every pixel in the link colour lies inside the links' areas, and the areas hold some.
    const QColor linkColour = label.palette().color(QPalette::Link);
    int inside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int distance = qAbs(qRed(p) - linkColour.red()) + qAbs(qGreen(p) - linkColour.green())
                + qAbs(qBlue(p) - linkColour.blue());
            if (distance >= 60)
                continue;
            QVERIFY2(areas.contains(QPoint(x, y)),
                     qPrintable(QStringLiteral("link pixel at %1,%2").arg(x).arg(y)));
            ++inside;
        }
    }
    QVERIFY(inside > 50);
    const QPoint firstLink
        = label.mapToGlobal(iface->child(0)->rect().center() - label.mapToGlobal(QPoint(0, 0)));
    QCOMPARE(iface->childAt(firstLink.x(), firstLink.y()), iface->child(0));

    // The press goes the way of a click: the label's signal, then its handler to the desktop.
    UrlRecorder desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open");
    QSignalSpy activated(&label, &QLabel::linkActivated);
    iface->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().toString(), QStringLiteral("https://b.example/2"));
    QCOMPARE(desktop.urls, QList<QUrl>({QUrl(QStringLiteral("https://b.example/2"))}));

    const QAccessible::Id old = QAccessible::uniqueId(iface->child(0));
    label.setHTMLText({QStringLiteral("<a href=\"mailto:x@example.com\">Write</a> to us")});
    QCOMPARE(iface->childCount(), 1);
    QCOMPARE(iface->child(0)->text(QAccessible::Name), QStringLiteral("Write"));
    QVERIFY(!QAccessible::accessibleInterface(old));
}

void TestHtmlLabel::hostileMarkupTakesBoundedTime_data()
{
    QTest::addColumn<QString>("html");
    // How many x the label shows: the text of the flood is kept, whatever happens to its tags.
    QTest::addColumn<int>("xs");
    const auto row = [](const char* name, const QString& unit, const QString& head = kLead) {
        const QString html = flooded(unit, head);
        QTest::newRow(name) << html << int(html.count(u'x') - head.count(u'x'));
    };
    row("nested lists", QStringLiteral("<ul><li>x"));
    row("nested numbered lists", QStringLiteral("<ol><li>x"));
    row("nested definition lists", QStringLiteral("<dl><dd>x"));
    row("nested tables", QStringLiteral("<table><tr><td>x"));
    row("nested quotes", QStringLiteral("<blockquote>x"));
    row("nested divisions", QStringLiteral("<div>x"));
    row("nested headings", QStringLiteral("<h1>x"));
    row("nested inline tags", QStringLiteral("<b><i><span><font color=red>x"));
    row("open bold tags", QStringLiteral("<b>x"));
    row("open subscripts", QStringLiteral("<sub>x"));
    row("unknown tags", QStringLiteral("<q>x"));
    row("line-break tags", QStringLiteral("<br>"));
    row("line-break tags between words", QStringLiteral("<br>x "));
    row("paragraphs", QStringLiteral("<p>x"));
    row("list items", QStringLiteral("<li>x"));
    row("table cells", QStringLiteral("<td>x"));
    row("bold words", QStringLiteral("<b>x</b> "));
    row("endless word", QStringLiteral("x"));
    // Marks all on one letter; more than a few are dropped.
    QTest::newRow("combining marks") << kLead + u'x' + QString(30000, QChar(0x301)) << 1;
    // Rules for every element: a style sheet shows nothing, in the label or the notice.
    const QString sheet = kLead + QStringLiteral("<style>") + flooded(QStringLiteral(".a{color:red}"), QString()).left(32 * 1024)
        + QStringLiteral("</style>");
    row("style sheet", QStringLiteral("<span class=a>x"), sheet);
    row("huge text", QStringLiteral("x "), QStringLiteral("<span style=\"font-size:5000pt\">") + kLead);
    row("wide margins", QStringLiteral("x "),
        QStringLiteral("<p style=\"margin-left:380px;margin-right:380px;text-indent:-9000px\">") + kLead);
}

// Every message up to the notice's limit shows in about the time of plain text of its size,
// with its bold words, line breaks, links and text.
void TestHtmlLabel::hostileMarkupTakesBoundedTime()
{
    QFETCH(QString, html);
    QFETCH(int, xs);
    QVERIFY(html.size() <= kMessageBytes);
    const qint64 plain = showingNs(flooded(QStringLiteral("lorem ipsum dolor sit amet, ")));
    const qint64 hostile = showingNs(html);
    // Compared only where both run as shipped: in a sanitized or unoptimised build our pre-pass
    // runs instrumented and unoptimised, Qt's reader does not.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    QVERIFY2(hostile <= 2 * plain,
             qPrintable(QStringLiteral("%1 ms against %2 ms for plain text").arg(hostile / 1e6).arg(plain / 1e6)));
#else
    Q_UNUSED(plain);
    Q_UNUSED(hostile);
#endif

    HtmlLabel label;
    label.setHTMLText(HtmlLabel::splitLines(html));
    QTextDocument shown;
    shown.setHtml(label.text());
    const QString first = shown.begin().text();
    QVERIFY2(first.startsWith(QStringLiteral("New release") + QChar::LineSeparator + QStringLiteral("notes")),
             qPrintable(first.left(40)));
    bool bold = false;
    bool link = false;
    for (auto it = shown.begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        bold = bold || (fragment.text() == QLatin1String("New") && fragment.charFormat().fontWeight() >= QFont::Bold);
        link = link
            || (fragment.text() == QLatin1String("notes")
                && fragment.charFormat().anchorHref() == QLatin1String("http://a.example/"));
    }
    QVERIFY(bold);
    QVERIFY(link);
    QCOMPARE(shown.toPlainText().count(u'x'), xs);
}

QTEST_MAIN(TestHtmlLabel)
#include "tst_htmllabel.moc"
