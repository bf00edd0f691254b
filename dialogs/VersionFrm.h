#pragma once

#include "platform/ui/Form.h"

#include <memory>

namespace Ui {
class TVersionForm;
}

// The new-version notice: both versions, a message the maker's server supplies at each
// showing, and a link that opens the download page and ends the program.
class TVersionForm : public Form
{
    Q_OBJECT

public:
    explicit TVersionForm(QWidget* parent = nullptr);
    ~TVersionForm() override;

    // Outer heights with and without the message.
    static constexpr int kHeightWithMessage = 520;
    static constexpr int kHeightWithoutMessage = 335;
    // The longest message read, in bytes; a longer reply counts as no message.
    static constexpr qsizetype kMaxMessageBytes = 64 * 1024;

    void FormShow(QObject* Sender) override;
    // Display "show" shows Msg as HTML; anything else hides the message.
    void VersionMessage(const QString& Msg, const QString& Display);
    void VersionsLabelClick(QObject* Sender);
    void CloseBtnClick(QObject* Sender);

private:
    std::unique_ptr<Ui::TVersionForm> m_ui;
};

namespace VersionFrm {

extern TVersionForm* VersionForm;

// The time stamp that keeps the message request from being cached: the time of day as a
// fraction of a day in general format (up to 15 significant digits, the given decimal point,
// exponent form such as 5.78703703703704E-5 below 0.0001), with every "." removed.
QString timeStamp(int msecsOfDay, const QString& decimalPoint);
// The general format alone.
QString generalFloat(double value, const QString& decimalPoint);

} // namespace VersionFrm
