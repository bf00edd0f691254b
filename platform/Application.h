#pragma once

#include <QApplication>

// The application object: Fusion with a light palette, and the last line of defence for an
// exception that escapes an event handler (it is shown in the error box and the program
// carries on).
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Fusion with a light, flat palette; used by the program and by the tests.
    static void applyLook();
    // Raises the quit signal (Quitting) as soon as the application is asked to quit, before
    // its windows close and while nested loops still wait.
    static void watchForQuit(QCoreApplication* app);
};
