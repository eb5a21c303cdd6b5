#pragma once
// The SDK's network helpers: whether the device is online, and blocking HTTP GET, file download
// and form POST, plus a POST as a routine that waits without blocking the frame.
//
// One per process, kept across scene changes: the first VoxNetwork to start becomes `Instance`,
// later ones remove their object. The helpers themselves are static and need no instance; the
// routine form needs a component to run on (`VoxNetwork::Instance->start_routine(...)`).
//
// Parameters of GET and file requests are the caller's text ("?name=value&..."), appended to the
// address exactly as given: it is never encoded here, so a caller's %XX stays %XX. UrlParamText
// makes such a text from name/value pairs for callers that hold pairs. POST sends its pairs as a
// form body (application/x-www-form-urlencoded).
//
// Answers are read as UTF-8: a leading byte-order mark is dropped and invalid bytes become U+FFFD.
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"
#include "sdk/foundation/callback_list.h"
#include "sdk/foundation/vox_logger.h"

class VoxNetwork : public platform::ComponentOf<VoxNetwork> {
public:
    struct UrlParam {
        std::string name;
        std::string value;
    };

    // An error of FileGetRequest's transfer (the download's other errors are file errors:
    // std::filesystem::filesystem_error).
    struct WebException : std::runtime_error {
        WebException(const std::string& what, long status) : std::runtime_error(what), status(status) {}
        long status;  // HTTP status; 0 when the transfer itself failed
    };

    static constexpr const char* USER_AGENT = "User-Agent=Mozilla/5.0 Firefox/1.0.7";
    static constexpr const char* FORM_CONTENT_TYPE = "application/x-www-form-urlencoded";
    static constexpr long GET_TIMEOUT_MS = 10000;
    static constexpr long FILE_TIMEOUT_MS = 300000;
    // POST has no limit of its own; blocking the frame for ever is worse than giving up.
    static constexpr long POST_TIMEOUT_MS = 10000;
    static constexpr std::size_t DOWNLOAD_CHUNK_BYTES = 262144;

    // --- process-wide state
    static inline platform::Ref<VoxNetwork> Instance;  // the live one; null before the first starts
    static inline bool printDebug = false;             // trace lines for each request
    // Set (from any thread) to abandon the running file download; cleared when the download
    // returns and when the instance starts.
    static inline std::atomic<bool> stopDownload{false};
    static inline std::string postRequestResult;    // text of the last POST answer, empty at first
    static inline CallbackList<> ErrorWebDownload;  // raised by GetRequest on a web error
    static inline VoxLogger voxLogger{"VoxNetwork: "};

    // Back to the state of a fresh process. Tests only.
    static void Reset();

    // True when the device reaches the network through the carrier's data network or a local
    // area network (the current engine's device; without an engine, the machine's interfaces).
    static bool IsConnected();

    // GET of url + urlParams with a 10 s limit. The answer text, or "" after raising
    // ErrorWebDownload when the request failed (transport error or HTTP status 400 and above).
    static std::string GetRequest(const std::string& url, const std::string& urlParams);
    // Downloads url + urlParams into `filePathToDownload` (its folder must exist), in pieces of
    // DOWNLOAD_CHUNK_BYTES, with a 300 s limit. The answer is written to a new file beside the
    // target, which replaces the target (or becomes it) only when the whole answer is in.
    // "Downloaded file : " + path; "" when stopDownload was set meanwhile (the rest of the answer is
    // then read and dropped). Throws WebException for a failed transfer and filesystem_error for a
    // file that cannot be written. On a stop or a failure the partial download is closed and
    // removed, and the target stays as it was.
    static std::string FileGetRequest(const std::string& url, const std::string& urlParams,
                                      const std::string& filePathToDownload);
    // Form POST, blocking; stores the answer text (also an error page's; "" without an answer) in
    // postRequestResult and returns it.
    static std::string PostRequest(const std::string& url, const std::vector<UrlParam>& urlParams);
    // The same on a worker thread: the routine waits a frame at a time and stores the answer in
    // postRequestResult. Stopping the routine cancels the request (the frame that stops it waits
    // for the worker to notice, within about a second).
    static platform::Routine PostRequestRoutine(std::string url, std::vector<UrlParam> urlParams);
    static void StopDownload() { stopDownload = true; }

    // A parameter text for `url` made of pairs: "?name=value&name=value...", names and values
    // form-encoded (spaces as "+", other reserved bytes as %XX); "&" first when the address already
    // has a query; empty for no pairs.
    static std::string UrlParamText(const std::string& url, const std::vector<UrlParam>& urlParams);

    void start() override;
};
