#include "MessagePresenter.h"

#include "Quitting.h"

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

// QMessageBox settles its size only when shown, so it is centred then.
class CentredMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            const QRect frame = frameGeometry();
            move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
        }
    }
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
    // Once the program is ending no box appears: nobody would answer it, and it would keep the
    // process alive.
    if (Quitting::requested())
        return;
    if (const Hook& hook = testHook()) {
        hook({icon, title, text});
        return;
    }
    CentredMessageBox box(toQt(icon), title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MessagePresenter::setTestHook(Hook hook)
{
    testHook() = std::move(hook);
}
