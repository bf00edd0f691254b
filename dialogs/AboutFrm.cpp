/*
 * Builds the About dialog from its generated form and fixes it at its designed size. It fills the
 * picture, the title and two rich-text labels, and routes each click through ErrorBox::guarded to
 * a handler that opens a page or closes the dialog. The link addresses are read from MainFrm once,
 * at construction, so they must be set before this form is made. Each showing refreshes the
 * version text and centres the dialog on the current DialogOwner's window.
 */
#include "AboutFrm.h"

#include "DialogSupport.h"
#include "helpers/header.h"
#include "platform/ErrorBox.h"
#include "state/SharedState.h"
#include "ui_AboutFrm.h"

#include <QApplication>
#include <QIcon>
#include <QUrl>

namespace AboutFrm {
TAboutForm* AboutForm = nullptr;
}

const QString TAboutForm::kProductTitle = QStringLiteral("Harrowfinch");
const QString TAboutForm::kPicture = QStringLiteral(":/harrowfinch/picture.png");

TAboutForm::TAboutForm(QWidget* parent)
    : Form(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_ui(std::make_unique<Ui::TAboutForm>())
{
    // Runs before setupUi so the fonts and pictures that the generated form names are already
    // registered.
    initDialogResources();
    m_ui->setupUi(this);
    // Freezes the size the layout produced, so the borderless dialog cannot be resized.
    setFixedSize(size());
    // picture.png, or picture@2x.png where a screen has the density for it.
    m_ui->Image1->setPixmap(QIcon(kPicture).pixmap(QSize(400, 306), qApp->devicePixelRatio()));
    m_ui->Label1->setText(QStringLiteral("Software Title: ") + kProductTitle);

    // The addresses are filled by the main window, which is created first.
    m_ui->HTMLabel1->setHTMLText({
        QStringLiteral("<b>%1</b> is made by Corvane.<br>").arg(kProductTitle),
        QStringLiteral("<a href=\"%1\">%2</a><br>")
            .arg(MainFrm::CorvaneURL, QUrl(MainFrm::CorvaneURL).host()),
        QStringLiteral("<a href=\"%1\">Help and videos</a><br>").arg(MainFrm::HelpURL),
        QStringLiteral("<a href=\"%1\">Downloads</a>").arg(MainFrm::DownloadURL),
    });
    m_ui->HTMLabel2->setHTMLText({
        QStringLiteral("Icons from the"),
        QStringLiteral("<a href=\"http://tango.freedesktop.org/\">Tango Icon Library</a>,"),
        QStringLiteral("public domain."),
    });

    // The picture reacts through ClickLabel::clicked, which carries no bool, so its lambda takes
    // no argument, unlike the button lambdas.
    connect(m_ui->Image1, &ClickLabel::clicked, this,
            ErrorBox::guarded([this] { Image1Click(m_ui->Image1); }));
    connect(m_ui->ResourcesBtn, &QPushButton::clicked, this,
            ErrorBox::guarded([this](bool) { ResourcesBtnClick(m_ui->ResourcesBtn); }));
    connect(m_ui->HelpBtn, &QPushButton::clicked, this,
            ErrorBox::guarded([this](bool) { HelpBtnClick(m_ui->HelpBtn); }));
    connect(m_ui->CloseBtn, &QPushButton::clicked, this,
            ErrorBox::guarded([this](bool) { CloseBtnClick(m_ui->CloseBtn); }));
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::FormShow(QObject*)
{
    // Set at each showing rather than in the constructor, so the text follows MainFrm::SOFTVERSION
    // as it stands when shown.
    m_ui->VersionLabel->setText(QStringLiteral("Version: ") + MainFrm::SOFTVERSION);
    // Without a living owner the dialog keeps wherever the platform puts it. The outer size is
    // used so the centring counts the frame.
    if (const QWidget* owner = DialogOwner::window())
        moveOuter(FormPlacement::centredOn(owner->frameGeometry(), outerGeometry().size()));
}

void TAboutForm::Image1Click(QObject*)
{
    ShowWebpage(MainFrm::CorvaneURL);
}

void TAboutForm::ResourcesBtnClick(QObject*)
{
    ShowWebpage(MainFrm::CorvaneURL);
}

void TAboutForm::HelpBtnClick(QObject*)
{
    ShowWebpage(MainFrm::HelpURL);
}

void TAboutForm::CloseBtnClick(QObject*)
{
    close();
}
