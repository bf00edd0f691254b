/*
 * Tests the app settings dialog through DialogFixture. init creates the main window and the
 * dialog, then points MainFrm::SoftIniFile at app.ini in a fresh temporary folder and clears the
 * stored key and secret, so each test starts with no file and empty values. The tests press named
 * child buttons and type into the two line edits. They then check the MainFrm globals, the exact
 * bytes of the settings file, and the messages that MessageLog records. Other tests check layout,
 * button images, tab order, first-show placement and which URLs the link buttons open.
 */
#include "dialogs/FBAppSettingsFrm.h"
#include "platform/ErrorBox.h"
#include "platform/ui/Widgets.h"
#include "tests/support/DialogTestSupport.h"
#include "tests/support/WidgetTestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// the same here. Tests that need to know the file is absent use QFile::exists instead.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestFBAppSettingsForm : public QObject, private DialogFixture<TFBAppSettingsForm>
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void layout_data();
    void layout();
    void buttonImages_data();
    void buttonImages();
    void tabOrderAndMaskedSecret();
    void showReloadsBoxes();
    void save_data();
    void save();
    void saveCreatesMissingConfigFolder();
    void unwritableFolderShowsErrorAndStaysOpen();
    void clearThenCancelKeepsValues();
    void enterAndEscapeDoNothing();
    void centredAtFirstShowingOnly();
    void linkButtons();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Presses the QPushButton child with that object name using the left mouse button, which is
    // how the dialog is driven.
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
};

void TestFBAppSettingsForm::init()
{
    setUpForms(QRect(100, 80, 700, 500));
    // After the main window, which points the settings path beside the executable.
    m_dir = std::make_unique<QTemporaryDir>();
    MainFrm::SoftIniFile = m_dir->filePath(QStringLiteral("app.ini"));
    // AppKey and AppSecret are globals, so a value saved by an earlier test would otherwise still
    // be there.
    MainFrm::AppKey.clear();
    MainFrm::AppSecret.clear();
}

void TestFBAppSettingsForm::cleanup()
{
    tearDownForms();
    // The forms are torn down before the folder and the files saved in it are deleted.
    m_dir.reset();
}

void TestFBAppSettingsForm::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    // Geometry is relative to the form. The buttons sit in one row at y 62 with 6 px gaps: 71+90+6
    // = 167 for HelpBtn, then 243, 319 and 395, so CancelBtn ends at 465, the same right edge as
    // the edits (71+394).
    QTest::newRow("Label3") << "Label3" << QRect(29, 8, 40, 16) << "App ID:"
                            << "";
    QTest::newRow("Label1") << "Label1" << QRect(6, 38, 62, 16) << "App Secret: "
                            << "";
    QTest::newRow("AppKeyEdit") << "AppKeyEdit" << QRect(71, 8, 394, 21) << ""
                                << "";
    QTest::newRow("SecretKeyEdit") << "SecretKeyEdit" << QRect(71, 35, 394, 21) << ""
                                   << "";
    QTest::newRow("DevBtn") << "DevBtn" << QRect(71, 62, 90, 28) << "Developers"
                            << "Go to the Facebook Developers page";
    QTest::newRow("HelpBtn") << "HelpBtn" << QRect(167, 62, 70, 28) << "Help"
                             << "Help video";
    QTest::newRow("ClearBtn") << "ClearBtn" << QRect(243, 62, 70, 28) << "Clear"
                              << "Clear";
    QTest::newRow("SaveBtn") << "SaveBtn" << QRect(319, 62, 70, 28) << "Save"
                             << "Save app settings";
    QTest::newRow("CancelBtn") << "CancelBtn" << QRect(395, 62, 70, 28) << "Cancel"
                               << "Close";
}

void TestFBAppSettingsForm::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Facebook App Settings"));
    // The fixed client size of the dialog, which every row checks alongside its own widget.
    QCOMPARE(m_form->size(), QSize(479, 102));
    const QWidget* w = m_form->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->property("text").toString(), text);
    QCOMPARE(w->toolTip(), hint);
}

