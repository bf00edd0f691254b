/*
 * Tests the TVersionForm notice on its own. It covers the form's layout and texts, the time stamp
 * from VersionFrm::timeStamp, and how VersionMessage or a served message sets its outer height to
 * 335 or 520. It also covers what the message label draws, the centring over the main window, and
 * the links and keys. Drawn output is checked by rendering through Ink and comparing against
 * reference labels built with the same font, style sheet and size. init points the message address
 * at a port nobody serves, so a test gets a message only by serving one itself.
 */
#include "dialogs/VersionFrm.h"
#include "platform/ui/HtmlLabel.h"
#include "platform/ui/Widgets.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/Ink.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/WidgetTestMain.h"

#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>
#include <xcb/xcb.h>

namespace {

// The picture of a label like this one (size, font, border) showing the text as it stands, each
// line break a new line.
QImage plainPicture(const QLabel* like, const QString& text)
{
    // Copies every property that affects the look, so the pictures differ only through the text's
    // markup.
    QLabel reference;
    reference.setFont(like->font());
    reference.setStyleSheet(like->styleSheet());
    reference.setWordWrap(like->wordWrap());
    reference.setAlignment(like->alignment());
    reference.setTextFormat(Qt::RichText);
    // Escaped so the text is drawn literally; each \n becomes <br>, because rich text does not
    // break on a raw newline.
    reference.setText(text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")));
    reference.resize(like->size());
    return Ink::of(&reference);
}

// What the message label draws: the shown text, line for line, with the bold word (if any)
// visibly heavier than the same text drawn plainly.
void checkDrawnMessage(HtmlLabel* label, const QString& shown, const QString& boldWord)
{
    const QImage drawn = Ink::of(label);
    // Expects one band of ink per line of the shown text: e.g. "first\nsecond" gives 2.
    QCOMPARE(Ink::bands(drawn).size(), shown.count(u'\n') + 1);
    const QImage plain = plainPicture(label, shown);
    if (boldWord.isEmpty()) {
        // With no bold word, the label must be pixel-identical to the plain rendering.
        QVERIFY(drawn == plain);
        return;
    }
    // Bold must add at least a fifth of the word's own dark pixels: e.g. a word of 200 dark pixels
    // needs 40 more.
    const int word = Ink::darkPixels(plainPicture(label, boldWord));
    const int gained = Ink::darkPixels(drawn) - Ink::darkPixels(plain);
    QVERIFY2(gained >= word / 5, qPrintable(QStringLiteral("%1 more dark pixels, the word has %2").arg(gained).arg(word)));
}

// Records the dialog's state at the moment it becomes visible.
class ShowWatcher : public QObject
{
public:
    int outerHeight = -1;
    QString installed;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the first Show is recorded, since outerHeight starts at -1.
        if (event->type() == QEvent::Show && outerHeight < 0) {
            // The cast relies on the filter being installed only on a TVersionForm.
            auto* form = static_cast<TVersionForm*>(watched);
            outerHeight = form->outerGeometry().height();
            installed = form->findChild<QLabel*>(QStringLiteral("InstalledLabel"))->text();
        }
        return false;
    }
};

// While it lives, the window manager seems not to take frame requests: the request is left out
// of the list it publishes on the root window (X11 only).
class WithoutFrameRequests
{
public:
    // Reads the root window's _NET_SUPPORTED list, keeps a copy and writes it back without
    // _NET_REQUEST_FRAME_EXTENTS; the destructor writes the copy back.
    WithoutFrameRequests()
        : m_c(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection())
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root)
        , m_supported(atom("_NET_SUPPORTED"))
    {
        const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS");
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, m_root, m_supported, XCB_ATOM_ATOM, 0, 4096), nullptr);
        if (reply) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The value length comes in bytes, hence the division into atoms.
            m_saved.assign(atoms, atoms + xcb_get_property_value_length(reply) / sizeof(xcb_atom_t));
            std::free(reply);
        }
        std::vector<xcb_atom_t> rest;
        std::copy_if(m_saved.begin(), m_saved.end(), std::back_inserter(rest), [&](xcb_atom_t a) { return a != request; });
        // removed stays false when the list never held the request, which fails the test's
        // QVERIFY.
        removed = rest.size() < m_saved.size();
        write(rest);
    }
    ~WithoutFrameRequests() { write(m_saved); }

    bool removed = false;

