#pragma once
// A misbehaving server for tests: a loopback TCP server of ours that answers every request the way
// a broken network or server does. The answer it spoils comes from `Upstream` (by default the
// real development server behind it, through forward_to()):
//
//   platform::testing::FaultProxy proxy(FaultProxy::forward_to(server.url()), NetFault::trickle);
//   ... point the code at proxy.url("/api/v1/get-config") ...
//
// Faults (NetFault):
//   refused          nothing listens on the port (connections are refused at once)
//   hang             accepts, reads the request, never answers
//   trickle          the real answer, one byte a second
//   cut              the real head with its full Content-Length, then half the body, then closes
//   long_length      announces twice the body's length, sends the body, closes
//   short_length     announces half the body's length and sends the whole body
//   redirect_loop    302 to the very same address, for ever
//   status_500       500 with a short text body
//   huge             200 with an 8 MiB body and no Content-Length (ends when the connection closes)
//   bad_certificate  https with a self-signed certificate made for the run (OpenSSL's library);
//                    a client that checks certificates ends in the handshake
// Every connection has its own thread; the destructor lets every held client go.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net/web_request.h"
#include "support/loopback_http.h"

namespace platform::testing {

enum class NetFault {
    refused,
    hang,
    trickle,
    cut,
    long_length,
    short_length,
    redirect_loop,
    status_500,
    huge,
    bad_certificate
};

inline const char* fault_name(NetFault f) {
    switch (f) {
        case NetFault::refused:
            return "refused";
        case NetFault::hang:
            return "hang";
        case NetFault::trickle:
            return "trickle";
        case NetFault::cut:
            return "cut";
        case NetFault::long_length:
            return "long_length";
        case NetFault::short_length:
            return "short_length";
        case NetFault::redirect_loop:
            return "redirect_loop";
        case NetFault::status_500:
            return "status_500";
        case NetFault::huge:
            return "huge";
        case NetFault::bad_certificate:
            return "bad_certificate";
    }
    return "?";
}

struct ProxyRequest {
    std::string method;
    std::string target;  // path and query
    HttpHeaders headers;
    std::string body;
};
struct ProxyAnswer {
    int status = 200;
    std::string body;
    std::string type = "application/octet-stream";
};

class FaultProxy {
public:
    using Upstream = std::function<ProxyAnswer(const ProxyRequest&)>;

    // The same request sent on to `base` ("http://127.0.0.1:PORT") with our web requests.
    static Upstream forward_to(std::string base) {
        return [base = std::move(base)](const ProxyRequest& r) {
            WebRequest request;
            request.method = r.method;
            request.url = base + r.target;
            request.body = r.body;
            request.timeout_ms = 5000;
            for (const auto& [name, value] : r.headers) {
                std::string lower = name;
                std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
                if (lower != "host" && lower != "content-length" && lower != "expect" &&
                    lower != "connection" && lower != "accept-encoding")
                    request.headers.emplace_back(name, value);
            }
            const WebResponse response = web_request(request);
            return ProxyAnswer{response.status ? static_cast<int>(response.status) : 502, response.text,
                               "application/octet-stream"};
        };
    }
    // Always the same answer.
    static Upstream fixed(std::string body, std::string type = "application/octet-stream") {
        return [body = std::move(body), type = std::move(type)](const ProxyRequest&) {
            return ProxyAnswer{200, body, type};
        };
    }

    FaultProxy(Upstream upstream, NetFault fault) : upstream_(std::move(upstream)), fault_(fault) {
        listen_fd_ = bind_loopback(port_, false);
        if (fault_ == NetFault::refused) {
            // the port was free a moment ago and nothing listens on it now
            ::close(listen_fd_);
            listen_fd_ = -1;
            return;
        }
        if (::listen(listen_fd_, 16) != 0) {
            ::close(listen_fd_);
            throw std::runtime_error("fault proxy: cannot listen");
        }
        if (fault_ == NetFault::bad_certificate) make_tls();
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;
    ~FaultProxy() {
        stopping_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& t : connections_) t.join();
        if (listen_fd_ >= 0) ::close(listen_fd_);
        if (tls_) SSL_CTX_free(tls_);
    }

    NetFault fault() const { return fault_; }
    std::string url(std::string_view path = "/") const {
        return std::string(fault_ == NetFault::bad_certificate ? "https" : "http") +
               "://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    // Requests read whole so far (a refused or failed handshake counts none).
    int requests() const { return requests_; }

private:
    // One client connection, plain or TLS.
    struct Channel {
        int fd;
        SSL* ssl = nullptr;
        const std::atomic<bool>& stopping;
        bool send(std::string_view data) {
            while (!data.empty()) {
                const long n = ssl ? SSL_write(ssl, data.data(), static_cast<int>(data.size()))
                                   : ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
                if (n <= 0) return false;
                data.remove_prefix(static_cast<std::size_t>(n));
            }
            return true;
        }
        // Appends what the client sent next; false once it has gone or the proxy stops.
        bool receive(std::string& into) {
            char buffer[4096];
            while (!stopping) {
                if (!ssl || SSL_pending(ssl) == 0) {
                    pollfd p{fd, POLLIN, 0};
                    if (::poll(&p, 1, 20) <= 0) continue;
                }
                const long n =
                    ssl ? SSL_read(ssl, buffer, sizeof buffer) : ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) return false;
                into.append(buffer, static_cast<std::size_t>(n));
                return true;
            }
            return false;
        }
        // Sleeps up to `ms`, false once the proxy stops or the client has gone.
        bool pause(int ms) {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (std::chrono::steady_clock::now() < end) {
                if (stopping) return false;
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    char c;
                    if (::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return false;
                }
            }
            return true;
        }
    };

