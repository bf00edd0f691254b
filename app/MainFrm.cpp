#include "MainFrm.h"

#include "ui_MainFrm.h"

#include "header.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace MainFrm {
TMainForm* MainForm = nullptr;
}

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::TMainForm>())
{
    m_ui->setupUi(this);
    FormCreate(this);
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate(QObject*)
{
    using namespace MainFrm;
    MainFrm::abort = 0;
    const QString exe = QCoreApplication::applicationFilePath();
    CurDir = folderOf(exe);
    SoftIniFile = settingsFileFor(exe);
    SOFTVERSION = GetSoftwareVersion(exe, QStringLiteral("%d.%d.%d.%d"));
    setWindowTitle(QStringLiteral("Harrowfinch - v") + SOFTVERSION);
    assignAddresses(siteBase());
}

void TMainForm::FormShow(QObject*) { }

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

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow(this);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    FormClose(this, event);
    if (event->isAccepted())
        QCoreApplication::quit();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate(this);
}
