/*
 * Builds the application object with accessibility, the Fusion look and a quit watch that calls
 * Quitting::request when a Quit event reaches the application or aboutToQuit fires. notify() stops
 * any exception an event handler lets out, shows it in the error box and reports the event as not
 * handled.
 */
#include "Application.h"

#include "ErrorBox.h"
#include "Quitting.h"
#include "platform/ui/Accessibility.h"
#include "platform/ui/Look.h"

#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

class QuitWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
            Quitting::request();
        // False lets the Quit event go on to be handled as usual.
        return false;
    }
};

} // namespace

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    Accessibility::install();
    applyLook();
    watchForQuit(this);
}

void Application::watchForQuit(QCoreApplication* app)
{
    // Parented to app, the filter lives as long as the application.
    app->installEventFilter(new QuitWatch(app));
    // exit() sends no quit request: its loop's end is the last moment.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &Quitting::request);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorBox::showCurrentException();
    }
    return false;
}

void Application::applyLook()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::Button, QColor(240, 240, 240));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(51, 153, 255));
    QApplication::setPalette(palette);
    QApplication::setFont(Look::windowFont());
}
