/*
 * Runs web requests through libcurl and hands web addresses to the system browser. The blocking,
 * streaming and worker-thread forms all end in perform(), which sets up one curl handle and blocks
 * until the transfer is over. Meanwhile curl calls on_body and on_progress, which share a Transfer
 * with perform(); its flags later tell why a transfer was stopped. The worker-thread form shares a
 * State with its handle: the worker writes the response, then sets done, and the response may be
 * read only after done is seen.
 */
#include "platform/net/web_request.h"

#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <mutex>

#include "platform/base/log.h"

// Handed to posix_spawnp so the child gets this process's environment; POSIX leaves declaring it
// to the program.
extern char** environ;

namespace platform {
namespace {

// curl_global_init is not thread-safe itself; every request passes through here first.
void init_curl_once() {
    // Threads that arrive during the first call wait until the set-up has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Frees the handle and the header list on every way out of perform(). curl keeps only a pointer to
// the list, so it has to outlive the transfer.
struct CurlHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlHandle() {
        curl_slist_free_all(headers);
        if (curl) curl_easy_cleanup(curl);
    }
};

// Lives on perform()'s stack and owns nothing it points to. When sink is set, text is not used.
struct Transfer {
    std::string* text = nullptr;    // keeps the body, or
    const WebSink* sink = nullptr;  // hands it on
    const std::atomic<bool>* cancel = nullptr;
    const WebProgress* progress = nullptr;
    std::size_t max_bytes = 0;
    // Counts bytes as on_body gets them, after curl has undone any compression.
    std::size_t received = 0;
    // This flag and the next are needed because curl reports both stops as the same write error.
    bool stopped_by_sink = false;
    bool too_large = false;
};

// curl ends the transfer unless the callback returns the size it was given. The piece that crosses
// the limit is dropped whole: with a limit of 10 and two pieces of 6, the second brings the count
// to 12 and is not passed on. A body of exactly the limit is accepted.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    t.received += n;
    if (t.max_bytes && t.received > t.max_bytes) {
        t.too_large = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (t.sink) {
        if (!(*t.sink)(data, n)) {
            t.stopped_by_sink = true;
            return CURL_WRITEFUNC_ERROR;
        }
    } else {
        t.text->append(data, n);
    }
    return n;
}

int on_progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(user);
    if (t.progress && !(*t.progress)(static_cast<std::size_t>(received), static_cast<std::size_t>(total)))
        return 1;
    // Relaxed order is enough: the flag carries no other data with it. A result other than 0 makes
    // curl abort.
    return t.cancel && t.cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

WebResponse perform(const WebRequest& request, const WebSink* sink, const std::atomic<bool>* cancel,
                    const WebProgress* progress = nullptr) {
    init_curl_once();
    WebResponse response;
    // The comparison is exact, so "post" in lower case is refused below.
    const bool post = request.method == "POST";
    if (!post && request.method != "GET") {
        response.error =
            "Request to " + request.url + " refused: unsupported method \"" + request.method + "\"";
        return response;
    }
    CurlHandle h;
    if (!h.curl) {
        response.error = "Request to " + request.url + " failed: curl could not start";
        return response;
    }
    // Filled by position, so this must follow the order of the fields in Transfer.
    Transfer transfer{&response.text, sink, cancel, progress, request.max_bytes};
    char error_buffer[CURL_ERROR_SIZE] = {};
    CURL* c = h.curl;
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // a server must not be able to send us to a local file
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    // After a 301, 302 or 303 answer curl by default repeats a POST as a GET, without the body.
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: safe on worker threads
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request.timeout_ms > 0 ? request.timeout_ms : 0L);
    // A stall ends with the same curl code as the overall limit, so it sets timed_out as well.
    if (request.stall_seconds > 0) {
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1024L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, request.stall_seconds);
    }
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // whatever curl can decode
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // Progress calls are off by default in curl, so a plain web_request() never enters
    // on_progress.
    if (cancel || progress) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }
    if (request.max_bytes > 0)  // an announced length over the limit is refused before the body
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
    if (request.buffer_bytes > 0) curl_easy_setopt(c, CURLOPT_BUFFERSIZE, request.buffer_bytes);
    if (!request.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
    // "Name:" with nothing after it would instead tell curl to leave out its own header of that
    // name.
    for (const auto& [name, value] : request.headers) {
        // "Name;" is curl's way of sending a header with an empty value
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        // curl copies the line, so the local string may go.
        h.headers = curl_slist_append(h.headers, line.c_str());
    }
    if (h.headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, h.headers);
    if (post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // With the size given, the body may hold zero bytes; otherwise curl would stop at the
        // first one.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // curl does not copy this body, so the request must stay unchanged until the transfer
        // returns.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    }

    const CURLcode code = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    // curl counts an error status as a finished transfer, so a 404 arrives here with its page
    // already in text.
    if (code == CURLE_OK && response.status >= 400) {
        response.error =
            "Request to " + request.url + " failed with HTTP status " + std::to_string(response.status);
    } else if (code != CURLE_OK) {
        // The flags are checked before the general cases, since curl's own message would speak
        // only of a failed write.
        if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
            response.error = "Request to " + request.url + " failed: the answer is larger than " +
                             std::to_string(request.max_bytes) + " bytes";
        else if (transfer.stopped_by_sink)
            response.error = "Request to " + request.url + " was stopped by the receiver";
        else if (code == CURLE_ABORTED_BY_CALLBACK)
            response.error = "Request to " + request.url + " was cancelled";
        else
            response.error = "Request to " + request.url + " failed: " +
                             (error_buffer[0] ? std::string(error_buffer) : curl_easy_strerror(code));
        // Cleared even if the server had sent a 200 before the transfer broke off, so a status
        // beside an error means a complete answer.
        response.status = 0;
        response.timed_out = code == CURLE_OPERATION_TIMEDOUT;
        if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
            response.text.clear();  // a part is no answer
    }
    return response;
}

bool is_unreserved(unsigned char ch) {
    return std::isalnum(ch) || ch == '-' || ch == '.' || ch == '_' || ch == '~';
}

bool starts_with_no_case(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

}  // namespace

WebResponse web_request(const WebRequest& request) { return perform(request, nullptr, nullptr); }

WebResponse web_request_to(const WebRequest& request, const WebSink& sink) {
    return perform(request, &sink, nullptr);
}

WebResponse web_request_to(const WebRequest& request, const WebSink& sink, const WebProgress& progress) {
    return perform(request, &sink, nullptr, &progress);
}

// make_shared needs a public constructor; the private Token keeps other code from calling it, so
// handles come from here.
std::shared_ptr<AsyncWebRequest> AsyncWebRequest::start(WebRequest request) {
    auto r = std::make_shared<AsyncWebRequest>(Token{});
    r->state_ = std::make_shared<State>();
    // The worker holds only the state, so the handle's destructor never runs on the worker itself.
    r->worker_ = std::thread([state = r->state_, request = std::move(request)] {
        state->response = perform(request, nullptr, &state->cancelled);
        // Must come after the response is written: the release here pairs with the acquire in
        // is_done(), so a thread that sees done also sees the whole response.
        state->done.store(true, std::memory_order_release);
    });
    return r;
}

// Blocks until the worker ends, as destroying a joinable std::thread would terminate the program.
AsyncWebRequest::~AsyncWebRequest() {
    if (!state_) return;
    state_->cancelled.store(true);
    if (worker_.joinable()) worker_.join();
}

bool AsyncWebRequest::is_done() const { return state_->done.load(std::memory_order_acquire); }

// Refers into the state, so keep a handle for as long as the reference is used.
const WebResponse& AsyncWebRequest::response() const { return state_->response; }

// Only sets a flag. A transfer that finishes before curl next asks still gives its normal
// response.
void AsyncWebRequest::cancel() { state_->cancelled.store(true); }

WaitAwaiter wait_until_done(std::shared_ptr<AsyncWebRequest> request) {
    // The lambda owns a handle, so the request is not cancelled if the caller drops its own during
    // the wait.
    return wait_until_fn([r = std::move(request)] { return r->is_done(); });
}

// "a b&" becomes "a+b%26": the ampersand is 0x26, so its two halves pick the digits 2 and 6. The
// bytes are read as unsigned, as a negative char would index outside the digits.
std::string form_encode_component(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char ch : text) {
        if (is_unreserved(ch)) {
            out += static_cast<char>(ch);
        } else if (ch == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // After the first field out holds at least "=", so this works even with an empty name. The
        // fields a: "1 2" and b: "" give "a=1+2&b=".
        if (!out.empty()) out += '&';
        out += form_encode_component(name);
        out += '=';
        out += form_encode_component(value);
    }
    return out;
}

bool is_browser_url(const std::string& url) {
    const bool scheme_ok = starts_with_no_case(url, "http://") || starts_with_no_case(url, "https://");
    if (!scheme_ok) return false;
    // Bytes from 0x80 up pass, so an address with UTF-8 letters is accepted.
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch == 0x7f) return false;
    return true;
}

std::vector<std::string> browser_command(const std::string& url) { return {"xdg-open", url}; }

// True means that the program was started, not that it did its work. Each child gets a waiting
// thread, which lasts until that child ends.
bool spawn_detached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<std::string> copies = argv;  // posix_spawn wants mutable strings
    std::vector<char*> args;
    for (auto& a : copies) args.push_back(a.data());
    // The argument list has to end with a null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // reap the child when it ends, so it does not linger as a zombie
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

bool open_url(const std::string& url) { return open_url(url, spawn_detached); }

bool open_url(const std::string& url, const UrlLauncher& launcher) {
    // Checked before the launcher runs, so text that starts with a dash cannot reach xdg-open as
    // an option.
    if (!is_browser_url(url)) {
        Log::instance().warning("Not opening \"" + url +
                                "\": only http and https addresses open in the browser");
        return false;
    }
    if (!launcher(browser_command(url))) {
        Log::instance().warning("Could not start the browser for " + url);
        return false;
    }
    return true;
}

}  // namespace platform
