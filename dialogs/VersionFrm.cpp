/*
 * Shows the installed and available versions centred over the owner window and, at each showing,
 * fetches an optional message whose text decides whether the message panel appears and how tall
 * the window is. The request URL carries a time stamp built by generalFloat and timeStamp, so
 * repeated requests differ. Clicking the versions label opens the download page with the version
 * and the owner's title, then quits the application.
 */
#include "VersionFrm.h"

#include "DialogSupport.h"
#include "helpers/header.h"
#include "platform/ErrorBox.h"
#include "platform/Trim.h"
#include "state/SharedState.h"
#include "ui_VersionFrm.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTime>
#include <charconv>

namespace VersionFrm {

TVersionForm* VersionForm = nullptr;

QString generalFloat(double value, const QString& decimalPoint)
{
    if (value == 0)
        return QStringLiteral("0");
    // Rounded to 15 significant digits: d.dddddddddddddde±xx.
    char buffer[64];
    // Precision 14 after the point gives 15 significant digits, so 12345.678 becomes
    // "1.23456780000000e+04".
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    const std::string_view text(buffer, result.ptr - buffer);
    const std::size_t e = text.find('e');
    const bool negative = text.front() == '-';
    QString digits;
    // A leading minus sign is skipped (the bool counts as 0 or 1) and the point is dropped, so
    // 12345.678 yields "123456780000000".
    for (const char c : text.substr(negative, e - negative)) {
        if (c != '.')
            digits += QLatin1Char(c);
    }
    // Trailing zeros go, but at least one digit stays: "123456780000000" becomes "12345678".
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);
    int exponent = 0;
    // The "+" of a positive exponent is skipped because std::from_chars does not accept a leading
    // plus; a "-" is left for it to read.
    const std::string_view exponentText = text.substr(e + (text[e + 1] == '+' ? 2 : 1));
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);

    QString out = negative ? QStringLiteral("-") : QString();
    // Exponent form is used below 0.0001 or from 1e15 upward, as in 5.78703703703704E-5.
    if (exponent < -4 || exponent >= 15) {
        out += digits.front();
        if (digits.size() > 1)
            out += decimalPoint + digits.mid(1);
        return out + u'E' + QString::number(exponent);
    }
    // Values below one get leading zeros after the point: 0.05 has exponent -2 and becomes "0.05".
    if (exponent < 0)
        return out + u'0' + decimalPoint + QString(-exponent - 1, u'0') + digits;
    const qsizetype whole = exponent + 1;
    // Whole numbers are padded with zeros: 1200 has digits "12" and whole 4, giving "1200".
    if (digits.size() <= whole)
        return out + digits + QString(whole - digits.size(), u'0');
    // Otherwise the point splits the digits: for 12345.678, whole is 5, giving "12345.678".
    return out + digits.left(whole) + decimalPoint + digits.mid(whole);
}

QString timeStamp(int msecsOfDay, const QString& decimalPoint)
{
    // Noon, 43200000 ms, is 0.5 of a day, formatted "0.5" and stamped "05"; only "." is removed,
    // so a different decimal point stays in the stamp.
    return generalFloat(msecsOfDay / 86400000.0, decimalPoint).remove(u'.');
}

} // namespace VersionFrm

TVersionForm::TVersionForm(QWidget* parent)
    : Form(parent, Qt::Tool)
    , m_ui(std::make_unique<Ui::TVersionForm>())
{
    initDialogResources();
    m_ui->setupUi(this);
    // The window keeps the size the form file gives it, and the label resize below does not change
    // it.
    setFixedSize(size());
    // The notice grows downwards to fit its text, as an auto-sized label does.
    QLabel* info = m_ui->InfoLabel;
    info->resize(info->width(), qMax(info->height(), info->heightForWidth(info->width())));
    connect(m_ui->VersionsLabel, &ClickLabel::clicked, this,
            ErrorBox::guarded([this] { VersionsLabelClick(m_ui->VersionsLabel); }));
    connect(m_ui->CloseBtn, &QPushButton::clicked, this,
            ErrorBox::guarded([this](bool) { CloseBtnClick(m_ui->CloseBtn); }));
}

TVersionForm::~TVersionForm() = default;

void TVersionForm::FormShow(QObject*)
{
    using namespace MainFrm;
    if (const QWidget* owner = DialogOwner::window()) {
        setFrameModel(owner);
        moveOuter(FormPlacement::centredOn(owner->frameGeometry(), outerGeometry().size()));
    }
    m_ui->InstalledLabel->setText(QStringLiteral("Installed Version: ") + SOFTVERSION);
    m_ui->AvailableLabel->setText(QStringLiteral("Available Version: ") + SOFTCHECKEDVERSION);
    try {
        const QString stamp = VersionFrm::timeStamp(QTime::currentTime().msecsSinceStartOfDay(),
                                                    QLocale::system().decimalPoint());
        QString message;
        // The stamp makes each request URL differ from the last.
        MyGetContents(VersionMessageURL + u'?' + stamp, message, kMaxMessageBytes);
        message = Trim::controlsAndSpaces(message);
        // A reply that trims to nothing hides the panel; an exception thrown while fetching leaves
        // the panel as it was.
        if (!message.isEmpty())
            VersionMessage(message, QStringLiteral("show"));
        else
            VersionMessage(QString(), QStringLiteral("hide"));
    } catch (...) {
        // The message is optional: whatever goes wrong while fetching it is dropped.
    }
}

void TVersionForm::VersionMessage(const QString& Msg, const QString& Display)
{
    const bool show = Display == QLatin1String("show");
    if (show)
        m_ui->MessageLabel->setHTMLText(HtmlLabel::splitLines(Msg));
    // The panel goes with its label: where the platform draws no frame, 335 alone would leave
    // the top of the empty panel in view.
    m_ui->MessagePanel->setVisible(show);
    m_ui->MessageLabel->setVisible(show);
    if (!show)
        m_ui->MessageLabel->repaint();
    setOuterHeight(show ? kHeightWithMessage : kHeightWithoutMessage);
}

void TVersionForm::VersionsLabelClick(QObject*)
{
    using namespace MainFrm;
    const QWidget* owner = DialogOwner::window();
    const QString title = owner ? owner->windowTitle() : QString();
    ShowWebpage(DownloadURL + QStringLiteral("?ver=") + SOFTVERSION + QStringLiteral("&title=") + title);
    // The program ends right after handing the download page to the desktop.
    QCoreApplication::quit();
}

void TVersionForm::CloseBtnClick(QObject*)
{
    close();
}
