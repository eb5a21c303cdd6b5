/*
 * Builds web requests from addresses and name/value pairs and turns the answers into text or a
 * file. GET and POST answers pass through utf8_text, while a file download goes to disk byte for
 * byte in chunks. The blocking and the routine POST both start from post_request and end in
 * store_post_answer, so they leave the same result behind. Failures surface differently:
 * GetRequest raises ErrorWebDownload, FileGetRequest throws, and POST returns whatever text came.
 * The helpers share static state, of which stopDownload may be set from another thread while a
 * download runs.
 */
#include "sdk/foundation/vox_network.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/device/device.h"
#include "platform/net/web_request.h"

namespace {

std::vector<std::pair<std::string, std::string>> pairs_of(const std::vector<VoxNetwork::UrlParam>& params) {
    std::vector<std::pair<std::string, std::string>> out;
    out.reserve(params.size());
    for (const auto& p : params) out.emplace_back(p.name, p.value);
    return out;
}

// Bytes in the sequence a lead byte starts; 0 for bytes that never lead.
std::size_t sequence_length(unsigned char lead) {
    // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they end at
    // 0 like the continuation bytes 80 to BF. ASCII gives 0 too; the caller deals with it first.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// Bytes read as UTF-8 text: no byte-order mark, and each broken sequence (its longest valid
// beginning) replaced by U+FFFD.
std::string utf8_text(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        const std::size_t length = sequence_length(lead);
        // j counts the bytes accepted so far, the lead included. On a break the byte at i + j is
        // not consumed and gets its own turn as a lead: E2 82 41 becomes one U+FFFD followed by
        // "A". A byte that cannot lead skips the loop with j at 1, so the scan still advances.
        std::size_t j = 1;
        bool valid = length != 0;
        for (; valid && j < length; ++j) {
            if (i + j >= bytes.size()) {
                valid = false;
                break;
            }
            const auto next = static_cast<unsigned char>(bytes[i + j]);
            unsigned char low = 0x80, high = 0xBF;
            if (j == 1) {  // no overlong forms, surrogates or code points past U+10FFFF
                // The second byte alone decides these cases. E0 80 80 fails at once because 80 is
                // below A0, and gives three U+FFFD, one for each byte.
                if (lead == 0xE0) low = 0xA0;
                if (lead == 0xED) high = 0x9F;
                if (lead == 0xF0) low = 0x90;
                if (lead == 0xF4) high = 0x8F;
            }
            if (next < low || next > high) {
                valid = false;
                break;
            }
        }
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            out += replacement;
            i += j;
        }
    }
    return out;
}

platform::WebRequest post_request(const std::string& url, const std::vector<VoxNetwork::UrlParam>& params) {
    platform::WebRequest r;
    r.method = "POST";
    r.url = url;
    r.body = platform::form_encode(pairs_of(params));
    r.headers = {{"Content-Type", VoxNetwork::FORM_CONTENT_TYPE}};
    r.timeout_ms = VoxNetwork::POST_TIMEOUT_MS;
    return r;
}

// The status is not looked at. Each answer overwrites the one before, so of two overlapping POSTs
// the one stored last remains.
std::string store_post_answer(const platform::WebResponse& response) {
    std::string text = utf8_text(response.text);
    if (VoxNetwork::printDebug) VoxNetwork::voxLogger.Log("Auth result : " + text);
    VoxNetwork::postRequestResult = text;
    return text;
}

// unique_ptr skips the deleter for null, so a failed fopen is never closed. The result of fclose
// is lost here; the path that needs it releases the file and closes it by hand.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::filesystem::filesystem_error file_error(const std::string& what, const std::string& path, int error) {
    return std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// A fresh name in the target's folder (so that moving it into place is a rename, not a copy):
// the target's name, then this process and a count, so that two downloads never share one.
std::string download_file_beside(const std::string& path) {
    // Atomic, since downloads may run on several threads. In process 4321 the second download to
    // "a.zip" gets "a.zip.4321-1.download".
    static std::atomic<unsigned> count{0};
    return path + "." + std::to_string(::getpid()) + "-" + std::to_string(count++) + ".download";
}

}  // namespace

void VoxNetwork::Reset() {
    Instance.reset();
    printDebug = false;
    stopDownload = false;
    postRequestResult.clear();
    ErrorWebDownload.Clear();
}

void VoxNetwork::start() {
    // A duplicate leaves before stopDownload is cleared below, so it cannot cancel a stop meant
    // for a running download.
    if (Instance && Instance.get() != this) {
        engine().destroy(game_object());
        return;
    }
    Instance = this;
    engine().dont_destroy_on_load(game_object());
    stopDownload = false;
}

bool VoxNetwork::IsConnected() {
    using platform::NetworkReachability;
    auto* engine = platform::Engine::current();
    const NetworkReachability reach =
        engine ? engine->device().reachability()
               : platform::reachability_from_interfaces(platform::list_network_interfaces());
    return reach == NetworkReachability::reachable_via_carrier_data_network ||
           reach == NetworkReachability::reachable_via_local_area_network;
}

