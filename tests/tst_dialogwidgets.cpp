/*
 * Exercises dialog building blocks inside a real Application created in main: HtmlLabel's link
 * filter, its line splitting and joining, and what a mouse click on a link hands to the desktop.
 * It covers the two centring formulas in FormPlacement and the painting of the gradient and border
 * panels, checked pixel by pixel on grabbed images. It checks that GlyphButton never acts as a
 * default button and that Form can show again after a show handler throws. Bold and underlined
 * text are judged through the Ink helpers on rendered labels.
 */
#include "platform/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/HtmlLabel.h"
#include "platform/ui/Look.h"
#include "platform/ui/Widgets.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/Ink.h"

#include <QDesktopServices>
#include <QTest>
#include <QTextDocument>
#include <QUrl>
#include <stdexcept>

class TestDialogWidgets : public QObject
{
    Q_OBJECT

private slots:
    void opensLink_data();
    void opensLink();
    void lines_data();
    void lines();
    void clickedLinksReachTheDesktopOnlyWhenSafe_data();
    void clickedLinksReachTheDesktopOnlyWhenSafe();
    void centredOn_data();
    void centredOn();
    void platformCentredOn_data();
    void platformCentredOn();
    void w7PanelPaintsGradientBorderAndRoundCorners();
    void advPanelPaintsBorderWidth();
    void buttonIsNeverDefault();
    void showHandlerThatThrowsCanShowAgain();
    void boldLooksBold_data();
    void boldLooksBold();
    void underlineClearsDescenders();
};

void TestDialogWidgets::opensLink_data()
{
    // Only http, https (in any case) and mailto are accepted, and the scheme must lead: a "://" or
    // "mailto:" later in the text does not count.
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    QTest::newRow("http") << "http://www.corvane.example/apps" << true;
    QTest::newRow("https") << "https://example.org/a?b=c" << true;
    QTest::newRow("upper-case scheme") << "HTTP://example.org/" << true;
    QTest::newRow("mailto") << "mailto:someone@example.org" << true;
    QTest::newRow("no scheme marker") << "www.example.org" << false;
    QTest::newRow("relative") << "download.php" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("ftp") << "ftp://example.org/x" << false;
    QTest::newRow("script with marker") << "javascript:alert('://')" << false;
    QTest::newRow("mailto inside another scheme") << "data:text/html,mailto:x" << false;
    QTest::newRow("smb share") << "smb://host/share" << false;
    // An empty link is refused.
    QTest::newRow("empty") << "" << false;
}

void TestDialogWidgets::opensLink()
{
    QFETCH(QString, link);
    QFETCH(bool, opens);
    QCOMPARE(HtmlLabel::opensLink(link), opens);
}

void TestDialogWidgets::lines_data()
{
    // splitLines breaks at CR LF, lone CR and LF; a break at the very end adds no empty line,
    // while an inner empty line is kept; joinLines joins with one space, so "a", "", "b" becomes
    // "a  b".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two lines") << "first\nsecond" << QStringList {"first", "second"} << "first second";
    QTest::newRow("CR LF, CR and LF") << "a\r\nb\rc\nd" << QStringList {"a", "b", "c", "d"} << "a b c d";
    QTest::newRow("break at the end") << "a<br>\r\n" << QStringList {"a<br>"} << "a<br>";
    QTest::newRow("empty line kept") << "a\n\nb" << QStringList {"a", "", "b"} << "a  b";
    QTest::newRow("one line") << "<b>x</b>" << QStringList {"<b>x</b>"} << "<b>x</b>";
    // Empty text gives an empty list, which joins back to empty text.
    QTest::newRow("empty") << "" << QStringList {} << "";
}

void TestDialogWidgets::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QString, shown);
    QCOMPARE(HtmlLabel::splitLines(text), lines);
    QCOMPARE(HtmlLabel::joinLines(lines), shown);
    HtmlLabel label;
    // The label takes the list of lines, and HTMLText must give that same list back.
    label.setHTMLText(lines);
    // The label holds the mark-up rebuilt (it loads nothing); it shows what the joined text shows.
    QTextDocument shownDoc;
    shownDoc.setHtml(shown);
    QTextDocument labelDoc;
    labelDoc.setHtml(label.text());
    // Compared as plain text, so differences in the rebuilt mark-up itself do not matter.
    QCOMPARE(labelDoc.toPlainText(), shownDoc.toPlainText());
    QCOMPARE(label.HTMLText(), lines);
}

