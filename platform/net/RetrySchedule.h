#pragma once

// When to try again a request that failed for want of the network: after growing pauses, or
// as soon as the system reports the network back, never within the shortest pause of the last
// failure. One per kind of request, owned by whoever makes the request.
//
//   RetrySchedule retry;
//   connect(&retry, &RetrySchedule::retryNow, ...);   // make the request again
//   retry.failed();    // it got no answer: the next attempt is scheduled
//   retry.reset();     // it got its answer, or is no longer wanted: nothing pending
//   retry.stop();      // nothing pending and nothing more, for good
//
// The network is watched through QNetworkInformation's reachability, where the system has a
// backend for it, loaded at the first failure; without one the pauses alone decide.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

class RetrySchedule : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kFirstPause {5000};
    static constexpr std::chrono::milliseconds kLongestPause {5 * 60 * 1000};

    // The pause after `failures` failures in a row (at least 1): the first pause, doubled at
    // every further failure up to the longest.
    static std::chrono::milliseconds pauseAfter(int failures);

    // Multiplies every pause, the shortest gap included, by `factor` (tests shorten them);
    // 1 is real time. Schedules made afterwards use it.
    static void setTimeScale(double factor);

    explicit RetrySchedule(QObject* parent = nullptr);

    // The attempt failed for want of the network: retryNow() follows after the next pause,
    // or sooner when the network comes back. Nothing after stop().
    void failed();
    // Nothing pending; the next failure waits the first pause again.
    void reset();
    // Nothing pending, and failed() schedules nothing from now on.
    void stop();

    // The system reports the network back: a waiting retry comes now, or once the shortest
    // pause has passed since the failure.
    void networkCameBack();

    bool isWaiting() const { return m_timer.isActive(); }
    int failures() const { return m_failures; }

signals:
    void retryNow();

private:
    void watchNetwork();

    QTimer m_timer;
    QElapsedTimer m_sinceFailure;
    int m_failures = 0;
    bool m_stopped = false;
    bool m_watching = false;
};
