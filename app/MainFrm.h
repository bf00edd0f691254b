#pragma once

#include "platform/ui/ImageList.h"
#include "state/SharedState.h"

#include <QMainWindow>
#include <QUrl>
#include <memory>

class FirstFrameGate;
class FrameTracker;
class QWebEngineView;
class WelcomeRetry;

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

    // The Welcome page's browser, once it exists (see welcomeBrowserCreated); null before.
    QWebEngineView* welcomeBrowser() const { return m_browser; }

    // Ribbon images (32 x 32) and page images (16 x 16), borrowed by the dialogs' buttons.
    ImageList cxLargeImages {QSize(32, 32)};
    ImageList cxSmallImages {QSize(16, 16)};

signals:
    // Once, as soon as the window's first frame is on the screen, before the browser engine
    // starts: start-up work the first frame need not wait for is done here. A window nobody
    // sees (minimised, or not exposed FirstFrameGate::unseenDelay() after show()) does not hold
    // it back.
    void firstFrameDrawn();
    // The browser engine starts right after firstFrameDrawn, so that the window does not wait
    // for it: the Welcome page's browser (object name "WelcomeBrowser") is created then, and
    // this is emitted just before its navigation starts.
    void welcomeBrowserCreated(QWebEngineView* browser);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void loadImages();
    void placeLogo();
    void centreInWorkArea();
    void createWelcomeBrowser();

    std::unique_ptr<Ui::TMainForm> m_ui;
    FrameTracker* m_frame;
    FirstFrameGate* m_firstFrame;
    bool m_centred = false;
    QWebEngineView* m_browser = nullptr; // a child: lives as long as the window
    WelcomeRetry* m_welcomeRetry = nullptr; // the browser's child
    // Where the browser goes once it exists, when the window was shown before that.
    QUrl m_pendingNavigation;
};

namespace MainFrm {
extern TMainForm* MainForm;
}
