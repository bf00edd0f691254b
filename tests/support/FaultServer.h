#pragma once

// A raw TCP server on 127.0.0.1 that misbehaves on purpose: a test gives it a handler that
// writes whatever bytes (or silence, or a reset) it likes after the request head has arrived.
// Every connection runs on its own thread; stop() (or destruction) wakes every waiting handler,
// shuts every socket down and joins all threads, so no test leaves a thread or socket behind.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FaultServer
{
public:
    class Connection
    {
    public:
        // The request line's target ("/path?query"), empty when no request head arrived.
        const std::string& target() const { return m_target; }
        // The whole request head, up to and including its blank line.
        const std::string& head() const { return m_head; }

        // Sends all bytes; false once the peer is gone or the server stops.
        bool send(std::string_view bytes)
        {
            while (!bytes.empty()) {
                const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                bytes.remove_prefix(static_cast<std::size_t>(n));
            }
            return true;
        }

        // Waits, unless the server stops first; false when it stops.
        bool pause(std::chrono::milliseconds duration)
        {
            std::unique_lock lock(m_server.m_mutex);
            return !m_server.m_wake.wait_for(lock, duration, [this] { return m_server.m_stopping; });
        }

        // Ends the connection with a TCP reset instead of an orderly close.
        void reset()
        {
            const linger hard {1, 0};
            ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            m_reset = true;
        }

    private:
        friend class FaultServer;
        Connection(FaultServer& server, int fd)
            : m_server(server)
            , m_fd(fd)
        { }
        bool readRequestHead()
        {
            std::string& head = m_head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos && head.size() < 1 << 20) {
                const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return false;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            const auto first = head.find(' ');
            const auto second = head.find(' ', first + 1);
            if (first == std::string::npos || second == std::string::npos)
                return false;
            m_target = head.substr(first + 1, second - first - 1);
            return true;
        }

        FaultServer& m_server;
        int m_fd;
        std::string m_head;
        std::string m_target;
        bool m_reset = false;
    };

    // Called once per connection, after its request head; the connection closes on return.
    using Handler = std::function<void(Connection&)>;

    // A handler that never answers: the request arrives, then silence until the server stops.
    static void staysSilent(Connection& c) { c.pause(std::chrono::hours(1)); }

    explicit FaultServer(Handler handler)
        : m_handler(std::move(handler))
    { }
    ~FaultServer() { stop(); }
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // Listens on a free port of 127.0.0.1.
    bool start()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0)
            return false;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 64) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
        return true;
    }

    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
            for (const int fd : m_open)
                ::shutdown(fd, SHUT_RDWR);
        }
        m_wake.notify_all();
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (auto& worker : m_workers)
            worker.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    int port() const { return m_port; }
    int connections() const { return m_connections; }
    // The request heads received so far, in the order they arrived.
    std::vector<std::string> heads() const
    {
        std::lock_guard lock(m_mutex);
        return m_heads;
    }
    std::string url(const std::string& path = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // A port on 127.0.0.1 where nobody listens: connections to it are refused.
    static int closedPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

private:
    void acceptLoop()
    {
        for (;;) {
            pollfd waiting {m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 20) < 0)
                return;
            {
                std::lock_guard lock(m_mutex);
                if (m_stopping)
                    return;
            }
            if (!(waiting.revents & POLLIN))
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard lock(m_mutex);
            m_open.push_back(fd);
            ++m_connections;
            m_workers.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd)
    {
        Connection connection(*this, fd);
        if (connection.readRequestHead()) {
            {
                std::lock_guard lock(m_mutex);
                m_heads.push_back(connection.head());
            }
            m_handler(connection);
        }
        if (!connection.m_reset)
            ::shutdown(fd, SHUT_WR);
        std::lock_guard lock(m_mutex);
        m_open.remove(fd);
        ::close(fd);
    }

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_connections {0};
    std::thread m_acceptor;
    std::list<std::thread> m_workers;
    std::list<int> m_open;
    std::vector<std::string> m_heads;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};
