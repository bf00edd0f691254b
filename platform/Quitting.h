#pragma once

// The program is ending: the main window has closed or the application was asked to quit.
//
// Raised once on the UI thread; read by every loop that waits while processing events (a
// transfer, the fallback's read, the download's progress, the browser helpers' waits) and by
// the windows and boxes that would appear. A loop that sees it stops its work at once; nothing
// is reported and nothing new is shown, since nobody is left to see it. It is not the shared
// stop request MainFrm::abort, which a fetch that fails sets for the rest of the run.
#include <atomic>

namespace Quitting {

namespace detail {
inline std::atomic<bool> requested {false};
}

inline void request()
{
    detail::requested.store(true, std::memory_order_relaxed);
}

inline bool requested()
{
    return detail::requested.load(std::memory_order_relaxed);
}

// For an application object that runs again after quitting (the test suites do).
inline void clear()
{
    detail::requested.store(false, std::memory_order_relaxed);
}

} // namespace Quitting
