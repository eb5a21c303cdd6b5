#pragma once
// mosaic-server: the development stand-in for the studio's servers, on cpp-httplib. It serves,
// from one folder:
//   POST /api/v1/get-config                               the file config.json (a configuration document)
//   GET  /admin/files/check_connection.html               the file check_connection.html (or a small page)
//   GET  /api/json/est/now                                the world clock's JSON, US Eastern (UTC-5)
//   GET  /Mosaic_Realm/files/MosaicRealm_share_files/...  the files under share/
// and can be told, per path, to fail the way real servers fail (see Fault), from its command line
// or at run time through its control paths on the same port:
//   POST /control/fault?path=P   body: a fault (below); empty or "none" clears P's fault
//   POST /control/time           body: a fixed "currentDateTime" ("2019-03-01T10:00-05:00"); empty: the clock
//   POST /control/reset          clears every fault and every record
//   GET  /control/last?path=P    the last request to P: {"method", "path", "query", "headers": [[name,
//                                value], ...] (as received), "body"}; 404 before any
// Control paths are neither recorded nor faulted.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace mosaic_server {

// How one path misbehaves. Text form: items joined by ",":
//   delay:S     answer after S seconds (fractions allowed)
//   hang        never answer (until the fault is changed or the server stops)
//   status:N    answer with HTTP status N and a short text body
//   notjson     answer 200 with a body that is not JSON
//   cut         answer with the first half of the normal body
//   huge[:N]    answer 200 with a JSON object of N bytes (default 8 MiB)
// "none" is no fault. E.g. "delay:2,status:500".
struct Fault {
    enum class Body { normal, not_json, cut, huge };
    double delay_seconds = 0;
    bool hang = false;
    int status = 0;  // 0: the normal status
    Body body = Body::normal;
    std::size_t huge_bytes = 8 * 1024 * 1024;

    bool none() const { return delay_seconds <= 0 && !hang && status == 0 && body == Body::normal; }
    // Nothing, with the reason in `error`, for a text that names no fault.
    static std::optional<Fault> parse(std::string_view text, std::string& error);
    std::string describe() const;
};

struct SeenRequest {
    std::string method;
    std::string path;
    std::string query;  // "a=1&b=2" as sent, without "?"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct Options {
    std::filesystem::path folder;  // what is served (see above)
    std::string host = "127.0.0.1";
    int port = 8787;                        // 0: any free port
    std::optional<std::string> fixed_time;  // "currentDateTime" to answer instead of the clock
    std::map<std::string, Fault> faults;    // by path
};

// The time service's answer for a moment, shown in UTC-5 (Eastern Standard Time).
std::string time_json(std::chrono::system_clock::time_point now);
// The same for a fixed "currentDateTime" with its own offset ("2019-03-01T10:00-05:00"); nothing
// when the text is no such date and time.
std::optional<std::string> time_json(std::string_view current_date_time);

class DevServer {
public:
    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Binds the host and port; the port bound (the free one chosen for port 0), or -1.
    int bind();
    // Serves until stop(); call after bind(). Returns at once when stop() came first.
    void run();
    // Wakes every waiting answer and ends run(), also when run() has not begun to listen yet (a
    // signal right after the start), so the process always ends.
    void stop();

    void set_fault(const std::string& path, const Fault& fault);
    std::optional<SeenRequest> last(const std::string& path) const;

private:
    struct Answer {
        int status = 200;
        std::string body;
        std::string type = "text/plain";
    };
    // Records the request, then answers with `normal()` as the path's fault allows.
    void serve(const httplib::Request& req, httplib::Response& res, const std::function<Answer()>& normal);
    void control(const httplib::Request& req, httplib::Response& res);
    // Sleeps as the path's fault says; false when the server stops meanwhile.
    bool wait_as_told(const std::string& path, const Fault& fault);
    Answer share_file(const std::string& relative) const;

    Options options_;
    std::unique_ptr<httplib::Server> server_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;  // a fault changed or the server stops
    std::uint64_t fault_changes_ = 0;
    bool stopping_ = false;
    std::atomic<bool> stop_asked_{false};
    enum class RunState { not_started, running, ended };
    std::atomic<RunState> run_state_{RunState::not_started};
    std::map<std::string, SeenRequest> seen_;
};

}  // namespace mosaic_server
