#include "MainFrm.h"

#include "ErrorBox.h"
#include "Look.h"
#include "Quitting.h"
#include "Resources.h"
#include "header.h"
#include "WindowFrame.h"
#include "ui_MainFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QScreen>
#include <QUrl>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWindow>

namespace MainFrm {
TMainForm* MainForm = nullptr;
}

namespace {
constexpr int logoRightGap = 5;
constexpr int largeImageCount = 64;
constexpr int smallImageCount = 104;
constexpr int closeImage = 60;
constexpr int makerImage = 50;
constexpr int welcomeImage = 103;

// Cuts a strip of equally sized pictures, left to right, into the list, each with its picture
// at twice the size from the strip's @2x twin.
void fillFromStrip(ImageList& list, const QString& stripPath, int count)
{
    const QPixmap strip(stripPath);
    const QPixmap twice(QString(stripPath).replace(QLatin1String(".png"), QLatin1String("@2x.png")));
    const QSize size = list.imageSize();
    for (int i = 0; i < count; ++i)
        list.append(strip.copy(QRect(QPoint(i * size.width(), 0), size)),
                    twice.copy(QRect(QPoint(i * size.width() * 2, 0), size * 2)));
}
} // namespace

QIcon harrowfinchIcon()
{
    harrowfinchInitResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/harrowfinch/icons/harrowfinch-%1.png").arg(size), QSize(size, size));
    return icon;
}

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TMainForm>())
    , m_frame(new FrameTracker(this))
{
    // Centred for a frame that turned out otherwise: centred again for the real one.
    m_frame->corrected = [this](const QMargins&) { centreInWorkArea(); };
    harrowfinchInitResources();
    m_ui->setupUi(this);
    setFont(Look::windowFont());
    setWindowIcon(harrowfinchIcon());
    loadImages();

    m_ui->CloseBtn->setIcon(cxLargeImages.icon(closeImage));
    m_ui->CorvaneBtn->setIcon(cxLargeImages.icon(makerImage));
    m_ui->MainPageControl->setTabIcon(m_ui->MainPageControl->indexOf(m_ui->WelcomeTS),
                                      cxSmallImages.icon(welcomeImage));
    // Shrunk to fit from logo.png, or logo@2x.png on a high-density screen: never enlarged.
    m_ui->TopLogo->setPixmap(QIcon(QStringLiteral(":/harrowfinch/logo.png"))
                                 .pixmap(m_ui->TopLogo->size(), qApp->devicePixelRatio()));
    m_ui->TopLogo->raise();

    connect(m_ui->CloseBtn, &QToolButton::clicked, this,
            ErrorBox::guarded([this](bool) { CloseBtnClick(m_ui->CloseBtn); }));
    connect(m_ui->CorvaneBtn, &QToolButton::clicked, this,
            ErrorBox::guarded([this](bool) { CorvaneBtnClick(m_ui->CorvaneBtn); }));

    // A link that asks for a new window opens in the user's browser when the user's click asked
    // for it and it is a web address; a window a script opens on its own is dropped. The page
    // adopts no window either way, so no second window of ours appears.
    connect(m_ui->WelcomeBrowser->page(), &QWebEnginePage::newWindowRequested, this,
            [](QWebEngineNewWindowRequest& request) {
                const QUrl url = request.requestedUrl();
                if (request.isUserInitiated()
                    && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
                    ShowWebpage(url.toString(QUrl::FullyEncoded));
            });

    FormCreate(this);
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate(QObject*)
{
    using namespace MainFrm;
    MainFrm::abort = 0;
    const QString exe = QCoreApplication::applicationFilePath();
    CurDir = folderOf(exe);
    SoftIniFile = settingsFileOf(exe);
    SOFTVERSION = GetSoftwareVersion(exe, QStringLiteral("%d.%d.%d.%d"));
    setWindowTitle(QStringLiteral("Harrowfinch - v") + SOFTVERSION);
    assignAddresses(siteBase());
}

void TMainForm::FormShow(QObject*)
{
    // The browser loads on its own; the window neither waits for it nor checks the result.
    m_ui->WelcomeBrowser->setUrl(QUrl(MainFrm::WelcomeURL));
}

void TMainForm::FormActivate(QObject*) { }

void TMainForm::FormClose(QObject*, QCloseEvent*) { }

void TMainForm::CloseBtnClick(QObject*)
{
    close();
}

void TMainForm::CorvaneBtnClick(QObject*)
{
    ShowWebpage(MainFrm::CorvaneURL);
}

void TMainForm::loadImages()
{
    fillFromStrip(cxLargeImages, QStringLiteral(":/harrowfinch/large.png"), largeImageCount);
    fillFromStrip(cxSmallImages, QStringLiteral(":/harrowfinch/small.png"), smallImageCount);
}

void TMainForm::placeLogo()
{
    QLabel* logo = m_ui->TopLogo;
    logo->move(m_ui->centralwidget->width() - logoRightGap - logo->width(), logo->y());
}

void TMainForm::centreInWorkArea()
{
    if (const QScreen* screen = this->screen()) {
        const QMargins frame = m_frame->frame();
        const QSize outer = size().grownBy(frame);
        const QRect area = screen->availableGeometry();
        WindowFrame::moveOuter(this,
                               {area.x() + (area.width() - outer.width()) / 2,
                                area.y() + (area.height() - outer.height()) / 2},
                               frame);
    }
}

void TMainForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous() && !m_centred) {
        m_centred = true;
        // Centred in the screen's available area at the first showing only, before the window is
        // mapped, so the frame is asked of the window manager.
        m_frame->prepare();
        centreInWorkArea();
    }
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow(this);
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeLogo();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    FormClose(this, event);
    if (event->isAccepted()) {
        // Before the loop ends: a fetch that waits in a nested loop stops now.
        Quitting::request();
        QCoreApplication::quit();
    }
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate(this);
}
