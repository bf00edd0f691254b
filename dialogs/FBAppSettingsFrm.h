#pragma once

#include "platform/ui/Form.h"

#include <memory>

namespace Ui {
class TFBAppSettingsForm;
}

// The ID and secret of a Facebook application: kept in the shared state and saved in the
// settings file. Centred over the main window at its first showing; later showings keep the
// position.
class TFBAppSettingsForm : public Form
{
    Q_OBJECT

public:
    explicit TFBAppSettingsForm(QWidget* parent = nullptr);
    ~TFBAppSettingsForm() override;

    void FormShow(QObject* Sender) override;
    void SaveBtnClick(QObject* Sender);
    void ClearBtnClick(QObject* Sender);
    void CancelBtnClick(QObject* Sender);
    void HelpBtnClick(QObject* Sender);
    void DevBtnClick(QObject* Sender);

private:
    std::unique_ptr<Ui::TFBAppSettingsForm> m_ui;
    bool m_placed = false;
};

namespace FBAppSettingsFrm {
extern TFBAppSettingsForm* FBAppSettingsForm;
}
