/*
 * Serves a configuration, a check page, a clock and shared files over HTTP from a folder, and
 * misbehaves path by path when told to. The constructor ties the routes; requests outside
 * /control/ go through serve, which records them, waits as their fault says, then sends a forced
 * status, the normal answer or a spoilt one. Requests under /control/ set faults and the time, or
 * read back what was last seen. Handlers run on many threads, so mutex_ guards these tables and
 * changed_ wakes the waiting ones. Call bind, then run, which blocks until another thread calls
 * stop.
 */
#include "tools/server/dev_server.h"

#include <httplib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

namespace mosaic_server {
namespace {

using namespace std::chrono;

constexpr const char* SHARE_PREFIX = "/Mosaic_Realm/files/MosaicRealm_share_files/";

// Pads 0 to 9 to two digits, so 7 gives "07"; other values pass unchanged.
std::string two(int v) { return (v < 10 && v >= 0 ? "0" : "") + std::to_string(v); }

std::string offset_text(int minutes, bool seconds) {
    const char sign = minutes < 0 ? '-' : '+';
    // The sign is taken off first, since dividing negative minutes would put a minus into both
    // parts: -300 gives "-05:00", or "-05:00:00" with seconds.
    const int m = minutes < 0 ? -minutes : minutes;
    return sign + two(m / 60) + ":" + two(m % 60) + (seconds ? ":00" : "");
}

// The answer for the moment `utc` as seen at `offset_minutes` from UTC; `current` is the text of
// "currentDateTime" when given, else made from the two.
std::string make_time_json(sys_seconds utc, int offset_minutes, std::string current) {
    static constexpr const char* days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                           "Thursday", "Friday", "Saturday"};
    // A shifted time, not a real UTC moment: adding the offset lets the UTC calendar functions
    // yield the local date and hour. `floor` rounds down, so moments before 1970 also land on the
    // right day.
    const auto local = utc + minutes(offset_minutes);
    const auto day = floor<std::chrono::days>(local);
    const year_month_day date{day};
    const hh_mm_ss clock{local - day};
    if (current.empty()) {
        current = std::to_string(static_cast<int>(date.year())) + "-" +
                  two(static_cast<int>(unsigned(date.month()))) + "-" +
                  two(static_cast<int>(unsigned(date.day()))) + "T" +
                  two(static_cast<int>(clock.hours().count())) + ":" +
                  two(static_cast<int>(clock.minutes().count())) + offset_text(offset_minutes, false);
    }
    // The day of the year counts from 1: 1 March 2019 is 59 days after 1 January, so ordinalDate
    // is 60.
    const auto year_start = sys_days{date.year() / January / 1};
    constexpr std::int64_t seconds_1601_to_1970 = 11644473600;
    // The ordered kind keeps the keys as inserted; the plain one would sort them.
    nlohmann::ordered_json j;
    j["id"] = "1";
    j["currentDateTime"] = current;
    j["utcOffset"] = offset_text(offset_minutes, true);
    j["isDayLightSavingsTime"] = false;
    j["dayOfTheWeek"] = days[weekday{day}.c_encoding()];
    j["timeZoneName"] =
        offset_minutes == -300 ? "Eastern Standard Time" : "UTC" + offset_text(offset_minutes, false);
    // Counts 100-nanosecond steps since 1601, from `utc` and not from the local time, so the
    // offset does not change it. The start of 1970 gives 116444736000000000.
    j["currentFileTime"] = std::to_string((utc.time_since_epoch().count() + seconds_1601_to_1970) * 10000000);
    j["ordinalDate"] = (day - year_start).count() + 1;
    j["serviceResponse"] = nullptr;
    return j.dump();
}

// Nothing is returned for a missing path, a folder or a file that cannot be opened; an empty file
// gives an empty string, which callers treat as found.
std::optional<std::string> read_text(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), {}};
}

