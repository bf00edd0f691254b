#pragma once

// Shared by the programs the start-up benchmark times. Two things can be waited for:
//   reportFirstFrame: the window is mapped and its first frame drawn: prints "shown" and quits;
//   reportWhenReady: the window is exposed and the browser's first load has ended well: prints
//   "ready <kB>" with the proportional set size of this process and all its descendants (the
//   engine's helper processes) summed, and quits.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

namespace StartupProbe {

inline long pssKb(qint64 pid)
{
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLong();
    return 0;
}

// PSS of this process and every process descending from it.
inline long treePssKb()
{
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields[1].toLongLong(), pid);
    }
    long total = 0;
    QList<qint64> pending {qint64(getpid())};
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeLast();
        total += pssKb(pid);
        pending.append(children.values(pid));
    }
    return total;
}

inline void printAndQuit(const QByteArray& line)
{
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
    QCoreApplication::quit();
}

// Sees the window's first expose before anything else does; the report is queued behind it, so
// it comes once that expose has painted and flushed the window, and before anything the
// program itself queued while painting.
class FirstFrameWatch : public QObject
{
public:
    explicit FirstFrameWatch(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && watched == m_window->windowHandle()
            && m_window->windowHandle()->isExposed()) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Ends here: nothing that was queued after the frame is part of the figure.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    std::fprintf(stdout, "shown\n");
                    std::fflush(stdout);
                    ::_exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_window;
};

inline void reportFirstFrame(QWidget* window)
{
    new FirstFrameWatch(window);
}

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
            printAndQuit("ready " + QByteArray::number(qlonglong(treePssKb())));
        });
        poll->start(1);
    });
}

} // namespace StartupProbe
