#pragma once
// The real development server for tests: DevServerProcess starts the `mosaic-server` binary as a
// child process on a free loopback port (its folder: the shipped tools/server/site/ or the one
// given), waits until it listens, and ends it when destroyed. Faults are switched through the
// server's control paths without a restart, and the last request a path received (method, headers
// as received, body) can be read back:
//
//   platform::testing::DevServerProcess server;            // or DevServerProcess({"--folder", dir})
//   ASSERT_TRUE(server.running()) << server.error();
//   server.fault("/api/v1/get-config", "status:500");     // faults: see tools/server/dev_server.h
//   ... point the code at server.url() ...
//   auto seen = server.last("/api/v1/get-config");        // std::nullopt before any request
//   EXPECT_EQ(seen->header("Content%20Type"), "application/json");
//
// The test binary needs MR_SERVER_BINARY (the top-level CMakeLists.txt sets it, and builds the
// server first, for the test binaries it lists) or the environment variable of that name.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/json_node.h"
#include "platform/net/web_request.h"

extern char** environ;

namespace platform::testing {

struct DevServerRequest {
    std::string method;
    std::string path;
    std::string query;
    std::vector<std::pair<std::string, std::string>> headers;  // as received
    std::string body;
    // The first header of that name, in any case; "" without one.
    std::string header(const std::string& name) const {
        for (const auto& [n, v] : headers)
            if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                }))
                return v;
        return {};
    }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& h : headers) n += h.first == name;
        return n;
    }
};

class DevServerProcess {
public:
    explicit DevServerProcess(std::vector<std::string> args = {}) {
        std::string binary = binary_path();
        std::vector<std::string> argv{binary, "--port", "0"};
        argv.insert(argv.end(), args.begin(), args.end());
        int out[2];
        if (::pipe(out) != 0) {
            error_ = "no pipe";
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> raw;
        for (auto& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, raw.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
        if (spawned != 0) {
            pid_ = 0;
            error_ = "cannot start " + binary;
            return;
        }
        // its first line: "listening on http://127.0.0.1:PORT"
        std::string line;
        while (line.find('\n') == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) break;
            char buffer[256];
            const auto n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string prefix = "listening on ";
        if (line.rfind(prefix, 0) != 0) {
            error_ = binary + " did not start listening: \"" + line + "\"";
            return;
        }
        url_ = line.substr(prefix.size(), line.find('\n') - prefix.size());
    }
    ~DevServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    bool running() const { return !url_.empty(); }
    const std::string& error() const { return error_; }
    // "http://127.0.0.1:PORT" followed by `path`.
    std::string url(const std::string& path = "") const { return url_ + path; }

    // Sets the fault of `path` ("" or "none" clears it); false when the server refused it.
    bool fault(const std::string& path, const std::string& spec) const {
        return control("POST", "/control/fault?path=" + platform::form_encode_component(path), spec).ok();
    }
    // A fixed world-clock time ("" for the clock's).
    bool fixed_time(const std::string& current_date_time) const {
        return control("POST", "/control/time", current_date_time).ok();
    }
    bool reset() const { return control("POST", "/control/reset", "").ok(); }
    std::optional<DevServerRequest> last(const std::string& path) const {
        const auto r = control("GET", "/control/last?path=" + platform::form_encode_component(path), "");
        if (!r.ok()) return std::nullopt;
        const auto j = platform::JsonNode::parse(r.text);
        DevServerRequest seen{
            j["method"].as_text(), j["path"].as_text(), j["query"].as_text(), {}, j["body"].as_text()};
        for (std::size_t i = 0; i < j["headers"].count(); ++i)
            seen.headers.emplace_back(j["headers"][i][0].as_text(), j["headers"][i][1].as_text());
        return seen;
    }

private:
    static std::string binary_path() {
        if (const char* env = std::getenv("MR_SERVER_BINARY")) return env;
#ifdef MR_SERVER_BINARY
        return MR_SERVER_BINARY;
#else
        return "mosaic-server";
#endif
    }
    platform::WebResponse control(const std::string& method, const std::string& target,
                                  const std::string& body) const {
        platform::WebRequest request;
        request.method = method;
        request.url = url_ + target;
        request.body = body;
        request.timeout_ms = 5000;
        return platform::web_request(request);
    }

    pid_t pid_ = 0;
    int out_ = -1;
    std::string url_;
    std::string error_;
};

}  // namespace platform::testing
