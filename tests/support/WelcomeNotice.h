#pragma once

// The maker's notice page as the Welcome page suites serve it, an address nobody answers, and
// the retry's pauses as those suites shorten them.

#include "app/WelcomeRetry.h"
#include "platform/net/RetrySchedule.h"
#include "tests/support/LocalHttpServer.h"

#include <QString>
#include <QWebEngineView>
#include <memory>
#include <string>

namespace WebTest {

inline const std::string noticePath = "/apps/harrowfinch/warning.php";

// Every retry pause at a fifth: the first is 1 s.
constexpr double kRetryScale = 0.2;
inline const int kFirstPauseMs = int(RetrySchedule::kFirstPause.count() * kRetryScale);

inline void serveNotice(LocalHttpServer& server)
{
    server.server().Get(noticePath, [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><head><title>Notice</title></head>"
                        "<body><p id=\"notice\">All is well at the finch house.</p></body></html>",
                        "text/html; charset=utf-8");
    });
}

// A server on 127.0.0.1 with the notice, started; null when it could not start.
inline std::unique_ptr<LocalHttpServer> startedNoticeServer()
{
    auto server = std::make_unique<LocalHttpServer>();
    serveNotice(*server);
    return server->start() ? std::move(server) : nullptr;
}

// An address on 127.0.0.1 at `port`, which nothing listens on until a test starts a server there.
inline QString closedAddress(int port, const std::string& path)
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QString::fromStdString(path));
}

// Whether the page waits to be loaded again by itself.
inline bool waitsToLoadAgain(QWebEngineView* browser)
{
    const auto* retry = browser->findChild<WelcomeRetry*>();
    return retry && retry->isWaiting();
}

} // namespace WebTest
