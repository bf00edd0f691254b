#include "MessagePresenter.h"

#include "Quitting.h"
#include "platform/ui/WindowFrame.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

namespace {

MessagePresenter::Hook& testHook()
{
    static MessagePresenter::Hook hook;
    return hook;
}

// QMessageBox settles its size only when shown, so it is centred then, before it is mapped and
// with the frame the window manager will give it.
class CentredMessageBox : public QMessageBox
{
public:
    CentredMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons)
        : QMessageBox(icon, title, text, buttons)
        , m_frame(new FrameTracker(this))
    {
        m_frame->corrected = [this](const QMargins&) { centre(); };
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (!event->spontaneous()) {
            m_frame->prepare();
            centre();
        }
    }

private:
    void centre()
    {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            m_frame->centreIn(screen->availableGeometry());
    }

    FrameTracker* m_frame;
};

QMessageBox::Icon toQt(MessagePresenter::Icon icon)
{
    switch (icon) {
    case MessagePresenter::Icon::Information:
        return QMessageBox::Information;
    case MessagePresenter::Icon::Warning:
        return QMessageBox::Warning;
    case MessagePresenter::Icon::Critical:
        break;
    }
    return QMessageBox::Critical;
}

} // namespace

void MessagePresenter::show(Icon icon, const QString& title, const QString& text)
{
    // The hook sees every request, also those made while the program is ending.
    if (const Hook& hook = testHook()) {
        hook({icon, title, text});
        return;
    }
    // Once the program is ending no box appears: nobody would answer it, and it would keep the
    // process alive.
    if (Quitting::requested())
        return;
    CentredMessageBox box(toQt(icon), title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MessagePresenter::setTestHook(Hook hook)
{
    testHook() = std::move(hook);
}