void TestDialogWidgets::clickedLinksReachTheDesktopOnlyWhenSafe_data()
{
    QTest::addColumn<QString>("href");
    // What the desktop is handed, fully encoded; empty: nothing.
    QTest::addColumn<QString>("handed");
    QTest::newRow("http") << "http://example.org/news"
                          << "http://example.org/news";
    QTest::newRow("file") << "file:///etc/passwd"
                          << "";
    QTest::newRow("ftp") << "ftp://example.org/x"
                         << "";
    QTest::newRow("relative") << "news.php"
                              << "";
    // From a mailto link the attach parameter is dropped while subject is kept.
    QTest::newRow("mailto with attach") << "mailto:someone@example.org?subject=Hi&attach=/etc/passwd"
                                        << "mailto:someone@example.org?subject=Hi";
}

void TestDialogWidgets::clickedLinksReachTheDesktopOnlyWhenSafe()
{
    QFETCH(QString, href);
    QFETCH(QString, handed);
    // recorder.urls is read as the list of URLs handed to the desktop during the test.
    ScopedUrlRecorder recorder;

    HtmlLabel label;
    label.resize(300, 60);
    // Twenty wide M glyphs make the link long enough that point (20, 8) lands on it.
    label.setHTMLText({QStringLiteral("<a href=\"%1\">MMMMMMMMMMMMMMMMMMMM</a>").arg(href)});
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    // The link is the top-left text.
    QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(20, 8));

    // A refused link must hand over nothing at all, and an accepted one exactly one URL.
    QCOMPARE(recorder.urls.size(), handed.isEmpty() ? 0 : 1);
    if (!handed.isEmpty())
        QCOMPARE(recorder.urls[0].toString(QUrl::FullyEncoded), handed);
}

void TestDialogWidgets::centredOn_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("own");
    QTest::addColumn<QPoint>("expected");
    // Each half is truncated on its own: 801 / 2 - 401 / 2 = 400 - 200.
    QTest::newRow("odd sizes") << QRect(10, 20, 801, 601) << QSize(401, 335) << QPoint(210, 153);
    QTest::newRow("even sizes") << QRect(0, 0, 800, 600) << QSize(434, 520) << QPoint(183, 40);
    // No clamping: x = 100 + 100 - 210 = -10 and y = 100 + 50 - 274 = -124, left of and above the
    // owner.
    QTest::newRow("bigger than owner") << QRect(100, 100, 200, 100) << QSize(421, 548) << QPoint(-10, -124);
    // Negative owner positions pass straight through: -500 + 150 - 50 = -400.
    QTest::newRow("owner left of the screen")
        << QRect(-500, -50, 300, 200) << QSize(101, 51) << QPoint(-400, 25);
}

void TestDialogWidgets::centredOn()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, own);
    QFETCH(QPoint, expected);
    QCOMPARE(FormPlacement::centredOn(owner, own), expected);
}

void TestDialogWidgets::platformCentredOn_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("own");
    QTest::addColumn<QRect>("desktop");
    QTest::addColumn<QPoint>("expected");
    const QRect desktop(0, 0, 1280, 1024);
    // (800 - 401) / 2 = 199, where the other formula gives 400 - 200 = 200.
    QTest::newRow("difference halved")
        << QRect(0, 0, 800, 600) << QSize(401, 131) << desktop << QPoint(199, 234);
    // x = 100 + (200 - 487) / 2 = 100 - 143 = -43, raised to the desktop's left of 0; y = 50 +
    // (100 - 136) / 2 = 32 stays.
    QTest::newRow("raised to left and top")
        << QRect(100, 50, 200, 100) << QSize(487, 136) << desktop << QPoint(0, 32);
    // C++ division truncates toward zero: (200 - 203) / 2 = -1, so x = 300 - 1 = 299.
    QTest::newRow("truncated toward zero")
        << QRect(300, 300, 200, 100) << QSize(203, 103) << desktop << QPoint(299, 299);
    // x = -900 + (300 - 487) / 2 = -900 - 93 = -993, which is still inside a desktop starting at
    // -1280.
    QTest::newRow("desktop left of zero") << QRect(-900, -10, 300, 200) << QSize(487, 136)
                                          << QRect(-1280, -100, 2560, 1124) << QPoint(-993, 22);
    // x = -1280 - 93 = -1373 and y = -100 - 68 = -168 both lie past the desktop's left and top, so
    // they are raised to (-1280, -100).
    QTest::newRow("clamped to a desktop left of zero")
        << QRect(-1280, -100, 300, 200) << QSize(487, 336) << QRect(-1280, -100, 2560, 1124)
        << QPoint(-1280, -100);
}

