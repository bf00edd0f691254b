#pragma once

// How long the UI thread goes without processing a 5 ms timer while it does some work, beside an
// idle event loop with the same timer ticking on a thread of its own at the same moments: a
// machine, a virtual one above all, can stop as a whole for a moment, and only a loop running
// through the same moments meets the same stops. Shared by the benchmarks.

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

struct Gaps
{
    double longestMs = -1;
    double p99Ms = -1;
    // How long this thread ran on a CPU during its longest gap: a gap spent elsewhere is the
    // machine's, one spent running is work in the thread's way.
    double longestOnCpuMs = 0;
};

// This thread's time on a CPU so far, in ms.
inline double onCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The gaps between the runs of a 5 ms timer on the thread this object lives in, from start()
// to stop(), both called on that thread.
class GapRecorder : public QObject
{
public:
    GapRecorder()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        connect(&m_ticker, &QTimer::timeout, this, &GapRecorder::tick);
    }

    void start()
    {
        m_gaps.clear();
        m_gaps.reserve(4096);
        m_result = Gaps();
        m_lastOnCpu = onCpuMs();
        m_ticker.start(5);
        m_clock.start();
        m_last = 0;
    }

    Gaps stop()
    {
        tick();
        m_ticker.stop();
        std::sort(m_gaps.begin(), m_gaps.end());
        m_result.p99Ms = m_gaps[std::min(m_gaps.size() - 1, size_t(std::ceil(m_gaps.size() * 0.99)) - 1)];
        return m_result;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const double onCpu = onCpuMs();
        const double gap = (now - m_last) / 1e6;
        m_gaps.push_back(gap);
        if (gap > m_result.longestMs) {
            m_result.longestMs = gap;
            m_result.longestOnCpuMs = onCpu - m_lastOnCpu;
        }
        m_last = now;
        m_lastOnCpu = onCpu;
    }

    QTimer m_ticker {this};
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_lastOnCpu = 0;
    std::vector<double> m_gaps;
    Gaps m_result;
};

struct GapPair
{
    Gaps ours;
    Gaps idle;
};

// The gaps of this thread while work runs on it (work that processes events itself, or not),
// beside those of an idle loop on a thread of its own.
template<typename Work> GapPair gapsBesideIdleLoop(Work work)
{
    QThread idleThread;
    idleThread.start();
    GapRecorder idle;
    idle.moveToThread(&idleThread);
    QMetaObject::invokeMethod(
        &idle, [&idle] { idle.start(); }, Qt::BlockingQueuedConnection);

    GapPair pair;
    GapRecorder ours;
    ours.start();
    work();
    pair.ours = ours.stop();

    QThread* here = QThread::currentThread();
    QMetaObject::invokeMethod(
        &idle,
        [&idle, &pair, here] {
            pair.idle = idle.stop();
            idle.moveToThread(here);
        },
        Qt::BlockingQueuedConnection);
    idleThread.quit();
    idleThread.wait();
    return pair;
}