void TestFBAppSettingsForm::buttonImages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    // Each number is an index into the main window's cxSmallImages list.
    QTest::newRow("DevBtn") << "DevBtn" << 20;
    QTest::newRow("HelpBtn") << "HelpBtn" << 19;
    QTest::newRow("ClearBtn") << "ClearBtn" << 53;
    QTest::newRow("SaveBtn") << "SaveBtn" << 87;
    QTest::newRow("CancelBtn") << "CancelBtn" << 56;
}

void TestFBAppSettingsForm::buttonImages()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    const auto* button = m_form->findChild<GlyphButton*>(name);
    QVERIFY(button);
    QCOMPARE(button->imageIndex(), index);
    QCOMPARE(imageOf(button->icon()), imageOf(m_main->cxSmallImages.icon(index)));
    // Comparing with the next image as well proves the icons are not all alike, so the match at
    // index really identifies the image.
    QVERIFY(imageOf(button->icon()) != imageOf(m_main->cxSmallImages.icon(index + 1)));
}

void TestFBAppSettingsForm::tabOrderAndMaskedSecret()
{
    // The order is not left to right: it runs from the edits to Save and Cancel, then Help, Clear
    // and Developers.
    QCOMPARE(tabOrderFrom("AppKeyEdit"),
             (QStringList {"AppKeyEdit", "SecretKeyEdit", "SaveBtn", "CancelBtn", "HelpBtn", "ClearBtn",
                           "DevBtn"}));
    // The secret is shown as bullets, never in the clear.
    QCOMPARE(child<QLineEdit>("SecretKeyEdit")->echoMode(), QLineEdit::Password);
    QCOMPARE(child<QLineEdit>("AppKeyEdit")->echoMode(), QLineEdit::Normal);
}

void TestFBAppSettingsForm::showReloadsBoxes()
{
    MainFrm::AppKey = QStringLiteral("123");
    MainFrm::AppSecret = QStringLiteral("s3cret");
    // Showing the form fills the boxes from the stored globals. Cancel drops the typed digits, and
    // the next show reloads "123" instead of keeping what was typed.
    m_form->show();
    QCOMPARE(child<QLineEdit>("AppKeyEdit")->text(), QStringLiteral("123"));
    QCOMPARE(child<QLineEdit>("SecretKeyEdit")->text(), QStringLiteral("s3cret"));
    QTest::keyClicks(child<QLineEdit>("AppKeyEdit"), QStringLiteral("456"));
    click("CancelBtn");
    QVERIFY(!m_form->isVisible());
    m_form->show();
    QCOMPARE(child<QLineEdit>("AppKeyEdit")->text(), QStringLiteral("123"));
}

void TestFBAppSettingsForm::save_data()
{
    QTest::addColumn<QByteArray>("existing"); // "-" for no file
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("storedKey");
    QTest::addColumn<QString>("storedSecret");
    QTest::addColumn<QByteArray>("file");
    // The file is written with CRLF line ends: a [SETTINGS] section, then AppKey, then AppSecret.
    QTest::newRow("new file") << QByteArray("-") << "abc"
                              << "xyz"
                              << "abc"
                              << "xyz" << QByteArray("[SETTINGS]\r\nAppKey=abc\r\nAppSecret=xyz\r\n");
    // Blanks and control characters are trimmed only at the ends; the space inside "sec ret"
    // stays.
    QTest::newRow("blanks and control characters trimmed")
        << QByteArray("-") << " \t 1234\x01 "
        << "\x1f sec ret\t"
        << "1234"
        << "sec ret" << QByteArray("[SETTINGS]\r\nAppKey=1234\r\nAppSecret=sec ret\r\n");
    // Pasted text keeps its line breaks in a line box; none of it may reach the file.
    QTest::newRow("line breaks and control characters inside deleted")
        << QByteArray("[Other]\r\nX=1\r\n") << "1234\n[Other]\nX=evil"
        << QStringLiteral("s\r\ne\x7f"
                          "c\x1bret \r\n")
        << "1234[Other]X=evil"
        << "secret"
        << QByteArray("[Other]\r\nX=1\r\n[SETTINGS]\r\nAppKey=1234[Other]X=evil\r\nAppSecret=secret\r\n");
    // Empty values are still written as empty keys.
    QTest::newRow("both empty") << QByteArray("-") << ""
                                << "  "
                                << ""
                                << "" << QByteArray("[SETTINGS]\r\nAppKey=\r\nAppSecret=\r\n");
    // A section and key whose spelling differs only in case are reused as spelled, with their LF
    // endings, so "appsecret=old" becomes "appsecret=s". The missing AppKey is added after them
    // with CRLF.
    QTest::newRow("other sections kept, values replaced")
        << QByteArray("[Other]\nX=1\n[settings]\nappsecret=old\n") << "k"
        << "s"
        << "k"
        << "s" << QByteArray("[Other]\nX=1\n[settings]\nappsecret=s\nAppKey=k\r\n");
}