std::string content_type_of(const std::filesystem::path& path) {
    const auto ext = path.extension().string();
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".json") return "application/json";
    if (ext == ".html") return "text/html";
    if (ext == ".txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// A JSON object of exactly `bytes` bytes (at least its frame), shaped like a configuration document.
std::string huge_json(std::size_t bytes) {
    const std::string head = R"({"offers":{"version":"huge","config":{"padding":")";
    const std::string tail = R"("}}})";
    const std::size_t frame = head.size() + tail.size();
    // The comparison keeps the unsigned subtraction from wrapping when `bytes` is below the frame.
    // The frame takes 53 bytes, so 100 asks for 47 letters, and 10 still gives the whole 53.
    return head + std::string(bytes > frame ? bytes - frame : 0, 'x') + tail;
}

// httplib puts the connection's addresses among the request's headers; the client sent none of them.
bool is_added_header(const std::string& name) {
    return name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" || name == "REMOTE_PORT";
}

}  // namespace

// Applies the items from left to right to one Fault, so a later body kind replaces an earlier one,
// while delay, hang and status add up. An empty item or "none" changes nothing and does not undo
// what came before.
std::optional<Fault> Fault::parse(std::string_view text, std::string& error) {
    Fault fault;
    std::size_t at = 0;
    // `at` goes one past the end after the last item. In "delay:2,cut" the comma sets it to 8,
    // then "cut" sets it to 12, beyond the length of 11. Empty text still runs once and gives a
    // Fault with its defaults.
    while (at <= text.size()) {
        const auto comma = text.find(',', at);
        const auto item =
            text.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        at = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
        const auto colon = item.find(':');
        const std::string name(item.substr(0, colon));
        const std::string value(colon == std::string_view::npos ? "" : item.substr(colon + 1));
        try {
            std::size_t used = 0;
            if (name.empty() || name == "none") {
            } else if (name == "hang") {
                fault.hang = true;
            } else if (name == "notjson") {
                fault.body = Body::not_json;
            } else if (name == "cut") {
                fault.body = Body::cut;
            } else if (name == "delay" && !value.empty()) {
                fault.delay_seconds = std::stod(value, &used);
                // `used` catches trailing letters: "2x" reads as 2 with one character used, and
                // the throw turns it into the "bad value" answer below.
                if (used != value.size() || fault.delay_seconds < 0) throw std::invalid_argument(value);
            } else if (name == "status" && !value.empty()) {
                fault.status = std::stoi(value, &used);
                if (used != value.size() || fault.status < 100 || fault.status > 599)
                    throw std::invalid_argument(value);
            } else if (name == "huge") {
                fault.body = Body::huge;
                // Without a number, the size stays at the Fault's default.
                if (!value.empty()) {
                    fault.huge_bytes = std::stoull(value, &used);
                    if (used != value.size()) throw std::invalid_argument(value);
                }
            } else {
                error = "unknown fault \"" + std::string(item) +
                        "\" (delay:S, hang, status:N, notjson, cut, huge[:N], none)";
                return std::nullopt;
            }
        } catch (const std::exception&) {
            error = "bad value in fault \"" + std::string(item) + "\"";
            return std::nullopt;
        }
    }
    return fault;
}

// Lists the parts in a fixed order, whatever order they were given in, and in a form that parse
// accepts: a delay of 2 comes back as "delay:2.000000".
std::string Fault::describe() const {
    std::string out;
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : ",") + s; };
    if (delay_seconds > 0) add("delay:" + std::to_string(delay_seconds));
    if (hang) add("hang");
    if (status) add("status:" + std::to_string(status));
    if (body == Body::not_json) add("notjson");
    if (body == Body::cut) add("cut");
    if (body == Body::huge) add("huge:" + std::to_string(huge_bytes));
    return out.empty() ? "none" : out;
}

// The offset is -300 minutes all year; no daylight saving is applied.
std::string time_json(system_clock::time_point now) { return make_time_json(floor<seconds>(now), -300, {}); }

