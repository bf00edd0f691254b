/*
 * Tests how the program reports errors and notices through MessagePresenter. Each test's init
 * installs a hook that records every message in m_shown instead of putting it on screen, and
 * cleanup removes the hook again. The data-driven tests check two pure helpers: the title taken
 * from an executable path, and the full stop added to a message. Other tests throw a
 * HarrowfinchError from a guarded slot or from an event handler, then check what was recorded and
 * that the program carries on. The last two clear the hook and drive a real QMessageBox with a
 * polling timer.
 */
#include "helpers/header.h"
#include "platform/Application.h"
#include "platform/ErrorBox.h"
#include "platform/MessagePresenter.h"
#include "platform/Quitting.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// Throws only for QEvent::User, so a test can send one event whose exception leaves event()
// entirely; every other event goes on to QObject::event.
class ThrowingObject : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw HarrowfinchError(QStringLiteral("Raised inside an event handler"));
        return QObject::event(e);
    }
};

} // namespace

class TestErrorBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void applicationTitle_data();
    void applicationTitle();
    void fullStop_data();
    void fullStop();
    void handlerErrorIsShownAndProgramGoesOn();
    void escapedEventErrorIsCaughtByApplication();
    void infoMessage();
    void realBoxIsCentredInWorkArea();
    void noRealBoxOnceQuitting();

private:
    QList<MessagePresenter::Message> m_shown;
};

void TestErrorBox::init()
{
    m_shown.clear();
    // The hook replaces the real box. Clearing it in cleanup means a hook left over from one test
    // never swallows another test's messages.
    MessagePresenter::setTestHook([this](const MessagePresenter::Message& m) { m_shown.append(m); });
}

void TestErrorBox::cleanup()
{
    MessagePresenter::setTestHook({});
}

void TestErrorBox::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    // The rows show the rule. Everything from the first dot is dropped. A name that starts with a
    // capital keeps that letter and lowers the rest, so "MyTool.v2.exe" gives "Mytool" and "APP"
    // gives "App". A name that starts in lower case is kept as it is, as with "harrowfinch" and
    // "app".
    QTest::newRow("dotted name") << "/opt/tools/MyTool.v2" << "Mytool";
    QTest::newRow("windows style") << "/opt/tools/MyTool.v2.exe" << "Mytool";
    QTest::newRow("plain") << "/usr/bin/harrowfinch" << "harrowfinch";
    QTest::newRow("upper case") << "/x/APP" << "App";
    QTest::newRow("lower first letter kept") << "/x/app.ini" << "app";
    QTest::newRow("single letter") << "/x/Q" << "Q";
}

void TestErrorBox::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ErrorBox::applicationTitle(path), title);
}

void TestErrorBox::fullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A message ending in a letter, digit or "/" gains a full stop; one ending in ".", "!" or ")"
    // is left alone; an empty message stays empty.
    QTest::newRow("letter") << "Unable to write to /x/app.ini" << "Unable to write to /x/app.ini.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("exclamation") << "Failed!" << "Failed!";
    // ")" sorts before ".", so it gets no full stop.
    QTest::newRow("closing parenthesis") << "Failed (disk full)" << "Failed (disk full)";
    QTest::newRow("digit") << "Error 5" << "Error 5.";
    QTest::newRow("slash") << "Path /" << "Path /.";
    QTest::newRow("empty") << "" << "";
}

void TestErrorBox::fullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBox::withFullStop(message), shown);
}

