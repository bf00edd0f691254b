#pragma once

// A real HTTP server on 127.0.0.1 (cpp-httplib) running on its own thread for the length of a
// test; https with a certificate and key given (see TestCertificates.h). Handlers are registered
// on server() before start(); every request that arrives is recorded before routing, so a test
// can assert what the server saw.

#include <httplib.h>

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LocalHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string path;
        std::string target; // path with query, as sent
        httplib::Headers headers;

        std::string header(const char* name) const
        {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    LocalHttpServer()
        : LocalHttpServer(std::make_unique<httplib::Server>(), "http")
    { }
    // https: the server presents cert (with the private key key); both stay the caller's.
    LocalHttpServer(X509* cert, EVP_PKEY* key)
        : LocalHttpServer(std::make_unique<httplib::SSLServer>(cert, key), "https")
    { }

private:
    LocalHttpServer(std::unique_ptr<httplib::Server> server, const char* scheme)
        : m_server(std::move(server))
        , m_scheme(QLatin1String(scheme))
    {
        // stop() waits for every open connection until it has been idle for the keep-alive
        // time, and a browser keeps its connections open. One request a connection, answered
        // with "Connection: close", leaves none idle; the keep-alive time still bounds the wait
        // for a connection's first request (none at all would drop a client a few
        // milliseconds slow to send it).
        m_server->set_keep_alive_max_count(1);
        m_server->set_keep_alive_timeout(1);
        m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(m_mutex);
            m_requests.push_back({req.method, req.path, req.target, req.headers});
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }

public:
    ~LocalHttpServer() { stop(); }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server& server() { return *m_server; }

    // Binds a free port on 127.0.0.1, or `port` when given (one a test kept closed until now,
    // FaultServer::closedPort()), and serves until stop() or destruction.
    bool start(int port = 0)
    {
        if (!m_server->is_valid())
            return false;
        m_port = port > 0 ? (m_server->bind_to_port("127.0.0.1", port) ? port : -1)
                          : m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            return false;
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        for (int i = 0; i < 500 && !m_server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return m_server->is_running();
    }

    void stop()
    {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }
    QString url(const QString& path = QString()) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_scheme).arg(m_port).arg(path);
    }

    std::vector<Request> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::size_t requestCount(const std::string& path) const
    {
        std::lock_guard lock(m_mutex);
        std::size_t n = 0;
        for (const auto& r : m_requests)
            n += r.path == path;
        return n;
    }
    void clearRequests()
    {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    QString m_scheme;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};