void TestDialogWidgets::platformCentredOn()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, own);
    QFETCH(QRect, desktop);
    QFETCH(QPoint, expected);
    QCOMPARE(FormPlacement::platformCentredOn(owner, own, desktop), expected);
}

void TestDialogWidgets::w7PanelPaintsGradientBorderAndRoundCorners()
{
    // A red background shows through wherever the panel leaves pixels unpainted.
    QWidget back;
    back.setAutoFillBackground(true);
    QPalette palette = back.palette();
    palette.setColor(QPalette::Window, Qt::red);
    back.setPalette(palette);
    back.resize(417, 177);
    GradientPanel panel(&back);
    panel.setGeometry(0, 0, 417, 177);
    const QImage image = back.grab().toImage();

    // Allows up to 3 per channel for gradient rounding.
    const auto near = [](QColor actual, QColor wanted) {
        return qAbs(actual.red() - wanted.red()) <= 3 && qAbs(actual.green() - wanted.green()) <= 3
            && qAbs(actual.blue() - wanted.blue()) <= 3;
    };
    // Row 1 is the first inside the border and must carry the top colour; row 175, the last
    // inside, must be white.
    QVERIFY2(near(image.pixelColor(200, 1), GradientPanel::kTop), qPrintable(image.pixelColor(200, 1).name()));
    QVERIFY2(near(image.pixelColor(200, 175), Qt::white), qPrintable(image.pixelColor(200, 175).name()));
    const QColor middle = image.pixelColor(200, 88);
    // The middle row must lie between the two ends: near-full blue with red partway up.
    QVERIFY(middle.blue() > 250 && middle.red() > 237 && middle.red() < 255);
    // The middle of each of the four edges carries the border colour.
    for (const QPoint p : {QPoint(200, 0), QPoint(200, 176), QPoint(0, 88), QPoint(416, 88)})
        QVERIFY2(near(image.pixelColor(p), GradientPanel::kBorder), qPrintable(image.pixelColor(p).name()));
    // The corners are round: the background shows in the very corner pixels.
    for (const QPoint p : {QPoint(0, 0), QPoint(416, 0), QPoint(0, 176), QPoint(416, 176)})
        QCOMPARE(image.pixelColor(p), QColor(Qt::red));
}

void TestDialogWidgets::advPanelPaintsBorderWidth()
{
    BorderPanel panel;
    panel.resize(40, 30);
    panel.setColor(Qt::white);
    panel.setBorderColor(QColor(124, 48, 6));
    panel.setBorderWidth(5);
    const QImage image = panel.grab().toImage();
    // A border width of 5 covers columns 0 to 4 and 35 to 39 of the 40-pixel width, and rows 0 to
    // 4 and 25 to 29 of the 30-pixel height.
    QCOMPARE(image.pixelColor(4, 15), QColor(124, 48, 6));
    QCOMPARE(image.pixelColor(35, 15), QColor(124, 48, 6));
    QCOMPARE(image.pixelColor(20, 4), QColor(124, 48, 6));
    // (5, 5) and (34, 24) are the first and last pixels inside the border, and must be the fill
    // colour.
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::white));
    QCOMPARE(image.pixelColor(34, 24), QColor(Qt::white));
}

void TestDialogWidgets::buttonIsNeverDefault()
{
    Form dialog;
    auto* button = new GlyphButton(&dialog);
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    button->setFocus();
    // With focus, Space and Return both click the button, giving 2 clicks.
    QVERIFY(!button->isDefault() && !button->autoDefault());
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    QCOMPARE(clicks, 2);
    // Not focused: neither Enter nor Escape does anything to the dialog.
    button->clearFocus();
    // Without focus, neither key must click the button or close the dialog, so the count stays at
    // 2.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(clicks, 2);
    QVERIFY(dialog.isVisible());
}

