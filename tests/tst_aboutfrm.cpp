#include "dialogs/AboutFrm.h"
#include "platform/ui/HtmlLabel.h"
#include "platform/ui/Widgets.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/Ink.h"
#include "tests/support/WidgetTestMain.h"

#include <QLabel>
#include <QTest>

class TestAboutForm : public QObject, private DialogFixture<TAboutForm>
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void window();
    void layout_data();
    void layout();
    void versionLineAndPositionAtEachShowing();
    void pictureAndButtonsOpenAddresses();
    void creditsLinkTheSites();
    void productNameDrawnBold();
    void tabOrderAndKeys();
};

void TestAboutForm::init()
{
    setUpForms(QRect(60, 40, 900, 700));
}

void TestAboutForm::cleanup()
{
    tearDownForms();
}

void TestAboutForm::window()
{
    QVERIFY(m_form->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("About"));
    QCOMPARE(m_form->size(), QSize(421, 548));
    QCOMPARE(child<BorderPanel>("Panel1")->color(), QColor(124, 48, 6));
    QCOMPARE(child<BorderPanel>("AdvPanel2")->color(), QColor(Qt::white));
    QCOMPARE(child<BorderPanel>("AdvPanel2")->borderWidth(), 5);
    const auto* picture = child<ClickLabel>("Image1");
    QCOMPARE(picture->pixmap().size(), QSize(400, 306));
    QCOMPARE(picture->cursor().shape(), Qt::PointingHandCursor);
    // Frame colour all round the white panel.
    const QImage image = m_form->grab().toImage();
    for (const QPoint p : {QPoint(3, 270), QPoint(415, 270), QPoint(200, 3), QPoint(200, 543)})
        QCOMPARE(image.pixelColor(p), QColor(124, 48, 6));
    // The white panel's 5-pixel border is a margin in its own white, beside and below the picture.
    for (const QPoint p : {QPoint(8, 400), QPoint(12, 400), QPoint(409, 400), QPoint(405, 400), QPoint(200, 533),
                           QPoint(200, 537)})
        QCOMPARE(image.pixelColor(p), QColor(Qt::white));
}

void TestAboutForm::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::newRow("AdvPanel2") << "AdvPanel2" << QRect(8, 8, 402, 530) << "";
    QTest::newRow("Image1") << "Image1" << QRect(1, 1, 400, 306) << "";
    QTest::newRow("Label1") << "Label1" << QRect(18, 314, 370, 16) << "Software Title: Harrowfinch";
    QTest::newRow("HTMLabel1") << "HTMLabel1" << QRect(19, 354, 225, 125) << "";
    QTest::newRow("HTMLabel2") << "HTMLabel2" << QRect(249, 354, 121, 83) << "";
    QTest::newRow("ResourcesBtn") << "ResourcesBtn" << QRect(19, 478, 100, 35) << "Corvane";
    QTest::newRow("HelpBtn") << "HelpBtn" << QRect(153, 478, 100, 35) << "Help";
    QTest::newRow("CloseBtn") << "CloseBtn" << QRect(285, 478, 100, 35) << "Close";
}

void TestAboutForm::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    const QWidget* w = m_form->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    if (!text.isEmpty())
        QCOMPARE(w->property("text").toString(), text);
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        QVERIFY(!button->icon().isNull());
        QCOMPARE(button->iconSize(), name == "ResourcesBtn" ? QSize(24, 24) : QSize(16, 16));
    }
}

