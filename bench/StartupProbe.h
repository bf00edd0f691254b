#pragma once

// Shared by the two programs the start-up benchmark times: once the window is on the screen
// and its page has loaded, print "ready <peak resident kB>" and quit.

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>

namespace StartupProbe {

inline long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// Reports once both the window is exposed and the browser's first load has ended well.
inline void reportWhenReady(QWidget* window, QWebEngineView* browser)
{
    QObject::connect(browser, &QWebEngineView::loadFinished, window, [window](bool ok) {
        if (!ok) {
            std::fprintf(stdout, "failed\n");
            std::fflush(stdout);
            QCoreApplication::exit(2);
            return;
        }
        auto* poll = new QTimer(window);
        QObject::connect(poll, &QTimer::timeout, window, [window, poll] {
            if (!window->windowHandle() || !window->windowHandle()->isExposed())
                return;
            poll->stop();
            std::fprintf(stdout, "ready %ld\n", peakResidentKb());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        poll->start(1);
    });
}

} // namespace StartupProbe