void TestFBAppSettingsForm::save()
{
    QFETCH(QByteArray, existing);
    QFETCH(QString, key);
    QFETCH(QString, secret);
    QFETCH(QString, storedKey);
    QFETCH(QString, storedSecret);
    QFETCH(QByteArray, file);
    if (existing != "-") {
        QFile f(MainFrm::SoftIniFile);
        // The existing content is written first, so Save has to merge with it rather than replace
        // the file.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(existing) == existing.size());
    }
    MessageLog log;
    m_form->show();
    child<QLineEdit>("AppKeyEdit")->setText(key);
    child<QLineEdit>("SecretKeyEdit")->setText(secret);
    click("SaveBtn");

    // After Save, the globals hold the cleaned values, the file matches byte for byte, exactly one
    // information message appears, and the form is hidden.
    QCOMPARE(MainFrm::AppKey, storedKey);
    QCOMPARE(MainFrm::AppSecret, storedSecret);
    QCOMPARE(readAll(MainFrm::SoftIniFile), file);
    QCOMPARE(log.shown.size(), 1);
    QCOMPARE(int(log.shown[0].icon), int(MessagePresenter::Icon::Information));
    QCOMPARE(log.shown[0].text, QStringLiteral("The app settings have been successfully saved"));
    QVERIFY(!m_form->isVisible());
}

// The installed copy's settings live in ~/.config/<program>/, which may not exist yet (nor
// ~/.config itself): Save makes what is missing, for the owner only.
void TestFBAppSettingsForm::saveCreatesMissingConfigFolder()
{
    const QString config = m_dir->filePath(QStringLiteral("config"));
    MainFrm::SoftIniFile = config + QStringLiteral("/harrowfinch/harrowfinch.ini");
    // The parent's permissions are noted so the test can show that Save changes only the folders
    // it creates.
    const QFile::Permissions parentBefore = QFileInfo(m_dir->path()).permissions();
    MessageLog log;
    m_form->show();
    child<QLineEdit>("AppKeyEdit")->setText(QStringLiteral("abc"));
    child<QLineEdit>("SecretKeyEdit")->setText(QStringLiteral("xyz"));
    click("SaveBtn");

    QCOMPARE(readAll(MainFrm::SoftIniFile), QByteArray("[SETTINGS]\r\nAppKey=abc\r\nAppSecret=xyz\r\n"));
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions anyone = ownerOnly | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    for (const QString& folder : {config, config + QStringLiteral("/harrowfinch")}) {
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        // Masking with anyone compares only the nine read, write and execute bits: each new folder
        // must be rwx for the owner and closed to group and others.
        QCOMPARE(QFileInfo(folder).permissions() & anyone, ownerOnly);
    }
    QCOMPARE(QFileInfo(m_dir->path()).permissions(), parentBefore);
    QCOMPARE(log.shown.size(), 1);
    QCOMPARE(log.shown[0].text, QStringLiteral("The app settings have been successfully saved"));
    QVERIFY(!m_form->isVisible());
}

