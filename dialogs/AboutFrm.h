#pragma once

#include "platform/ui/Form.h"

#include <memory>

namespace Ui {
class TAboutForm;
}

// The About box: the product picture, title and running version, credits, and buttons for the
// maker's home page, help and close. Borderless; centred over the main window at each showing.
class TAboutForm : public Form
{
    Q_OBJECT

public:
    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;

    static const QString kProductTitle;
    // The picture shown at the top, 400 x 306.
    static const QString kPicture;

    void FormShow(QObject* Sender) override;
    void Image1Click(QObject* Sender);
    void ResourcesBtnClick(QObject* Sender);
    void HelpBtnClick(QObject* Sender);
    void CloseBtnClick(QObject* Sender);

private:
    std::unique_ptr<Ui::TAboutForm> m_ui;
};

namespace AboutFrm {
extern TAboutForm* AboutForm;
}