private:
    xcb_atom_t atom(const char* name)
    {
        // The 0 for only_if_exists makes the server create the atom if it is missing.
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }
    // Replaces the whole property with the given list, in 32-bit format.
    void write(const std::vector<xcb_atom_t>& atoms)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_root, m_supported, XCB_ATOM_ATOM, 32,
                            std::uint32_t(atoms.size()), atoms.data());
        // A round trip: the change is made before anything else is asked.
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
    xcb_atom_t m_supported;
    std::vector<xcb_atom_t> m_saved;
};

} // namespace

class TestVersionForm : public QObject, private DialogFixture<TVersionForm>
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stamp_data();
    void stamp();
    void layout_data();
    void layout();
    void message_data();
    void message();
    void reply_data();
    void reply();
    void unreachableServerGivesNoMessage();
    void showingSetsEverythingBeforeVisible();
    void centredAtFirstAndSecondShowing();
    void mendedWhenFrameCannotBeAsked();
    void downloadLinkOpensPageAndEndsEventLoop();
    void messageLinkWithOtherSchemeIsNotOpened();
    void closeHidesEscapeDoesNot();
    void downloadLinkDrawnBoldAndUnderlined();

private:
    std::unique_ptr<MessageLog> m_log;
};

void TestVersionForm::init()
{
    m_log = std::make_unique<MessageLog>();
    // Nothing listens on the discard port: without a server of the test's own the fetch fails
    // at once and the notice has no message.
    MainFrm::VersionMessageURL = QStringLiteral("http://127.0.0.1:9/apps/harrowfinch/versionMessage.php");
    MainFrm::abort = 0;
    // The centring expectations are computed from the main window's frame geometry, not from these
    // numbers directly.
    setUpForms(QRect(50, 60, 1000, 801));
}

void TestVersionForm::cleanup()
{
    tearDownForms();
    m_log.reset();
}

void TestVersionForm::stamp_data()
{
    QTest::addColumn<int>("msecs");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("stamp");
    // The stamp is msecs as a fraction of a day. 43200000 ms is half a day, 0.5, which prints as
    // "05" once the '.' is dropped.
    QTest::newRow("noon") << 43200000 << "."
                          << "05";
    QTest::newRow("midnight") << 0 << "."
                              << "0";
    // 5000 ms is 5.78703703703704E-5 of a day; a small value takes exponent form, and dropping the
    // '.' gives 578703703703704E-5.
    QTest::newRow("00:00:05") << 5000 << "."
                              << "578703703703704E-5";
    // With ',' as the point, the separator stays in the stamp.
    QTest::newRow("comma kept") << 43200000 << ","
                                << "0,5";
    QTest::newRow("comma in exponent form") << 5000 << ","
                                            << "5,78703703703704E-5";
    QTest::newRow("one millisecond") << 1 << "."
                                     << "115740740740741E-8";
    // 8639 ms is 9.99884259259259E-5 of a day, the last value printed in exponent form.
    QTest::newRow("last exponent form") << 8639 << "."
                                        << "999884259259259E-5";
    // 8640 ms is exactly 1E-4 of a day, printed plainly: 0.0001 becomes 00001.
    QTest::newRow("first plain form") << 8640 << "."
                                      << "00001";
    QTest::newRow("one minute") << 60000 << "."
                                << "0000694444444444444";
    // 21600000 ms is a quarter of a day, 0.25, which becomes 025.
    QTest::newRow("06:00") << 21600000 << "."
                           << "025";
    QTest::newRow("last millisecond") << 86399999 << "."
                                      << "0999999988425926";
}

void TestVersionForm::stamp()
{
    QFETCH(int, msecs);
    QFETCH(QString, point);
    QFETCH(QString, stamp);
    QCOMPARE(VersionFrm::timeStamp(msecs, point), stamp);
}

void TestVersionForm::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // QWidget::geometry is relative to the widget's parent, so nested widgets show small offsets.
    QTest::newRow("W7Panel1") << "W7Panel1" << QRect(8, 11, 417, 65) << "";
    QTest::newRow("Label1") << "Label1" << QRect(97, 22, 240, 24) << "New Version Available";
    QTest::newRow("W7Panel2") << "W7Panel2" << QRect(8, 87, 417, 177) << "";
    QTest::newRow("InfoLabel")
        << "InfoLabel" << QRect(36, 28, 345, 30)
        << "There is a new version update available for download. Click the link below "
           "to learn how to download and install the latest version.";
    QTest::newRow("InstalledLabel") << "InstalledLabel" << QRect(60, 76, 300, 16) << "Installed Version:";
    QTest::newRow("AvailableLabel") << "AvailableLabel" << QRect(56, 100, 300, 16) << "Available Version: ";
    // The two spaces before "Download" are part of the expected text.
    QTest::newRow("VersionsLabel") << "VersionsLabel" << QRect(40, 138, 360, 16)
                                   << "Click Here to Close Software and go to the  Download Page";
    QTest::newRow("MessagePanel") << "MessagePanel" << QRect(8, 275, 417, 177) << "";
    QTest::newRow("MessageLabel") << "MessageLabel" << QRect(10, 10, 397, 156) << "";
    QTest::newRow("CloseBtn") << "CloseBtn" << QRect(351, 4, 75, 30) << "Close";
}