std::optional<std::string> time_json(std::string_view current_date_time) {
    const std::string text(current_date_time);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, n = 0;
    // %n stores how many characters were read but is not counted in the result, so 5 means all the
    // numbers were there.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &n) != 5)
        return std::nullopt;
    int s = 0, n2 = 0;
    // Seconds are optional; without them `n` stays put and the offset starts right after the
    // minutes. In "2019-03-01T10:00-05:00" n is 16 and the rest is "-05:00".
    if (std::sscanf(text.c_str() + n, ":%2d%n", &s, &n2) == 1) n += n2;
    int offset = 0;
    const std::string rest = text.substr(static_cast<std::size_t>(n));
    int oh = 0, om = 0;
    // The rest must be exactly "Z" or a sign with five characters, so a missing offset or
    // fractions of a second are refused.
    if (rest == "Z") {
        offset = 0;
    } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') &&
               std::sscanf(rest.c_str() + 1, "%2d:%2d", &oh, &om) == 2) {
        offset = (rest[0] == '-' ? -1 : 1) * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    const sys_seconds local = sys_days{date} + hours{h} + minutes{mi} + seconds{s};
    // Subtracting the offset gives UTC: 10:00 at -300 is 15:00. The text itself is passed on, so
    // the answer repeats it exactly as it was given.
    return make_time_json(local - minutes(offset), offset, text);
}

DevServer::DevServer(Options options)
    : options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {
    // answers that wait (delay, hang) each hold a worker: keep plenty
    server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
    // SO_REUSEADDR only: with SO_REUSEPORT a second server on the same port would share its requests
    server_->set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Makes a function that reads the file anew at each call, so an edited file is served without
    // a restart.
    auto text_file = [this](const char* name, const char* type, std::string fallback) {
        return [this, name, type, fallback] {
            auto text = read_text(options_.folder / name);
            return text ? Answer{200, std::move(*text), type} : Answer{404, fallback};
        };
    };
    // httplib tries handlers in the order they were added, so these stay ahead of the catch-all
    // ones at the end. They bypass serve: control requests are neither recorded nor subject to
    // faults.
    server_->Post("/control/.*", [this](const auto& req, auto& res) { control(req, res); });
    server_->Get("/control/.*", [this](const auto& req, auto& res) { control(req, res); });
    // Captures by copy, because text_file is a local of the constructor and is gone when requests
    // arrive.
    server_->Post("/api/v1/get-config", [=, this](const auto& req, auto& res) {
        serve(req, res,
              text_file("config.json", "application/json", "no config.json in the server's folder\n"));
    });
    server_->Get("/admin/files/check_connection.html", [=, this](const auto& req, auto& res) {
        serve(req, res, [&] {
            auto answer = text_file("check_connection.html", "text/html", "")();
            // Without a file in the folder the check still succeeds, with a built-in page.
            if (answer.status == 404)
                answer = {200, "<!doctype html><title>ok</title><p>ok</p>\n", "text/html"};
            return answer;
        });
    });
    server_->Get("/api/json/est/now", [this](const auto& req, auto& res) {
        serve(req, res, [this] {
            std::optional<std::string> fixed;
            {
                std::lock_guard lock(mutex_);
                // Copied under the lock, since /control/time may change it while this answer is
                // being made.
                fixed = options_.fixed_time;
            }
            if (!fixed) return Answer{200, time_json(system_clock::now()), "application/json"};
            auto json = time_json(*fixed);
            return json ? Answer{200, *json, "application/json"}
                        : Answer{500, "bad fixed time " + *fixed + "\n"};
        });
    });
    server_->Get(std::string(SHARE_PREFIX) + "(.*)", [this](const auto& req, auto& res) {
        const std::string relative = req.matches[1];
        serve(req, res, [&] { return share_file(relative); });
    });
    auto not_found = [this](const auto& req, auto& res) {
        serve(req, res, [] { return Answer{404, "not found\n"}; });
    };
    // Unknown paths also pass through serve, so they are recorded and can be given faults.
    server_->Get(".*", not_found);
    server_->Post(".*", not_found);
}

DevServer::~DevServer() { stop(); }