void TestAboutForm::versionLineAndPositionAtEachShowing()
{
    MainFrm::SOFTVERSION = QStringLiteral("1.0.1.5");
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(child<QLabel>("VersionLabel")->text(), QStringLiteral("Version: 1.0.1.5"));
    QRect main = m_main->frameGeometry();
    QCOMPARE(m_form->frameGeometry().topLeft(),
             QPoint(main.left() + main.width() / 2 - 421 / 2, main.top() + main.height() / 2 - 548 / 2));

    QTest::mouseClick(child<QPushButton>("CloseBtn"), Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    MainFrm::SOFTVERSION = QStringLiteral("2.3.4.5");
    m_main->setGeometry(150, 90, 801, 601);
    main = m_main->frameGeometry();
    m_form->show();
    QCOMPARE(child<QLabel>("VersionLabel")->text(), QStringLiteral("Version: 2.3.4.5"));
    QCOMPARE(m_form->frameGeometry().topLeft(),
             QPoint(main.left() + main.width() / 2 - 210, main.top() + main.height() / 2 - 274));
}

void TestAboutForm::pictureAndButtonsOpenAddresses()
{
    ScopedUrlRecorder recorder;
    m_form->show();
    QTest::mouseClick(child<QWidget>("Image1"), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>("ResourcesBtn"), Qt::LeftButton);
    QTest::mouseClick(child<QWidget>("HelpBtn"), Qt::LeftButton);
    QCOMPARE(recorder.urls,
             (QList<QUrl> {QUrl(MainFrm::CorvaneURL), QUrl(MainFrm::CorvaneURL), QUrl(MainFrm::HelpURL)}));
    QVERIFY(m_form->isVisible());
}

void TestAboutForm::creditsLinkTheSites()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Clicks the first pixel in the link colour of every line that shows one.
    const auto clickEachLink = [](QLabel* label) {
        const QImage image = Ink::of(label);
        const QColor link = label->palette().color(QPalette::Link);
        const auto isLink = [&](QRgb p) {
            return qAbs(qRed(p) - link.red()) + qAbs(qGreen(p) - link.green()) + qAbs(qBlue(p) - link.blue()) < 60;
        };
        // Each line of text is a band of the font's line spacing; its middle rows hold letters.
        const int spacing = QFontMetrics(label->font()).lineSpacing();
        int lines = 0;
        for (int top = 0; top + spacing <= image.height(); top += spacing) {
            bool clicked = false;
            for (int y = top + 2; y < top + spacing - 3 && !clicked; ++y) {
                for (int x = 0; x < image.width() && !clicked; ++x) {
                    if (!isLink(image.pixel(x, y)))
                        continue;
                    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(x + 1, y));
                    clicked = true;
                    ++lines;
                }
            }
        }
        return lines;
    };
    ScopedUrlRecorder recorder;
    QCOMPARE(clickEachLink(child<HtmlLabel>("HTMLabel1")), 3);
    QCOMPARE(recorder.urls,
             (QList<QUrl> {QUrl(MainFrm::CorvaneURL), QUrl(MainFrm::HelpURL), QUrl(MainFrm::DownloadURL)}));
    recorder.urls.clear();
    // One link over two lines.
    QCOMPARE(clickEachLink(child<HtmlLabel>("HTMLabel2")), 2);
    QCOMPARE(recorder.urls, (QList<QUrl>(2, QUrl(QStringLiteral("http://tango.freedesktop.org/")))));
}

void TestAboutForm::productNameDrawnBold()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    auto* credits = child<HtmlLabel>("HTMLabel1");
    const auto plain = [credits](const QString& text) {
        QLabel reference;
        reference.setFont(credits->font());
        reference.setText(text);
        reference.adjustSize();
        return Ink::darkPixels(Ink::of(&reference));
    };
    // The first line as drawn, against the same line drawn regular.
    const QImage drawn = Ink::of(credits);
    const QImage first = drawn.copy(0, 0, drawn.width(), QFontMetrics(credits->font()).lineSpacing());
    QCOMPARE(Ink::bands(first).size(), 1);
    const int gained = Ink::darkPixels(first) - plain(QStringLiteral("Harrowfinch is made by Corvane."));
    const int name = plain(QStringLiteral("Harrowfinch"));
    QVERIFY2(gained >= name / 5, qPrintable(QStringLiteral("%1 more, the name has %2").arg(gained).arg(name)));
}

void TestAboutForm::tabOrderAndKeys()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(tabOrderFrom("ResourcesBtn"), (QStringList {"ResourcesBtn", "HelpBtn", "CloseBtn"}));
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QVERIFY(m_form->isVisible());
    child<QWidget>("CloseBtn")->setFocus();
    QTest::keyClick(child<QWidget>("CloseBtn"), Qt::Key_Space);
    QVERIFY(!m_form->isVisible());
}

HARROWFINCH_WIDGET_TEST_MAIN(TestAboutForm)

#include "tst_aboutfrm.moc"
