/*
 * Answers whether there is a connection through a stored pair of callbacks, one of which runs per
 * answer. InternetRequest() stores the pair and answers at once from the device's state, while
 * CheckInternetConnection() answers later by fetching a page and uses whatever pair is stored by
 * then. Both end in RunAndClear(), so a stored callback runs at most once.
 */
#include "boot/internet_checker.h"

#include <memory>
#include <utility>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/net/web_request.h"

namespace {

platform::Engine& current_engine() {
    auto* engine = platform::Engine::current();
    if (!engine) throw std::logic_error("InternetChecker: no engine");
    return *engine;
}

std::string page_address(std::string host) {
    // No host gives no address, rather than a bare path.
    if (host.empty()) return "";
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + InternetChecker::PATH;
}

}  // namespace

InternetChecker& InternetChecker::Instance() {
    if (auto* live = live_.get()) return *live;
    auto& engine = current_engine();
    // live_ is set in awake(), so a checker in an open scene that has not woken yet can be found
    // here instead of being doubled.
    if (auto* found = engine.find_component<InternetChecker>()) return *found;
    auto& object = engine.create_object("InternetChecker");
    return object.add_component<InternetChecker>();
}

bool InternetChecker::IsInternetEnabled() {
    using platform::NetworkReachability;
    const auto reach = current_engine().device().reachability();
    return reach == NetworkReachability::reachable_via_carrier_data_network ||
           reach == NetworkReachability::reachable_via_local_area_network;
}

void InternetChecker::Check(Action Success, Action Fail) {
    Instance().InternetRequest(std::move(Success), std::move(Fail));
}

void InternetChecker::RunAndClear(Action& action) {
    Action run = std::exchange(action, [] {});  // cleared first: the callback may store new ones
    // A caller may pass an empty function, and calling one would throw.
    if (run) run();
}

void InternetChecker::InternetRequest(Action Success, Action Fail) {
    OnSuccess = std::move(Success);
    OnFail = std::move(Fail);
    if (IsInternetEnabled())
        RunAndClear(OnSuccess);
    else
        RunAndClear(OnFail);
}

void InternetChecker::InternetAvailable() { RunAndClear(OnSuccess); }

void InternetChecker::InternetIsNotAvailable() { RunAndClear(OnFail); }

void InternetChecker::CheckInternetConnection() {
    // Without this, two checks could finish, and the older one could use up a callback meant for
    // the newer.
    if (check_.running()) stop_routine(check_);
    check_ = start_routine(NetworkCheck());
}

platform::Routine InternetChecker::NetworkCheck() {
    platform::WebRequest request;
    request.url = url;
    request.timeout_ms = static_cast<long>(maxLoadTime) * 1000;
    auto transfer = platform::AsyncWebRequest::start(request);
    co_await platform::wait_until_done(transfer);
    const platform::WebResponse& response = transfer->response();
    // Worked out before the release below, because response refers into the transfer.
    const bool failed =
        !response.ok() || response.status == 400 || response.status == 502 || response.text.empty();
    transfer.reset();  // released
    if (failed)
        InternetIsNotAvailable();
    else
        InternetAvailable();
}

void InternetChecker::awake() {
    if (live_ && live_.get() != this) {
        engine().destroy(game_object());
        return;
    }
    live_ = platform::Ref<InternetChecker>(*this);
    // An address set before waking is kept; otherwise it is built from serverAddress now, and
    // later changes to that do not reach this checker.
    if (url.empty()) url = page_address(serverAddress);
    engine().dont_destroy_on_load(game_object());
}

void InternetChecker::ResetForTests() {
    live_ = nullptr;
    serverAddress.clear();
}