void TestVersionForm::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("A New Software Version is Available ..."));
    // The created size: 504 tall before any showing shortens the notice.
    QCOMPARE(m_form->size(), QSize(434, 504));
    QVERIFY(m_form->windowFlags() & Qt::Tool);
    const QWidget* w = m_form->findChild<QWidget*>(name);
    QVERIFY(w);
    if (name == QLatin1String("InfoLabel")) {
        // Word-wrapped and auto-sized: it may grow downwards to show all its text.
        QCOMPARE(w->geometry().topLeft(), geometry.topLeft());
        QCOMPARE(w->width(), geometry.width());
        QVERIFY(w->height() >= geometry.height());
        // The label must be at least as tall as its wrapped text needs at its fixed width.
        QVERIFY(w->height() >= w->heightForWidth(w->width()));
        QVERIFY(w->geometry().bottom() < child<QWidget>("InstalledLabel")->y());
    } else {
        QCOMPARE(w->geometry(), geometry);
    }
    if (!text.isEmpty())
        QCOMPARE(w->property("text").toString(), text);
    QCOMPARE(child<QWidget>("Panel2")->height(), 42);
    QCOMPARE(child<QWidget>("VersionsLabel")->cursor().shape(), Qt::PointingHandCursor);
    // The close button is the only control that takes the focus.
    for (const QWidget* c : m_form->findChildren<QWidget*>())
        QCOMPARE(bool(c->focusPolicy() & Qt::TabFocus), c->objectName() == QLatin1String("CloseBtn"));
}

void TestVersionForm::message_data()
{
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("shown");
    // Heights are outer heights: 335 without the message panel and 520 with it.
    QTest::newRow("hide") << ""
                          << "hide" << 335 << "";
    // display is compared case-sensitively, so "Show" hides the message.
    QTest::newRow("show is compared exactly") << "text"
                                              << "Show" << 335 << "";
    QTest::newRow("bold word") << "A <b>new</b> release"
                               << "show" << 520 << "A new release";
    // A CR LF inside the message is whitespace to HTML and is read as one space.
    QTest::newRow("two lines read as one") << "first\r\nsecond"
                                           << "show" << 520 << "first second";
    // Only a <br> tag starts a new line.
    QTest::newRow("line-break tag") << "first<br>\nsecond"
                                    << "show" << 520 << "first\nsecond";
}

void TestVersionForm::message()
{
    QFETCH(QString, msg);
    QFETCH(QString, display);
    QFETCH(int, height);
    QFETCH(QString, shown);
    // Shown first, so VersionMessage resizes a mapped window whose frame geometry can be read.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->VersionMessage(msg, display);
    QCOMPARE(m_form->outerGeometry().height(), height);
    // The outer height and the frame height must agree.
    QCOMPARE(m_form->frameGeometry().height(), height);
    auto* label = child<HtmlLabel>("MessageLabel");
    QCOMPARE(label->isVisible(), height == 520);
    QCOMPARE(child<QWidget>("MessagePanel")->isVisible(), height == 520);
    if (height == 520)
        checkDrawnMessage(label, shown, msg.contains(QLatin1String("<b>")) ? QStringLiteral("new") : QString());
}

void TestVersionForm::reply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("shown");
    // A body of whitespace only counts as no message.
    QTest::newRow("spaces and line breaks only") << QByteArray(" \r\n  \n\t\r\n ") << 335 << "";
    QTest::newRow("bold word") << QByteArray("A <b>new</b> release") << 520 << "A new release";
    QTest::newRow("two lines on one") << QByteArray("first\r\nsecond") << 520 << "first second";
    QTest::newRow("line-break tag") << QByteArray("first<br>\r\nsecond") << 520 << "first\nsecond";
    QTest::newRow("surrounding blanks dropped") << QByteArray("\r\n  hello \r\n") << 520 << "hello";
    // The notice reads 64 KiB of message at most; a longer reply is no message.
    QTest::newRow("64 KiB") << QByteArray("hello") + QByteArray(65536 - 5, ' ') << 520 << "hello";
    QTest::newRow("64 KiB and one byte") << QByteArray("hello") + QByteArray(65537 - 5, ' ') << 335 << "";
}

