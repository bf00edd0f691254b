#include "Application.h"

#include "ErrorBox.h"
#include "Look.h"

#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv)
{
    applyLook();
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