void TestErrorBox::handlerErrorIsShownAndProgramGoesOn()
{
    QPushButton button;
    int clicks = 0;
    // guarded catches the exception from the first click and reports it. The second click must
    // still reach the lambda (clicks becomes 2) and add no message, which shows that the
    // connection survives the throw.
    QObject::connect(&button, &QPushButton::clicked, &button, ErrorBox::guarded([&clicks](bool) {
                         if (++clicks == 1)
                             throw HarrowfinchError(QStringLiteral("Unable to write to /x/app.ini"));
                     }));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(int(m_shown[0].icon), int(MessagePresenter::Icon::Critical));
    QCOMPARE(m_shown[0].title, ErrorBox::applicationTitle());
    // The title comes from this test executable's name. Its first letter is lower case, so the
    // name is kept unchanged.
    QCOMPARE(m_shown[0].title, QStringLiteral("tst_errorbox"));
    QCOMPARE(m_shown[0].text, QStringLiteral("Unable to write to /x/app.ini."));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(m_shown.size(), 1);
}

void TestErrorBox::escapedEventErrorIsCaughtByApplication()
{
    ThrowingObject object;
    QEvent event(QEvent::User);
    // The test itself has no try block, so the exception thrown in event() has to be caught in the
    // dispatch by the Application made in main. sendEvent then returns false, and the message gets
    // its full stop.
    QCOMPARE(QCoreApplication::sendEvent(&object, &event), false);
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].text, QStringLiteral("Raised inside an event handler."));
}

void TestErrorBox::infoMessage()
{
    // An information message keeps its text exactly as given, with no full stop added, and has a
    // fixed title instead of the application title.
    ShowInfoMessage(QStringLiteral("The app settings have been successfully saved"));
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(int(m_shown[0].icon), int(MessagePresenter::Icon::Information));
    QCOMPARE(m_shown[0].title, QStringLiteral("Information"));
    QCOMPARE(m_shown[0].text, QStringLiteral("The app settings have been successfully saved"));
}

void TestErrorBox::realBoxIsCentredInWorkArea()
{
    // Without the hook, show opens a real modal box and does not return until it closes. The timer
    // therefore runs inside that modal loop to find the box and press OK.
    MessagePresenter::setTestHook({});
    QRect outer;
    QTimer poll;
    int tries = 0;
    // Once the box is on screen and framed, note where it is and press OK.
    connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // At 20 ms a poll, 200 polls is about 4 s. If no box has appeared by then, the application
        // is asked to exit with code 1 so the run does not wait forever. outer then stays invalid
        // and the QVERIFY below fails.
        if (!box && ++tries > 200)
            QApplication::exit(1);
        if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        QTest::qWait(100);
        outer = box->frameGeometry();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    MessagePresenter::show(MessagePresenter::Icon::Warning, QStringLiteral("Warning"),
                           QStringLiteral("Connection refused"));
    poll.stop();
    QVERIFY(outer.isValid());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The one-pixel allowance absorbs rounding when a width or height is halved. The failure
    // message prints the box position and size, and the size of the area.
    QVERIFY2(qAbs(outer.center().x() - area.center().x()) <= 1 && qAbs(outer.center().y() - area.center().y()) <= 1,
             qPrintable(QStringLiteral("box %1,%2 %3x%4 in %5x%6")
                            .arg(outer.x())
                            .arg(outer.y())
                            .arg(outer.width())
                            .arg(outer.height())
                            .arg(area.width())
                            .arg(area.height())));
}

void TestErrorBox::noRealBoxOnceQuitting()
{
    MessagePresenter::setTestHook({});
    // The scope guard undoes the request even if a check returns early, so later tests do not run
    // in the quitting state.
    Quitting::request();
    const auto cleared = qScopeGuard([] { Quitting::clear(); });
    // A box that appears anyway is noted and closed, so the test does not hang on it.
    bool appeared = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            appeared = true;
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(20);
    MessagePresenter::show(MessagePresenter::Icon::Warning, QStringLiteral("Warning"),
                           QStringLiteral("Connection refused"));
    poll.stop();
    // show must return without opening any box; the poll only makes sure that a box opened anyway
    // cannot block the test.
    QVERIFY(!appeared);
}

int main(int argc, char** argv)
{
    // The tests run under the program's own application class, which
    // escapedEventErrorIsCaughtByApplication depends on to catch the exception.
    Application app(argc, argv);
    TestErrorBox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errorbox.moc"
