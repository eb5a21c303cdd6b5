/*
 * Asks a web service for the current time once and keeps the device's clock as the fallback.
 * awake() settles which manager is the live one, start() launches the request routine, and a
 * non-empty body goes to TakeAnswer(), which replaces the time and tells the listeners. The url
 * has to be set before start(), since the request is built from it.
 */
#include "boot/date_time_utc_request_manager.h"

#include <memory>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/net/web_request.h"

DateTimeUTCRequestManager::DateTimeUTCRequestManager() : currentDateTime(DeviceUtcNow()) {}

DateTime DateTimeUTCRequestManager::CurrentDateTime() {
    // This is a snapshot, set at construction and again by TakeAnswer(); it does not advance in
    // between.
    if (auto* manager = instance.get()) return manager->currentDateTime;
    platform::Log::instance().error("ОБъект DateTimeUTCRequestManager не создан");
    throw NoManagerError("DateTimeUTCRequestManager.CurrentDateTime: no manager was created");
}

std::string DateTimeUTCRequestManager::ServiceUrl(std::string host) {
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + PATH;
}

std::string DateTimeUTCRequestManager::RequestAddress(
    const std::string& address, const std::vector<std::pair<std::string, std::string>>& query) {
    std::string out = address + "";  // an empty path part
    for (std::size_t i = 0; i < query.size(); ++i)
        out += (i == 0 ? "?" : "&") + query[i].first + "=" + query[i].second;
    return out;
}

void DateTimeUTCRequestManager::awake() {
    if (instance && instance.get() != this) {
        // start() checks this flag, so a duplicate sends no request even if it still starts before
        // its object is gone.
        removed_ = true;
        engine().destroy(game_object());
        return;
    }
    instance = platform::Ref<DateTimeUTCRequestManager>(*this);
    engine().dont_destroy_on_load(game_object());
}

void DateTimeUTCRequestManager::start() {
    if (!removed_) start_routine(Request());
}

platform::Routine DateTimeUTCRequestManager::Request() {
    platform::WebRequest request;
    request.url = RequestAddress(url);
    request.timeout_ms = timeoutMs;
    request.max_bytes = MAX_ANSWER_BYTES;
    auto transfer = platform::AsyncWebRequest::start(request);
    co_await platform::wait_until_done(transfer);
    const platform::WebResponse& response = transfer->response();
    auto& log = platform::Log::instance();
    std::string answer;
    // Tested before ok(), so an HTTP error logs the server's body, while other failures log the
    // address and the error text.
    if (response.status >= 400) {
        log.error("[Webrequest] error " + response.text);
    } else if (!response.ok()) {
        log.error("[Webrequest] error on url=" + request.url + "; error=" + response.error);
    } else {
        log.info("[Webrequest] successful=" + response.text);
        // Copied because the response belongs to the transfer, which is released before the answer
        // is decoded.
        answer = response.text;
    }
    transfer.reset();  // released
    if (!answer.empty()) TakeAnswer(answer);
}

void DateTimeUTCRequestManager::TakeAnswer(const std::string& text) {
    auto decoded = ServerTime::FromJson(text);
    // Both steps must succeed before any member changes, so a bad body leaves the earlier time and
    // flags as they were.
    const auto when = decoded ? ParseDateTimeToUtc(decoded->currentDateTime) : std::nullopt;
    if (!when) {
        // a page that is not the service's answer would set a wrong clock: no answer
        platform::Log::instance().error("[Webrequest] the answer holds no date and time: " + text);
        return;
    }
    serverTime = std::move(*decoded);
    currentDateTime = *when;
    IsLoadedConfig = true;
    ConfigLoadTimeSinceStartup = static_cast<float>(engine().realtime_now());
    // Raised last, so a listener that reads the manager or the static flags already sees the new
    // answer.
    onSendDate.Invoke(currentDateTime);
}

void DateTimeUTCRequestManager::ResetForTests() {
    instance = nullptr;
    ConfigLoadTimeSinceStartup = 0;
    IsLoadedConfig = false;
    onSendDate.Clear();
}
