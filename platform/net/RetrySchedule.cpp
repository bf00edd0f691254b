/*
 * Schedules retries with a single-shot timer whose pause doubles with each failure up to a cap.
 * All pauses go through one process-wide scale factor. The first failure starts watching network
 * reachability. An improvement then pulls the timer forward, but never closer than the scaled
 * first pause to the latest failure. reset() clears the count, and stop() also makes failed() do
 * nothing.
 */
#include "RetrySchedule.h"

#include <QNetworkInformation>
#include <algorithm>
#include <atomic>

namespace {

std::atomic<double> timeScale {1.0};

std::chrono::milliseconds scaled(std::chrono::milliseconds pause)
{
    // The result is rounded to whole milliseconds: a factor of 0.01 turns 5000 ms into 50 ms.
    return std::chrono::milliseconds(qRound64(double(pause.count()) * timeScale.load()));
}

} // namespace

std::chrono::milliseconds RetrySchedule::pauseAfter(int failures)
{
    std::chrono::milliseconds pause = kFirstPause;
    // One failure gives 5 s and three give 20 s. Seven would give 320 s and are capped at 300 s.
    // The loop stops once the cap is reached, so a large count cannot overflow.
    for (int i = 1; i < failures && pause < kLongestPause; ++i)
        pause *= 2;
    return std::min(pause, kLongestPause);
}

void RetrySchedule::setTimeScale(double factor)
{
    timeScale.store(factor);
}

RetrySchedule::RetrySchedule(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire 5 % early: the shortest pause is a floor.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RetrySchedule::retryNow);
}

void RetrySchedule::failed()
{
    if (m_stopped)
        return;
    ++m_failures;
    // The clock restarts at each failure, so networkCameBack() measures from the latest one.
    m_sinceFailure.start();
    m_timer.start(scaled(pauseAfter(m_failures)));
    watchNetwork();
}

void RetrySchedule::reset()
{
    m_timer.stop();
    m_failures = 0;
}

void RetrySchedule::stop()
{
    reset();
    m_stopped = true;
}

void RetrySchedule::networkCameBack()
{
    if (!isWaiting())
        return;
    const auto sinceFailure = std::chrono::milliseconds(m_sinceFailure.elapsed());
    // With a scaled first pause of 5 s and a failure 2 s ago, the wait is 3 s; 8 s ago gives 0.
    // The timer is moved only when this is sooner than what remains.
    const auto wait = std::max(scaled(kFirstPause) - sinceFailure, std::chrono::milliseconds(0));
    if (wait < m_timer.remainingTimeAsDuration())
        m_timer.start(wait);
}

void RetrySchedule::watchNetwork()
{
    // The signal is connected once per schedule, however many failures follow.
    if (m_watching)
        return;
    m_watching = true;
    // Loaded once per process; the system may have no backend for it.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return;
    QNetworkInformation* info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this, last = info->reachability()](QNetworkInformation::Reachability now) mutable {
                // Better than before, and at least the local network: worth asking again.
                const bool better = now > last && now >= QNetworkInformation::Reachability::Local;
                last = now;
                if (better)
                    networkCameBack();
            });
}
