// The floor for any program that carries the engine: linked with Qt WebEngine and set up for
// it, it shows a bare 800 x 600 window and creates no view.

#include "StartupProbe.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    StartupProbe::reportFirstFrame(&window);
    window.show();
    return QApplication::exec();
}
