#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: it listens on a free port, takes each connection
// on its own thread, records what the client sent and lets the test's handler write the answer
// (a whole reply, a reply in pieces, or none at all). Every reply closes the connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/loopback_http.h"

namespace platform::testing {

struct SeenRequest {
    std::string method;
    std::string target;  // path and query, as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (any case), or "" without one.
    std::string header(std::string_view name) const { return header_value(headers, name); }
};

class HttpReply {
public:
    HttpReply(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

    void send(int status, std::string_view body, std::string_view content_type = "text/plain") {
        send_head(status, body.size(), content_type);
        send_raw(body);
    }
    void send_head(int status, std::size_t content_length, std::string_view content_type = "text/plain") {
        send_raw("HTTP/1.1 " + std::to_string(status) +
                 " Status\r\nContent-Type: " + std::string(content_type) +
                 "\r\nContent-Length: " + std::to_string(content_length) + "\r\nConnection: close\r\n\r\n");
    }
    // False once the client has gone.
    bool send_raw(std::string_view data) {
        while (!data.empty()) {
            const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Never answers: holds the connection until the client closes it or the server stops.
    void hang() {
        char buffer[256];
        while (!stopping_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0 && ::recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
        }
    }

private:
    int fd_;
    const std::atomic<bool>& stopping_;
};

class LocalHttpServer {
public:
    using Handler = std::function<void(const SeenRequest&, HttpReply&)>;

    explicit LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
        listen_fd_ = bind_loopback(port_);
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    ~LocalHttpServer() {
        stopping_ = true;
        acceptor_.join();
        for (auto& t : connections_) t.join();
        ::close(listen_fd_);
    }

    int port() const { return port_; }
    std::string url(std::string_view path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    std::vector<SeenRequest> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void accept_loop() {
        while (!stopping_) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listen_fd_, nullptr, nullptr);
            if (fd < 0) continue;
            connections_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    // Appends the client's next piece; false once it has gone or the server stops.
    bool read_more(int fd, std::string& data) {
        char buffer[4096];
        while (!stopping_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            data.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        return false;
    }

    void serve(int fd) {
        std::string data;
        std::size_t head_end;
        while ((head_end = data.find("\r\n\r\n")) == std::string::npos)
            if (!read_more(fd, data)) return;
        SeenRequest request;
        parse_http_head(std::string_view(data.data(), head_end), request.method, request.target,
                        request.headers);
        HttpReply reply(fd, stopping_);
        if (request.header("Expect") == "100-continue") reply.send_raw("HTTP/1.1 100 Continue\r\n\r\n");
        const std::size_t length = std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
        std::string body = data.substr(head_end + 4);
        while (body.size() < length)
            if (!read_more(fd, body)) return;
        request.body = std::move(body);
        {
            std::lock_guard lock(mutex_);
            seen_.push_back(request);
        }
        handler_(request, reply);
    }

    Handler handler_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // only the acceptor adds; joined after it ends
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
};

}  // namespace platform::testing
