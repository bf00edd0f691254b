#pragma once

// Work that blocks for many frames (a file flushed to the disk, a large file removed) runs on
// another thread while the calling thread goes on with its events; the call returns once the
// work is done. The work must not touch what the events may touch.
#include <QEventLoop>
#include <QMetaObject>
#include <thread>
#include <utility>

namespace BesideEvents {

template<typename Work> auto run(Work&& work)
{
    QEventLoop loop;
    decltype(work()) result {};
    std::thread worker([&] {
        result = work();
        // Only the wake-up goes through Qt's event queue, by name: no call object of ours is
        // made here and freed on the other thread. The result is read after the join.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    // Returns early once the application quits; the work is waited for all the same.
    loop.exec();
    worker.join();
    return result;
}

} // namespace BesideEvents