void TestVersionForm::reply()
{
    QFETCH(QByteArray, body);
    QFETCH(int, height);
    QFETCH(QString, shown);
    const std::string path = "/apps/harrowfinch/versionMessage.php";
    LocalHttpServer server;
    server.server().Get(path, [body](const httplib::Request&, httplib::Response& res) {
        res.set_content(body.toStdString(), "text/html");
    });
    QVERIFY(server.start());
    MainFrm::VersionMessageURL = server.url(QString::fromStdString(path));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));

    // Showing the notice fetches the message exactly once.
    QCOMPARE(server.requestCount(path), std::size_t(1));
    // The address carries the time stamp: a day fraction without its decimal point.
    const QString target = QString::fromStdString(server.requests()[0].target);
    // Accepts either digits starting with 0 (the plain form, e.g. 05) or digits with an E-
    // exponent, matching the stamp rows.
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^/apps/harrowfinch/versionMessage\\.php\\?(0[0-9]*|[0-9]+E-[0-9]+)$"))
                 .match(target)
                 .hasMatch(),
             qPrintable(target));
    QCOMPARE(m_form->outerGeometry().height(), height);
    auto* label = child<HtmlLabel>("MessageLabel");
    QCOMPARE(label->isVisible(), height == 520);
    if (height == 520)
        checkDrawnMessage(label, shown, body.contains("<b>") ? QStringLiteral("new") : QString());
    QVERIFY(m_log->shown.isEmpty());
}

void TestVersionForm::unreachableServerGivesNoMessage()
{
    // init() points the notice at a port where nobody listens.
    MainFrm::SOFTVERSION = QStringLiteral("1.0.1.5");
    MainFrm::SOFTCHECKEDVERSION.clear();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QCOMPARE(m_form->outerGeometry().height(), 335);
    QVERIFY(!child<QWidget>("MessageLabel")->isVisible());
    QCOMPARE(child<QLabel>("InstalledLabel")->text(), QStringLiteral("Installed Version: 1.0.1.5"));
    QCOMPARE(child<QLabel>("AvailableLabel")->text(), QStringLiteral("Available Version: "));
}

void TestVersionForm::showingSetsEverythingBeforeVisible()
{
    MainFrm::SOFTVERSION = QStringLiteral("1.0.1.5");
    ShowWatcher watcher;
    m_form->installEventFilter(&watcher);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // These values were captured at the Show event, so the height was already shortened and the
    // installed text set before the window became visible.
    QCOMPARE(watcher.outerHeight, 335);
    QCOMPARE(watcher.installed, QStringLiteral("Installed Version: 1.0.1.5"));
    QCOMPARE(child<QLabel>("AvailableLabel")->text(), QStringLiteral("Available Version: "));
}

void TestVersionForm::centredAtFirstAndSecondShowing()
{
    const QRect main = m_main->frameGeometry();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    const QRect first = m_form->frameGeometry();
    // The frame's extra height above the client area, used to centre the created height.
    const int frameHeight = first.height() - m_form->height();
    // Centred for the created height, then shortened from the bottom.
    QCOMPARE(first.height(), 335);
    QCOMPARE(first.left(), main.left() + main.width() / 2 - first.width() / 2);
    // The top centres the created 504 height plus the frame; e.g. a main frame at top 40 and 840
    // tall, with a frame height of 30, gives 40 + 420 - 267 = 193.
    QCOMPARE(first.top(), main.top() + main.height() / 2 - (504 + frameHeight) / 2);
    m_form->hide();
    m_form->show();
    const QRect second = m_form->frameGeometry();
    // The second showing centres by the shortened 335 frame height instead.
    QCOMPARE(second.top(), main.top() + main.height() / 2 - 335 / 2);
    QCOMPARE(second.left(), first.left());
}

void TestVersionForm::mendedWhenFrameCannotBeAsked()
{
    // This test edits an X11 root-window property, so it runs only on the xcb platform.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X11 window manager");
    const WithoutFrameRequests without;
    QVERIFY(without.removed);
    // The first showing goes by the main window's frame, which is not a tool window's; once
    // mapped, the notice is mended to its outer height and to the centring for its real frame.
    const QRect main = m_main->frameGeometry();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTRY_COMPARE(m_form->frameGeometry().height(), 335);
    const QRect first = m_form->frameGeometry();
    const int frameHeight = first.height() - m_form->height();
    // The two frames must differ, or the mending could not be observed.
    QVERIFY(frameHeight != main.height() - m_main->height());
    // Polled, because the mending happens after the window is mapped.
    QTRY_COMPARE(m_form->frameGeometry().top(), main.top() + main.height() / 2 - (504 + frameHeight) / 2);
    QCOMPARE(m_form->frameGeometry().left(), main.left() + main.width() / 2 - first.width() / 2);
}

