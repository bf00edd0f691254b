#include "app/MainFrm.h"
#include "dialogs/DialogSupport.h"
#include "platform/ui/Widgets.h"
#include "tests/support/MainWindowTestSupport.h"
#include "tests/support/WebTestMain.h"

#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

// At a display scale of 2 every picture is drawn from a source with twice the pixels; a
// picture made for scale 1 would come out half the size asked for here, or be enlarged.
class TestHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void iconsHaveTwiceThePixels();
    void labelPicturesHaveTwiceThePixels();
};

namespace {

// The icon at a logical size on this screen: the pixels it would draw with.
QPixmap drawn(const QIcon& icon, QSize logical)
{
    return icon.pixmap(logical, qApp->devicePixelRatio());
}

} // namespace

void TestHiDpi::initTestCase()
{
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
}

void TestHiDpi::iconsHaveTwiceThePixels()
{
    auto main = makeMainForm();
    MainFrm::WelcomeURL = QStringLiteral("about:blank");
    const HiddenDialogs dialogs;
    QWidget& version = *dialogs.window(QStringLiteral("notice"));
    QWidget& about = *dialogs.window(QStringLiteral("about"));
    QWidget& settings = *dialogs.window(QStringLiteral("settings"));

    struct Case
    {
        const char* what;
        QIcon icon;
        QSize logical;
    };
    const auto button = [](QWidget& w, const char* name) { return w.findChild<QAbstractButton*>(QLatin1String(name)); };
    const auto* pages = main->findChild<QTabWidget*>(QStringLiteral("MainPageControl"));
    const Case cases[] = {
        {"window icon 16", main->windowIcon(), QSize(16, 16)},
        {"window icon 32", main->windowIcon(), QSize(32, 32)},
        {"window icon 128", main->windowIcon(), QSize(128, 128)},
        {"ribbon Close", button(*main, "CloseBtn")->icon(), QSize(32, 32)},
        {"ribbon Corvane", button(*main, "CorvaneBtn")->icon(), QSize(32, 32)},
        {"Welcome page", pages->tabIcon(0), QSize(16, 16)},
        {"About Corvane", button(about, "ResourcesBtn")->icon(), QSize(24, 24)},
        {"About Help", button(about, "HelpBtn")->icon(), QSize(16, 16)},
        {"About Close", button(about, "CloseBtn")->icon(), QSize(16, 16)},
        {"notice Close", button(version, "CloseBtn")->icon(), QSize(16, 16)},
        {"settings Save", button(settings, "SaveBtn")->icon(), QSize(16, 16)},
        {"settings Developers", button(settings, "DevBtn")->icon(), QSize(16, 16)},
    };
    for (const Case& c : cases) {
        const QPixmap p = drawn(c.icon, c.logical);
        QVERIFY2(p.size() == c.logical * 2, c.what);
        QVERIFY2(p.devicePixelRatio() == 2.0, c.what);
    }
    // Every button of every window in the window table, at the size it draws its icon.
    for (const QString& name : HiddenDialogs::names()) {
        for (const QAbstractButton* b : dialogs.window(name)->findChildren<QAbstractButton*>()) {
            if (b->icon().isNull())
                continue;
            const QPixmap p = drawn(b->icon(), b->iconSize());
            const QString what = name + u'/' + b->objectName();
            QVERIFY2(p.size() == b->iconSize() * 2, qPrintable(what));
            QVERIFY2(p.devicePixelRatio() == 2.0, qPrintable(what));
        }
    }
    // The buttons' own icon sizes are those above.
    QCOMPARE(static_cast<QToolButton*>(button(*main, "CloseBtn"))->iconSize(), QSize(32, 32));
    QCOMPARE(button(about, "ResourcesBtn")->iconSize(), QSize(24, 24));
}

void TestHiDpi::labelPicturesHaveTwiceThePixels()
{
    auto main = makeMainForm();
    const HiddenDialogs dialogs;
    const QWidget& about = *dialogs.window(QStringLiteral("about"));
    const QLabel* logo = main->findChild<QLabel*>(QStringLiteral("TopLogo"));
    QCOMPARE(logo->pixmap().devicePixelRatio(), 2.0);
    QCOMPARE(logo->pixmap().deviceIndependentSize().toSize(), QSize(222, 74));
    QCOMPARE(logo->pixmap().size(), QSize(444, 148));

    const QLabel* picture = about.findChild<QLabel*>(QStringLiteral("Image1"));
    QCOMPARE(picture->pixmap().devicePixelRatio(), 2.0);
    QCOMPARE(picture->pixmap().deviceIndependentSize().toSize(), QSize(400, 306));
    // The picture drawn at twice the scale, pixel for pixel.
    QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             QImage(QStringLiteral(":/harrowfinch/picture@2x.png")).convertToFormat(QImage::Format_ARGB32));
}

HARROWFINCH_WEB_TEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
