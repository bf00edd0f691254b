#include "MainFrm.h"

#include "HeadStart.h"
#include "WelcomePage.h"
#include "WelcomeRetry.h"
#include "helpers/header.h"
#include "platform/ErrorBox.h"
#include "platform/Quitting.h"
#include "platform/ui/FirstFrame.h"
#include "platform/ui/Look.h"
#include "platform/ui/WindowFrame.h"
#include "resources/Resources.h"
#include "ui_MainFrm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <QWindow>
#include <utility>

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

using HeadStart::picture;
using HeadStart::twiceAsLarge;

// Cuts a strip of equally sized pictures, left to right, into the list, each with its picture
// at twice the size from the strip's @2x twin.
void fillFromStrip(ImageList& list, const QString& stripPath, int count)
{
    const QPixmap strip = picture(stripPath);
    // The twins are as much work to decode as all the rest: only for a high-density screen.
    const QPixmap twice = qApp->devicePixelRatio() > 1 ? picture(twiceAsLarge(stripPath)) : QPixmap();
    const QSize size = list.imageSize();
    for (int i = 0; i < count; ++i)
        list.append(strip.copy(QRect(QPoint(i * size.width(), 0), size)),
                    twice.isNull() ? QPixmap() : twice.copy(QRect(QPoint(i * size.width() * 2, 0), size * 2)));
}

// The program's icon at every size the desktop asks for (16 to 256 pixels).
QIcon harrowfinchIcon()
{
    QIcon icon;
    for (int size : HeadStart::iconSizes)
        icon.addPixmap(picture(HeadStart::iconPicture(size)));
    return icon;
}
} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TMainForm>())
    , m_frame(new FrameTracker(this))
    , m_firstFrame(new FirstFrameGate(this))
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
    const qreal ratio = qApp->devicePixelRatio();
    QPixmap logo = picture(ratio > 1 ? twiceAsLarge(HeadStart::logoPicture) : HeadStart::logoPicture)
                       .scaled(m_ui->TopLogo->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    logo.setDevicePixelRatio(ratio);
    m_ui->TopLogo->setPixmap(logo);
    m_ui->TopLogo->raise();
    m_ui->WelcomePlaceholder->setBackgroundRole(QPalette::Base);
    connect(m_firstFrame, &FirstFrameGate::opened, this, [this] {
        emit firstFrameDrawn();
        createWelcomeBrowser();
    });

    connect(m_ui->CloseBtn, &QToolButton::clicked, this,
            ErrorBox::guarded([this](bool) { CloseBtnClick(m_ui->CloseBtn); }));
    connect(m_ui->CorvaneBtn, &QToolButton::clicked, this,
            ErrorBox::guarded([this](bool) { CorvaneBtnClick(m_ui->CorvaneBtn); }));

    FormCreate(this);
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate(QObject*)
{
    const QString exe = QCoreApplication::applicationFilePath();
    MainFrm::fillAtStart(exe, GetSoftwareVersion(exe, QStringLiteral("%d.%d.%d.%d")));
    setWindowTitle(QStringLiteral("Harrowfinch - v") + MainFrm::SOFTVERSION);
}

void TMainForm::FormShow(QObject*)
{
    // The browser loads on its own; the window neither waits for it nor checks the result.
    // Before the window's first frame the browser does not exist yet: it navigates when made.
    const QUrl url(MainFrm::WelcomeURL);
    if (m_browser)
        m_welcomeRetry->navigate(url);
    else
        m_pendingNavigation = url;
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
    fillFromStrip(cxLargeImages, HeadStart::largeStrip, largeImageCount);
    fillFromStrip(cxSmallImages, HeadStart::smallStrip, smallImageCount);
}

void TMainForm::placeLogo()
{
    QLabel* logo = m_ui->TopLogo;
    logo->move(m_ui->centralwidget->width() - logoRightGap - logo->width(), logo->y());
}

void TMainForm::centreInWorkArea()
{
    if (const QScreen* screen = this->screen())
        m_frame->centreIn(screen->availableGeometry());
}

void TMainForm::createWelcomeBrowser()
{
    if (m_browser)
        return;
    auto* browser = new QWebEngineView(m_ui->WelcomeTS);
    browser->setObjectName(QStringLiteral("WelcomeBrowser"));
    browser->setPage(new WelcomePage(browser));
    delete m_ui->WelcomeTSLayout->replaceWidget(m_ui->WelcomePlaceholder, browser);
    delete std::exchange(m_ui->WelcomePlaceholder, nullptr);
    setTabOrder(m_ui->MainPageControl, browser);
    m_browser = browser;
    // A Welcome page that got no answer is loaded again by itself.
    m_welcomeRetry = new WelcomeRetry(browser);
    emit welcomeBrowserCreated(browser);
    if (!m_pendingNavigation.isEmpty())
        m_welcomeRetry->navigate(std::exchange(m_pendingNavigation, QUrl()));
}

void TMainForm::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        m_firstFrame->windowShown();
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
        if (m_welcomeRetry)
            m_welcomeRetry->stop();
        QCoreApplication::quit();
    }
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate(this);
}
