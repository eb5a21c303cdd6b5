#pragma once
// Web requests on libcurl: blocking GET and POST with headers and a time limit, a streaming form
// for downloads, a worker-thread form that the main thread polls, form encoding, and opening an
// address in the system browser.
//
// Addresses may be http, https or file:// (no other scheme is let through, and redirects may only
// lead to http or https). Server certificates are verified as usual. Redirects are followed.
// Any thread may call these; each call uses its own curl handle.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/routine.h"

namespace platform {

struct WebRequest {
    std::string method = "GET";  // "GET" or "POST"; anything else is refused with an error
    std::string url;             // http, https or file:// addresses
    std::vector<std::pair<std::string, std::string>> headers;  // sent in order, duplicates included
    std::string body;                                          // POST body as given
    long timeout_ms = 10000;                                   // whole transfer, milliseconds; 0: no limit
    std::string user_agent;                                    // empty: curl's default (no User-Agent header)
    // curl's receive buffer, bytes: how much it reads from the socket or file at a time; 0: its
    // default (16 KiB). The body still reaches a sink in pieces of at most 16 KiB.
    long buffer_bytes = 0;
    // Largest body kept or handed on, bytes; 0: no limit. A longer answer ends the transfer with
    // an error that says so (refused at once when the server announces its length).
    std::size_t max_bytes = 0;
    // A transfer that moves fewer than 1 KiB a second for this many seconds in a row (a server that
    // never answers, or answers a byte at a time) ends with a time-out error; 0: never. For
    // transfers with no overall limit.
    long stall_seconds = 0;
};

struct WebResponse {
    long status = 0;         // HTTP status; 0 for file:// and on transport errors
    std::string error;       // empty on success; otherwise a clear reason naming the address
    std::string text;        // the response body (also on an error status)
    bool timed_out = false;  // the error is the time limit running out
    bool ok() const { return error.empty(); }
};

// Blocking: the calling thread sleeps in curl's wait on the socket (no polling loop), up to
// `timeout_ms`. An HTTP status of 400 or more is an error as well; its body is still in `text`.
WebResponse web_request(const WebRequest& request);

// Receives the body piece by piece; returning false stops the transfer.
using WebSink = std::function<bool(const char* data, std::size_t size)>;
// Blocking; streams the body to `sink` instead of keeping it (`text` stays empty). A transfer the
// sink stopped ends with an error that says so.
WebResponse web_request_to(const WebRequest& request, const WebSink& sink);
// Told how far the body has come: bytes received and the total the server announced (0 when it
// announced none). Returning false cancels the transfer (an error that says so), also while the
// server sends nothing.
using WebProgress = std::function<bool(std::size_t received, std::size_t total)>;
WebResponse web_request_to(const WebRequest& request, const WebSink& sink, const WebProgress& progress);

// A request on a worker thread, polled from the main thread (e.g. once a frame in a routine):
//   auto r = AsyncWebRequest::start(request);
//   co_await wait_until_done(r);
//   use(r->response());
// Dropping the last handle of a running request cancels it and waits for the worker to notice
// (curl checks about once a second at most; usually far sooner).
class AsyncWebRequest {
    struct Token {};

public:
    static std::shared_ptr<AsyncWebRequest> start(WebRequest request);

    explicit AsyncWebRequest(Token) {}
    AsyncWebRequest(const AsyncWebRequest&) = delete;
    AsyncWebRequest& operator=(const AsyncWebRequest&) = delete;
    ~AsyncWebRequest();

    bool is_done() const;
    const WebResponse& response() const;  // valid once done
    // Ends the transfer early; the response then carries a "cancelled" error.
    void cancel();

private:
    struct State {
        std::atomic<bool> done{false};
        std::atomic<bool> cancelled{false};
        WebResponse response;
    };
    std::shared_ptr<State> state_;
    std::thread worker_;
};

// A routine's wait until `request` is done, checked once a frame. Prefer it to writing
// `co_await wait_until([r] { ... })`: g++ 12 destroys a capturing lambda made inside a co_await
// operand twice, which here drops the request (and cancels it) while it is still in use.
WaitAwaiter wait_until_done(std::shared_ptr<AsyncWebRequest> request);

// application/x-www-form-urlencoded: name=value pairs joined with "&", each side percent-encoded
// with spaces as "+" (letters, digits and "-._~" stay as they are).
std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields);
// One component of a form: percent-encoding as above.
std::string form_encode_component(const std::string& text);

// Opening addresses in the system browser. Only http and https addresses are opened; the address
// goes to the launcher as one argument, never through a shell.
using UrlLauncher = std::function<bool(const std::vector<std::string>& argv)>;
// True for "http://..." and "https://..." (scheme in any case) without control characters or
// spaces.
bool is_browser_url(const std::string& url);
// The command that opens `url`: {"xdg-open", url}.
std::vector<std::string> browser_command(const std::string& url);
// Starts a program by its argument list (searched on PATH, no shell) without waiting for it;
// false when it could not be started.
bool spawn_detached(const std::vector<std::string>& argv);
// False (with a warning in the engine log) for refused addresses or a launcher that failed.
bool open_url(const std::string& url);  // launcher: spawn_detached
bool open_url(const std::string& url, const UrlLauncher& launcher);

}  // namespace platform