namespace {

// A dialog whose show handler fails the first time it runs.
class FailingOnceForm : public Form
{
public:
    // Counts calls of the show handler, including the one that throws.
    int shows = 0;

protected:
    void FormShow(QObject*) override
    {
        // Throws only on the first call; every later show goes through.
        if (++shows == 1)
            throw std::runtime_error("show handler failed");
    }
};

} // namespace

void TestDialogWidgets::showHandlerThatThrowsCanShowAgain()
{
    FailingOnceForm dialog;
    // The exception leaves show(), and the dialog must not be left visible.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, dialog.show());
    QVERIFY(!dialog.isVisible());
    // The second show runs the handler again and must end visible.
    dialog.show();
    QCOMPARE(dialog.shows, 2);
    QVERIFY(dialog.isVisible());
}

void TestDialogWidgets::boldLooksBold_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    // The windows' face, and the one the version notice's link names.
    QTest::newRow("window font, 11 px") << QString() << 11;
    QTest::newRow("window font, 27 px") << QString() << 27;
    QTest::newRow("MS Sans Serif, 11 px") << "MS Sans Serif" << 11;
    QTest::newRow("MS Sans Serif, 27 px") << "MS Sans Serif" << 27;
}

void TestDialogWidgets::boldLooksBold()
{
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFont font = Look::windowFont();
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(pixels);
    const QString text = QStringLiteral("Harrowfinch is made by Corvane");
    QLabel regular(text);
    regular.setFont(font);
    regular.adjustSize();
    font.setBold(true);
    QLabel bold(text);
    bold.setFont(font);
    bold.adjustSize();
    // Mark-up, as the HTML labels show it.
    HtmlLabel marked;
    marked.setWordWrap(false);
    marked.setFont(regular.font());
    marked.setHTMLText({QStringLiteral("<b>%1</b>").arg(text)});
    marked.adjustSize();

    // The regular count must be positive so the ratio below means something.
    const int plain = Ink::darkPixels(Ink::of(&regular));
    QVERIFY(plain > 0);
    for (QLabel* label : {static_cast<QLabel*>(&bold), static_cast<QLabel*>(&marked)}) {
        const int heavy = Ink::darkPixels(Ink::of(label));
        // Bold must darken at least a fifth more pixels, in integer arithmetic: 500 regular pixels
        // need 600 or more.
        QVERIFY2(heavy >= plain * 6 / 5, qPrintable(QStringLiteral("bold %1, regular %2").arg(heavy).arg(plain)));
    }
}

void TestDialogWidgets::underlineClearsDescenders()
{
    // The version notice's link: bold, underlined, MS Sans Serif 8 pt.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    ClickLabel plain;
    plain.setText(QStringLiteral("go to the  Download Page"));
    plain.setFont(font);
    // As high as the notice's link.
    plain.resize(plain.sizeHint().width(), 16);
    font.setUnderline(true);
    ClickLabel underlined;
    underlined.setText(plain.text());
    underlined.setFont(font);
    underlined.resize(plain.size());
    const QImage a = Ink::of(&plain);
    const QImage b = Ink::of(&underlined);
    QCOMPARE(a.size(), b.size());
    // The last band's second value is read as the lowest row of glyph ink in the plain label.
    const auto glyphs = Ink::bands(a);
    QVERIFY(!glyphs.isEmpty());
    int firstUnderlineRow = -1;
    // The first row where the underlined label adds dark pixels over more than a third of its
    // width is taken as the underline: at 150 pixels wide that needs at least 51 new dark pixels.
    for (int y = 0; y < b.height() && firstUnderlineRow < 0; ++y) {
        int added = 0;
        for (int x = 0; x < b.width(); ++x)
            added += Ink::dark(b.pixel(x, y)) && !Ink::dark(a.pixel(x, y));
        if (added > b.width() / 3)
            firstUnderlineRow = y;
    }
    QVERIFY(firstUnderlineRow >= 0);
    // Below the lowest ink of g, p and y.
    QVERIFY2(firstUnderlineRow > glyphs.last().second,
             qPrintable(QStringLiteral("underline at row %1, descenders end at %2")
                            .arg(firstUnderlineRow)
                            .arg(glyphs.last().second)));
}

int main(int argc, char** argv)
{
    // The Application object must exist before any widget is built by the tests.
    Application app(argc, argv);
    TestDialogWidgets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialogwidgets.moc"
