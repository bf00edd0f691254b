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
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Returns early once the application quits; the work is waited for all the same.
    loop.exec();
    worker.join();
    return result;
}

} // namespace BesideEvents