void TestFBAppSettingsForm::unwritableFolderShowsErrorAndStaysOpen()
{
    // As root a read-only folder is still writable; nobody can create a file below a plain file.
    const QString notAFolder = m_dir->filePath(QStringLiteral("Tools"));
    {
        QFile f(notAFolder);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The folder part of this path is a plain file, so creating the settings folder or file fails.
    MainFrm::SoftIniFile = notAFolder + QStringLiteral("/app.ini");
    MainFrm::AppKey = QStringLiteral("old");
    MessageLog log;
    m_form->show();
    child<QLineEdit>("AppKeyEdit")->setText(QStringLiteral(" new "));
    click("SaveBtn");

    QCOMPARE(log.shown.size(), 1);
    QCOMPARE(int(log.shown[0].icon), int(MessagePresenter::Icon::Critical));
    QCOMPARE(log.shown[0].title, ErrorBox::applicationTitle());
    QCOMPARE(log.shown[0].title, QStringLiteral("tst_fbappsettingsfrm"));
    // The error names the full path and ends with the full stop that ErrorBox adds; the title is
    // this executable's name.
    QCOMPARE(log.shown[0].text, QStringLiteral("Unable to write to %1/Tools/app.ini.").arg(m_dir->path()));
    QVERIFY(m_form->isVisible());
    // The form stays open so the user can try again. AppKey already holds the trimmed "new" even
    // though the file could not be written.
    QCOMPARE(MainFrm::AppKey, QStringLiteral("new"));
}

void TestFBAppSettingsForm::clearThenCancelKeepsValues()
{
    MainFrm::AppKey = QStringLiteral("id");
    MainFrm::AppSecret = QStringLiteral("secret");
    MessageLog log;
    m_form->show();
    // Clear empties only the boxes: the globals, the file and the message log stay as they were,
    // and Cancel then keeps the old values.
    click("ClearBtn");
    QCOMPARE(child<QLineEdit>("AppKeyEdit")->text(), QString());
    QCOMPARE(child<QLineEdit>("SecretKeyEdit")->text(), QString());
    QVERIFY(m_form->isVisible());
    QCOMPARE(MainFrm::AppKey, QStringLiteral("id"));
    click("CancelBtn");
    QVERIFY(!m_form->isVisible());
    QCOMPARE(MainFrm::AppKey, QStringLiteral("id"));
    QCOMPARE(MainFrm::AppSecret, QStringLiteral("secret"));
    QVERIFY(!QFile::exists(MainFrm::SoftIniFile));
    QVERIFY(log.shown.isEmpty());
}

void TestFBAppSettingsForm::enterAndEscapeDoNothing()
{
    MessageLog log;
    m_form->show();
    // Waiting until the window is exposed means the key presses go to a shown window.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    auto* edit = child<QLineEdit>("AppKeyEdit");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("42"));
    // Return, keypad Enter and Escape must not save, close or show a message, and the typed "42"
    // is never stored.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(m_form->isVisible());
    QVERIFY(log.shown.isEmpty());
    QVERIFY(!QFile::exists(MainFrm::SoftIniFile));
    QCOMPARE(MainFrm::AppKey, QString());
}

void TestFBAppSettingsForm::centredAtFirstShowingOnly()
{
    const QRect main = m_main->frameGeometry();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    const QRect own = m_form->frameGeometry();
    // The first showing centres the form's frame on the main window's frame. For a main frame at x
    // 100 that is 700 wide and a form frame 489 wide, x is 100 + 211/2 = 205, using integer
    // division.
    QCOMPARE(own.topLeft(),
             FormPlacement::platformCentredOn(main, own.size(), m_main->screen()->virtualGeometry()));
    QCOMPARE(own.topLeft(),
             QPoint(main.left() + (main.width() - own.width()) / 2,
                    main.top() + (main.height() - own.height()) / 2));
    m_form->hide();
    // After the main window moves 40 by 30, showing the form again must not centre it again: it
    // keeps its first position.
    m_main->move(m_main->pos() + QPoint(40, 30));
    m_form->show();
    QCOMPARE(m_form->frameGeometry().topLeft(), own.topLeft());
}

void TestFBAppSettingsForm::linkButtons()
{
    // The recorder captures the URLs instead of opening them, in the order the buttons were
    // pressed.
    ScopedUrlRecorder recorder;
    click("HelpBtn");
    click("DevBtn");
    QCOMPARE(recorder.urls, (QList<QUrl> {QUrl(MainFrm::HelpURL), QUrl(MainFrm::DevelopersURL)}));
}

HARROWFINCH_WIDGET_TEST_MAIN(TestFBAppSettingsForm)

#include "tst_fbappsettingsfrm.moc"
