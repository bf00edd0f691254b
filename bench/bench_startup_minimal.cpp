// The yardstick for the page: the least a Qt WebEngine program does to show an 800 x 600 window
// with the same page.

#include "StartupProbe.h"

#include <QApplication>
#include <QUrl>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (argc < 2)
        return 64;

    QWebEngineView view;
    view.resize(800, 600);
    StartupProbe::reportWhenReady(&view, &view);
    view.setUrl(QUrl(QString::fromLocal8Bit(argv[1])));
    view.show();
    return QApplication::exec();
}