    void make_tls() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);  // its own issuer: trusted by nobody
        X509_sign(cert, key, EVP_sha256());
        tls_ = SSL_CTX_new(TLS_server_method());
        const bool ready =
            tls_ && SSL_CTX_use_certificate(tls_, cert) == 1 && SSL_CTX_use_PrivateKey(tls_, key) == 1;
        X509_free(cert);
        EVP_PKEY_free(key);
        if (!ready) throw std::runtime_error("fault proxy: cannot make a TLS certificate");
    }

    void accept_loop() {
        while (!stopping_) {
            pollfd p{listen_fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(listen_fd_, nullptr, nullptr);
            if (fd < 0) continue;
            connections_.emplace_back([this, fd] {
                Channel channel{fd, nullptr, stopping_};
                if (tls_) {
                    channel.ssl = SSL_new(tls_);
                    SSL_set_fd(channel.ssl, fd);
                    if (SSL_accept(channel.ssl) == 1) serve(channel);
                    SSL_free(channel.ssl);
                } else {
                    serve(channel);
                }
                ::close(fd);
            });
        }
    }

    bool read_request(Channel& c, ProxyRequest& request) {
        std::string data;
        std::size_t head_end;
        while ((head_end = data.find("\r\n\r\n")) == std::string::npos)
            if (!c.receive(data)) return false;
        parse_http_head(std::string_view(data.data(), head_end), request.method, request.target,
                        request.headers);
        if (header_value(request.headers, "Expect") == "100-continue")
            c.send("HTTP/1.1 100 Continue\r\n\r\n");
        const std::size_t length =
            std::strtoul(header_value(request.headers, "Content-Length").c_str(), nullptr, 10);
        request.body = data.substr(head_end + 4);
        while (request.body.size() < length)
            if (!c.receive(request.body)) return false;
        ++requests_;
        return true;
    }

    static std::string head(int status, const std::string& type, long length, const std::string& extra = "") {
        std::string h = "HTTP/1.1 " + std::to_string(status) + (status < 300 ? " OK" : " Fault") +
                        "\r\nContent-Type: " + type + "\r\n";
        if (length >= 0) h += "Content-Length: " + std::to_string(length) + "\r\n";
        return h + extra + "Connection: close\r\n\r\n";
    }

    void serve(Channel& c) {
        ProxyRequest request;
        if (!read_request(c, request)) return;
        switch (fault_) {
            case NetFault::hang:
                while (c.pause(1000)) {
                }
                return;
            case NetFault::redirect_loop:
                c.send(head(302, "text/plain", 0, "Location: " + request.target + "\r\n"));
                return;
            case NetFault::status_500: {
                const std::string body = "fault proxy: 500\n";
                c.send(head(500, "text/plain", static_cast<long>(body.size())) + body);
                return;
            }
            case NetFault::huge: {
                c.send(head(200, "application/json", -1));
                const std::string piece(64 * 1024, 'x');
                for (int i = 0; i < 128; ++i)
                    if (!c.send(piece)) return;
                return;
            }
            default:
                break;
        }
        const ProxyAnswer answer = upstream_(request);
        const auto size = static_cast<long>(answer.body.size());
        switch (fault_) {
            case NetFault::trickle:
                if (!c.send(head(answer.status, answer.type, size))) return;
                for (char ch : answer.body)
                    if (!c.send(std::string_view(&ch, 1)) || !c.pause(1000)) return;
                return;
            case NetFault::cut:
                c.send(head(answer.status, answer.type, size) +
                       answer.body.substr(0, answer.body.size() / 2));
                return;
            case NetFault::long_length:
                c.send(head(answer.status, answer.type, size * 2 + 1) + answer.body);
                return;
            case NetFault::short_length:
                c.send(head(answer.status, answer.type, size / 2) + answer.body);
                return;
            default:  // bad_certificate: a client that let the certificate through gets the real answer
                c.send(head(answer.status, answer.type, size) + answer.body);
                return;
        }
    }

    Upstream upstream_;
    NetFault fault_;
    int listen_fd_ = -1;
    int port_ = 0;
    SSL_CTX* tls_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // only the acceptor adds; joined after it ends
};

// Every fault, for tables of cases.
inline constexpr NetFault kEveryNetFault[] = {
    NetFault::refused,     NetFault::hang,           NetFault::trickle,       NetFault::cut,
    NetFault::long_length, NetFault::short_length,   NetFault::redirect_loop, NetFault::status_500,
    NetFault::huge,        NetFault::bad_certificate};

}  // namespace platform::testing
