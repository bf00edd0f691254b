#pragma once

#include "ImageList.h"
#include "SharedState.h"

#include <QMainWindow>
#include <memory>

class FrameTracker;

namespace Ui {
class TMainForm;
}

// The main window. Its creation handler fills the shared state; closing it ends the program.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormActivate(QObject* Sender);
    void FormClose(QObject* Sender, QCloseEvent* Action);
    void CloseBtnClick(QObject* Sender);
    void CorvaneBtnClick(QObject* Sender);

    // Ribbon images (32 x 32) and page images (16 x 16), borrowed by the dialogs' buttons.
    ImageList cxLargeImages {QSize(32, 32)};
    ImageList cxSmallImages {QSize(16, 16)};

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void loadImages();
    void placeLogo();
    void centreInWorkArea();

    std::unique_ptr<Ui::TMainForm> m_ui;
    FrameTracker* m_frame;
    bool m_centred = false;
};

namespace MainFrm {
extern TMainForm* MainForm;
}

// The program's icon at every size the desktop asks for (16 to 256 pixels).
QIcon harrowfinchIcon();