void TestVersionForm::downloadLinkOpensPageAndEndsEventLoop()
{
    MainFrm::SOFTVERSION = QStringLiteral("1.0.1.5");
    // The title goes into the download address, with its spaces encoded as %20.
    m_main->setWindowTitle(QStringLiteral("Harrowfinch - v1.0.1.5"));
    ScopedUrlRecorder recorder;
    m_form->show();
    // Clicked from inside the loop; the click must end the loop with 0, while the 5 s timer's 7
    // would fail the test.
    QTimer::singleShot(0, this,
                       [this] { QTest::mouseClick(child<QWidget>("VersionsLabel"), Qt::LeftButton); });
    QTimer::singleShot(5000, this, [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(recorder.urls.size(), 1);
    QCOMPARE(recorder.urls[0],
             QUrl(MainFrm::DownloadURL + QStringLiteral("?ver=1.0.1.5&title=Harrowfinch%20-%20v1.0.1.5")));
}

void TestVersionForm::messageLinkWithOtherSchemeIsNotOpened()
{
    ScopedUrlRecorder recorder;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    auto* label = child<HtmlLabel>("MessageLabel");
    // The link text is wide letters so that the click at (20, 8) lands on it.
    m_form->VersionMessage(QStringLiteral("<a href=\"file:///etc/passwd\">MMMMMMMMMMMMMMMMMMMMMM</a>"),
                           QStringLiteral("show"));
    // A file: link is not opened.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(20, 8));
    QVERIFY(recorder.urls.isEmpty());
    m_form->VersionMessage(QStringLiteral("<a href=\"http://example.org/new\">MMMMMMMMMMMMMMMMMMMMMM</a>"),
                           QStringLiteral("show"));
    // An http link is opened, once.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(20, 8));
    QCOMPARE(recorder.urls, QList<QUrl> {QUrl(QStringLiteral("http://example.org/new"))});
}

void TestVersionForm::downloadLinkDrawnBoldAndUnderlined()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    auto* link = child<ClickLabel>("VersionsLabel");
    // Builds a ClickLabel like the link but with the chosen bold and underline, and renders it.
    const auto drawnLike = [link](bool bold, bool underline) {
        ClickLabel reference;
        QFont font = link->font();
        font.setBold(bold);
        font.setUnderline(underline);
        reference.setFont(font);
        reference.setStyleSheet(link->styleSheet());
        reference.setText(link->text());
        reference.resize(link->size());
        return Ink::of(&reference);
    };
    const QImage drawn = Ink::of(link);
    // The drawn link must be pixel-identical to the bold, underlined reference.
    QVERIFY(drawn == drawnLike(true, true));
    // Heavier than the same link drawn regular, by a fifth of its letters at least.
    const int gained = Ink::darkPixels(drawn) - Ink::darkPixels(drawnLike(false, true));
    const int letters = Ink::darkPixels(drawnLike(false, false));
    QVERIFY2(gained >= letters / 5, qPrintable(QStringLiteral("%1 more, letters %2").arg(gained).arg(letters)));
    // The underline adds ink only below the lowest ink of the letters.
    const QImage letterInk = drawnLike(true, false);
    // The second member of the last band is taken as the lowest inked row of the letters.
    const int lowestLetterRow = Ink::bands(letterInk).last().second;
    // At and above that row, the underlined drawing must match the letters alone pixel for pixel.
    for (int y = 0; y <= lowestLetterRow; ++y)
        for (int x = 0; x < drawn.width(); ++x)
            QVERIFY2(Ink::dark(drawn.pixel(x, y)) == Ink::dark(letterInk.pixel(x, y)), qPrintable(QStringLiteral("row %1").arg(y)));
    // The underline still adds some ink below the letters.
    QVERIFY(Ink::darkPixels(drawn) > Ink::darkPixels(letterInk));
}

void TestVersionForm::closeHidesEscapeDoesNot()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Neither Escape nor Return hides the notice; only the Close button does.
    QTest::keyClick(m_form.get(), Qt::Key_Escape);
    QTest::keyClick(m_form.get(), Qt::Key_Return);
    QVERIFY(m_form->isVisible());
    QTest::mouseClick(child<QWidget>("CloseBtn"), Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
}

HARROWFINCH_WIDGET_TEST_MAIN(TestVersionForm)

#include "tst_versionfrm.moc"
