#include "FBAppSettingsFrm.h"

#include "DialogSupport.h"
#include "helpers/header.h"
#include "platform/ErrorBox.h"
#include "platform/Trim.h"
#include "platform/files/IniFile.h"
#include "platform/files/PrivateFolder.h"
#include "state/SharedState.h"
#include "ui_FBAppSettingsFrm.h"

#include <QScreen>

namespace FBAppSettingsFrm {
TFBAppSettingsForm* FBAppSettingsForm = nullptr;
}

TFBAppSettingsForm::TFBAppSettingsForm(QWidget* parent)
    : Form(parent)
    , m_ui(std::make_unique<Ui::TFBAppSettingsForm>())
{
    initDialogResources();
    m_ui->setupUi(this);
    // The glyphs are the owner's: it is created first.
    if (const ImageList* images = DialogOwner::smallImages()) {
        for (GlyphButton* button : findChildren<GlyphButton*>())
            button->setImages(*images);
    }
    connect(m_ui->SaveBtn, &QPushButton::clicked, this,
            ErrorBox::guarded([this](bool) { SaveBtnClick(m_ui->SaveBtn); }));
    connect(m_ui->ClearBtn, &QPushButton::clicked, this,
            ErrorBox::guarded([this](bool) { ClearBtnClick(m_ui->ClearBtn); }));
    connect(m_ui->CancelBtn, &QPushButton::clicked, this,
            ErrorBox::guarded([this](bool) { CancelBtnClick(m_ui->CancelBtn); }));
    connect(m_ui->HelpBtn, &QPushButton::clicked, this,
            ErrorBox::guarded([this](bool) { HelpBtnClick(m_ui->HelpBtn); }));
    connect(m_ui->DevBtn, &QPushButton::clicked, this,
            ErrorBox::guarded([this](bool) { DevBtnClick(m_ui->DevBtn); }));
}

TFBAppSettingsForm::~TFBAppSettingsForm() = default;

void TFBAppSettingsForm::FormShow(QObject*)
{
    if (const QWidget* owner = DialogOwner::window(); !m_placed && owner) {
        setFrameModel(owner);
        const QScreen* screen = owner->screen();
        const QRect desktop = screen ? screen->virtualGeometry() : QRect();
        moveOuter(FormPlacement::platformCentredOn(owner->frameGeometry(), outerGeometry().size(), desktop));
        m_placed = true;
    }
    m_ui->AppKeyEdit->setText(MainFrm::AppKey);
    m_ui->SecretKeyEdit->setText(MainFrm::AppSecret);
}

namespace {

// A pasted value may hold line breaks and other control characters, wherever they stand; none
// of them belongs in an ID or a secret, and a line break would end the settings line early.
QString settingValue(const QString& text)
{
    QString value = text;
    value.removeIf([](QChar c) { return c < u' ' || c == u'\x7f'; });
    return Trim::controlsAndSpaces(value);
}

} // namespace

void TFBAppSettingsForm::SaveBtnClick(QObject*)
{
    const QString key = settingValue(m_ui->AppKeyEdit->text());
    const QString secret = settingValue(m_ui->SecretKeyEdit->text());
    MainFrm::AppKey = key;
    MainFrm::AppSecret = secret;
    // The installed copy's configuration folder may not exist yet. If it cannot be made, the
    // write below reports the file it could not write.
    makePrivateFolder(MainFrm::folderOf(MainFrm::SoftIniFile));
    // Both keys land in one replacement of the file: never a new ID beside the old secret.
    IniFile::writeValues(MainFrm::SoftIniFile, QStringLiteral("SETTINGS"),
                         {{QStringLiteral("AppKey"), key}, {QStringLiteral("AppSecret"), secret}});
    ShowInfoMessage(QStringLiteral("The app settings have been successfully saved"));
    close();
}

void TFBAppSettingsForm::ClearBtnClick(QObject*)
{
    m_ui->AppKeyEdit->clear();
    m_ui->SecretKeyEdit->clear();
}

void TFBAppSettingsForm::CancelBtnClick(QObject*)
{
    close();
}

void TFBAppSettingsForm::HelpBtnClick(QObject*)
{
    ShowWebpage(MainFrm::HelpURL);
}

void TFBAppSettingsForm::DevBtnClick(QObject*)
{
    ShowWebpage(MainFrm::DevelopersURL);
}