std::string VoxNetwork::UrlParamText(const std::string& url, const std::vector<UrlParam>& urlParams) {
    if (urlParams.empty()) return {};
    // For the pair a=1, "page" yields "?a=1" and "page?x=0" yields "&a=1".
    return (url.find('?') == std::string::npos ? "?" : "&") + platform::form_encode(pairs_of(urlParams));
}

std::string VoxNetwork::GetRequest(const std::string& url, const std::string& urlParams) {
    const std::string address = url + urlParams;
    if (printDebug) platform::Log::instance().warning("Request to send : GET " + address);
    platform::WebRequest request;
    request.url = address;
    request.user_agent = USER_AGENT;
    request.headers = {{"Content-Type", FORM_CONTENT_TYPE}};
    request.timeout_ms = GET_TIMEOUT_MS;
    const auto response = platform::web_request(request);
    // An empty successful answer also returns "", so only the event tells a failure apart.
    if (!response.ok()) {
        ErrorWebDownload.Invoke();
        return {};
    }
    return utf8_text(response.text);
}

std::string VoxNetwork::FileGetRequest(const std::string& url, const std::string& urlParams,
                                       const std::string& filePathToDownload) {
    const std::string address = url + urlParams;
    if (printDebug) platform::Log::instance().warning("Request to get files : GET " + address);
    const std::string& path = filePathToDownload;
    // The answer goes to a file of its own beside the target, which replaces the target only once
    // the whole answer is in: a failed or stopped download leaves the old file as it was.
    const std::string part = download_file_beside(path);

    // The "x" mode refuses a name that already exists, so no other file is overwritten. errno is
    // saved before anything else can change it.
    File file(std::fopen(part.c_str(), "wbx"));
    if (!file) {
        const int error = errno;
        stopDownload = false;
        throw file_error("VoxNetwork: cannot create the download file", path, error);
    }
    std::string chunk;
    chunk.reserve(DOWNLOAD_CHUNK_BYTES);
    bool stopped = false;
    int write_error = 0;
    // Closes before removing. A failed removal is ignored because the caller already has a stop or
    // an error to report. Calling it after file.release() is fine: the reset then has nothing to
    // close.
    const auto abandon_file = [&] {
        file.reset();
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
    };
    // An empty chunk counts as written. EIO stands in when errno is 0, because a non-zero
    // write_error is what marks the failure later.
    const auto write_chunk = [&] {
        if (!chunk.empty() && std::fwrite(chunk.data(), 1, chunk.size(), file.get()) != chunk.size())
            write_error = errno ? errno : EIO;
        chunk.clear();
        return write_error == 0;
    };

    platform::WebRequest request;
    request.url = address;
    request.user_agent = USER_AGENT;
    request.timeout_ms = FILE_TIMEOUT_MS;
    request.buffer_bytes = static_cast<long>(DOWNLOAD_CHUNK_BYTES);
    // Pieces of any size are regrouped into full chunks. With 262000 bytes waiting, a piece of 400
    // gives 144 to fill and write the chunk, and the other 256 start the next one.
    const auto response = platform::web_request_to(request, [&](const char* data, std::size_t size) {
        while (!stopped) {
            // Tested before the size, so a stop is noticed at every piece, even an empty one, and
            // again after each full chunk.
            if (stopDownload) {
                abandon_file();
                stopped = true;
                break;
            }
            if (size == 0) break;
            const std::size_t take = std::min(size, DOWNLOAD_CHUNK_BYTES - chunk.size());
            chunk.append(data, take);
            data += take;
            size -= take;
            if (chunk.size() == DOWNLOAD_CHUNK_BYTES && !write_chunk()) return false;
        }
        return true;  // once stopped, the rest is read and dropped
    });
    // A stop that arrives after the last piece is dropped here and the download completes; it must
    // not reach the next download.
    stopDownload = false;
    if (stopped) return {};
    // Writes the last, partly filled chunk, which the loop above leaves behind. The disk error is
    // tested before the response, so a transfer ended by a failed write is reported as a file
    // error.
    if (response.ok()) write_chunk();
    if (write_error) {
        abandon_file();
        throw file_error("VoxNetwork: cannot write the download file", path, write_error);
    }
    if (!response.ok()) {
        abandon_file();
        throw WebException(response.error, response.status);
    }
    // Closing flushes buffered bytes, so a full disk may show only now. release() comes first, or
    // the deleter would close the file a second time.
    if (std::fclose(file.release()) != 0) {
        const int error = errno;
        abandon_file();
        throw file_error("VoxNetwork: cannot write the download file", path, error);
    }
    std::error_code moved;
    std::filesystem::rename(part, path, moved);  // one step: readers see the old file or the new one
    if (moved) {
        abandon_file();
        throw file_error("VoxNetwork: cannot put the download in place", path, moved.value());
    }
    return "Downloaded file : " + path;
}

std::string VoxNetwork::PostRequest(const std::string& url, const std::vector<UrlParam>& urlParams) {
    return store_post_answer(platform::web_request(post_request(url, urlParams)));
}

// Taken by value: the routine outlives the call, and references could dangle after the first wait.
platform::Routine VoxNetwork::PostRequestRoutine(std::string url, std::vector<UrlParam> urlParams) {
    auto request = platform::AsyncWebRequest::start(post_request(url, urlParams));
    co_await platform::wait_until_done(request);
    store_post_answer(request->response());
}