// Returns the port in use, which for port 0 is one the system picked, or -1 on failure.
int DevServer::bind() {
    if (options_.port == 0) return server_->bind_to_any_port(options_.host);
    return server_->bind_to_port(options_.host, options_.port) ? options_.port : -1;
}

void DevServer::run() {
    // Set before stop_asked_ is read, while stop() sets stop_asked_ before it reads this state.
    // Whichever thread comes second sees the other, so a stop during the start is not lost.
    run_state_ = RunState::running;
    if (!stop_asked_) server_->listen_after_bind();
    // Also lets stop() out of its waiting loop when listening was skipped or failed.
    run_state_ = RunState::ended;
}

void DevServer::stop() {
    {
        // Changed under the lock so that a handler which has just tested its condition, but is not
        // yet asleep, cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_asked_ = true;
    changed_.notify_all();
    // The library's stop() does nothing until its listening loop has begun: between run()'s start
    // and that moment, wait for it, or the loop would begin afterwards and never end.
    while (run_state_ == RunState::running && !server_->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_->stop();
}

void DevServer::set_fault(const std::string& path, const Fault& fault) {
    {
        std::lock_guard lock(mutex_);
        // A fault without effect is removed rather than stored, so hung requests on that path find
        // no entry and go on.
        if (fault.none())
            options_.faults.erase(path);
        else
            options_.faults[path] = fault;
        ++fault_changes_;
    }
    changed_.notify_all();
}

// Gives a copy, because a new request on the path replaces the stored one.
std::optional<SeenRequest> DevServer::last(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = seen_.find(path);
    if (it == seen_.end()) return std::nullopt;
    return it->second;
}

// Holds the request as its fault says; false means the server is stopping and no normal answer
// should be made. A hang takes precedence over a delay.
bool DevServer::wait_as_told(const std::string& path, const Fault& fault) {
    std::unique_lock lock(mutex_);
    const auto changes = fault_changes_;
    if (fault.hang) {
        // until someone changes this path's fault (a hung client is then let go) or the server stops
        changed_.wait(lock, [&] {
            if (stopping_) return true;
            if (fault_changes_ == changes) return false;
            const auto it = options_.faults.find(path);
            return it == options_.faults.end() || !it->second.hang;
        });
    } else if (fault.delay_seconds > 0) {
        // Just a stop cuts a delay short; changing the fault does not.
        changed_.wait_for(lock, duration<double>(fault.delay_seconds), [&] { return stopping_; });
    }
    return !stopping_;
}

void DevServer::serve(const httplib::Request& req, httplib::Response& res,
                      const std::function<Answer()>& normal) {
    Fault fault;
    {
        // The request is recorded before any waiting, so /control/last can show one that still
        // hangs. The fault is copied, so a request released from a hang keeps the status and body
        // kind it arrived with. The lock ends with this block, because wait_as_told takes it
        // again.
        std::lock_guard lock(mutex_);
        SeenRequest seen{req.method, req.path, {}, {}, req.body};
        // The query is cut from the raw target, so it stays in the form the client sent.
        const auto q = req.target.find('?');
        if (q != std::string::npos) seen.query = req.target.substr(q + 1);
        for (const auto& [name, value] : req.headers)
            if (!is_added_header(name)) seen.headers.emplace_back(name, value);
        seen_[req.path] = std::move(seen);
        if (const auto it = options_.faults.find(req.path); it != options_.faults.end()) fault = it->second;
    }
    if (!wait_as_told(req.path, fault)) {
        res.status = 503;
        return;
    }
    // A forced status wins over the body kinds, and `normal` is not called.
    if (fault.status) {
        res.status = fault.status;
        res.set_content("mosaic-server: status " + std::to_string(fault.status) + " as told\n", "text/plain");
        return;
    }
    Answer answer = normal();
    // not_json and huge replace the whole answer, with status 200 even where the normal one was
    // 404; cut keeps the status and type.
    switch (fault.body) {
        case Fault::Body::normal:
            break;
        case Fault::Body::not_json:
            answer = {200, "<html><body>This is not JSON</body></html>\n", "text/html"};
            break;
        case Fault::Body::cut:
            // A body of 101 bytes becomes 50. The length sent is that of the shortened body, so
            // the client gets a complete response with incomplete content.
            answer.body.resize(answer.body.size() / 2);
            break;
        case Fault::Body::huge:
            answer = {200, huge_json(fault.huge_bytes), "application/json"};
            break;
    }
    res.status = answer.status;
    res.set_content(answer.body, answer.type.c_str());
}

void DevServer::control(const httplib::Request& req, httplib::Response& res) {
    const std::string path = req.has_param("path") ? req.get_param_value("path") : "";
    if (req.method == "POST" && req.path == "/control/fault") {
        std::string error;
        const auto fault = Fault::parse(req.body, error);
        // A path must start with a slash, as the request paths it is compared with do. A bad path
        // is reported ahead of a bad fault.
        if (path.empty() || path[0] != '/' || !fault) {
            res.status = 400;
            res.set_content(path.empty() || path[0] != '/' ? "give ?path=/some/path\n" : error + "\n",
                            "text/plain");
            return;
        }
        set_fault(path, *fault);
        res.set_content(path + ": " + fault->describe() + "\n", "text/plain");
    } else if (req.method == "POST" && req.path == "/control/time") {
        // Parsed here only to check it, so a bad text leaves the current setting alone; an empty
        // body returns to the clock.
        if (!req.body.empty() && !time_json(req.body)) {
            res.status = 400;
            res.set_content("not a date and time like 2019-03-01T10:00-05:00\n", "text/plain");
            return;
        }
        std::lock_guard lock(mutex_);
        options_.fixed_time = req.body.empty() ? std::nullopt : std::optional<std::string>(req.body);
        res.set_content(req.body.empty() ? "the clock's time\n" : "fixed at " + req.body + "\n",
                        "text/plain");
    } else if (req.method == "POST" && req.path == "/control/reset") {
        {
            std::lock_guard lock(mutex_);
            // Clears faults and records but not the fixed time. Raising the counter makes hung
            // requests look again, find their fault gone and go on.
            options_.faults.clear();
            seen_.clear();
            ++fault_changes_;
        }
        changed_.notify_all();
        res.set_content("reset\n", "text/plain");
    } else if (req.method == "GET" && req.path == "/control/last") {
        const auto seen = last(path);
        if (!seen) {
            res.status = 404;
            res.set_content("no request to " + path + " yet\n", "text/plain");
            return;
        }
        nlohmann::ordered_json j;
        j["method"] = seen->method;
        j["path"] = seen->path;
        j["query"] = seen->query;
        j["headers"] = nlohmann::ordered_json::array();
        // Each header becomes a [name, value] pair, so a name sent twice appears twice, which an
        // object could not show.
        for (const auto& [name, value] : seen->headers) j["headers"].push_back({name, value});
        // a body that is not UTF-8 still comes back, with its bad bytes replaced
        j["body"] = seen->body;
        res.set_content(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
    } else {
        res.status = 404;
        res.set_content(
            "control paths: POST /control/fault?path=P, POST /control/time, POST /control/reset, "
            "GET /control/last?path=P\n",
            "text/plain");
    }
}

DevServer::Answer DevServer::share_file(const std::string& relative) const {
    const std::filesystem::path rel(relative);
    // Compares whole path parts, so "a..b.png" is allowed and "x/../y" is not. Absolute paths are
    // refused because joining one would discard the folder before it. An empty path has no parts
    // and ends as 404 in read_text, being a folder.
    for (const auto& part : rel)
        if (part == ".." || part == "." || rel.is_absolute()) return {404, "not found\n"};
    const auto path = options_.folder / "share" / rel;
    auto text = read_text(path);
    if (!text) return {404, "not found\n"};
    return {200, std::move(*text), content_type_of(path)};
}

}  // namespace mosaic_server
