/*
 * Decides which interstitial comes next and asks for its window. The first scheduler object counts
 * a new session in awake; its start then joins the event hub, takes the records from the source
 * component beside it and runs the waiting callbacks. A mark's request has to pass the cool-down,
 * then goes to the start record the first time and to the cycle afterwards. The session number
 * picks both the cycle and the start record, so it has to be raised before either is looked up.
 */
#include "sdk/adsched/interstitial_manager.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "sdk/adsched/acs_info_manager.h"
#include "sdk/adsched/interstitial_event_manager.h"

void InterstitialManager::awake() {
    // A second scheduler, for example from a scene loaded again, removes itself before it can
    // raise the session count or replace Instance.
    if (isInitedObject) {
        engine().destroy(game_object());
        return;
    }
    isInitedObject = true;
    Instance = this;
    Session(Session() + 1);
    engine().dont_destroy_on_load(game_object());
}

void InterstitialManager::start() {
    if (isInited || Instance.get() != this) return;
    InterstitialEventManager::onShowInterstitial.Add(this, &InterstitialManager::ShowInterstitial);
    InterstitialEventManager::onTestShowInterstitial.Add(this, &InterstitialManager::TestShowInterstitial);
    InterstitialEventManager::onResetCycle.Add(this, &InterstitialManager::ResetCycle);
    subscribed_ = true;
    if (auto* source = game_object().get_component<AbstractInterstitialCyclesManager>()) {
        interstitialCyclesData = source->GetInterstitialCycles();
        startInterstitialData = source->GetStartInterstitialDatas();
    } else {
        interstitialCyclesData.clear();
        startInterstitialData.clear();
    }
    // The subscriptions and the records have to be in place by now, since a waiting mark may
    // request an interstitial as soon as its callback runs.
    const CallbackList<> queued = std::exchange(onInit, EmptyInitList());
    queued.Invoke();
    isInited = true;
}

void InterstitialManager::on_destroy() {
    // A duplicate turned away in awake never subscribed and has nothing to remove.
    if (!subscribed_) return;
    InterstitialEventManager::onShowInterstitial.Remove(this, &InterstitialManager::ShowInterstitial);
    InterstitialEventManager::onTestShowInterstitial.Remove(this, &InterstitialManager::TestShowInterstitial);
    InterstitialEventManager::onResetCycle.Remove(this, &InterstitialManager::ResetCycle);
    subscribed_ = false;
}

void InterstitialManager::OnInitHandler(std::function<void()> initAction) {
    if (!initAction) return;
    if (isInited)
        initAction();
    else
        onInit.Add(std::move(initAction));
}

std::int32_t InterstitialManager::Session() {
    auto* engine = platform::Engine::current();
    return engine ? engine->prefs().get_int(sessionKey, 0) : 0;
}

void InterstitialManager::Session(std::int32_t value) {
    if (auto* engine = platform::Engine::current()) engine->prefs().set_int(sessionKey, value);
}

namespace {
// Maps the session to a position: with 3 entries, sessions 1, 2, 3 and 4 give 0, 1, 2 and 0. The
// remainder keeps the dividend's sign, so session 0 gives -1 first, and adding 3 before the second
// remainder makes it 2.
std::int32_t version_of(std::size_t count) {
    if (count == 0) return 0;
    const std::int32_t n = static_cast<std::int32_t>(count);
    // a store that was written over by hand can hold a session below 1: still a position in range
    return (((InterstitialManager::Session() - 1) % n) + n) % n;
}
}  // namespace

std::int32_t InterstitialManager::InterstitialCycleConfigVersion() const {
    return version_of(interstitialCyclesData.size());
}

std::int32_t InterstitialManager::StartInterstitialConfigVersion() const {
    return version_of(startInterstitialData.size());
}

std::vector<InterstitialDataPtr> InterstitialManager::InterstitialCycle() const {
    if (interstitialCyclesData.empty()) return {};
    return interstitialCyclesData[static_cast<std::size_t>(InterstitialCycleConfigVersion())]
        .interstitialData;
}

InterstitialDataPtr InterstitialManager::StartInterstitial() const {
    if (startInterstitialData.empty()) return nullptr;
    return startInterstitialData[static_cast<std::size_t>(StartInterstitialConfigVersion())].interstitialData;
}

void InterstitialManager::ShowInterstitial() {
    // A request made during the cool-down is dropped, not kept for later.
    if (InterstitialTimerManager::TimeIsOver()) TestShowInterstitial();
}

void InterstitialManager::TestShowInterstitial() {
    // The flag is spent even when StartStep opens nothing, so the next request goes to the cycle.
    if (firstShowInterstitial) {
        firstShowInterstitial = false;
        StartStep();
    } else {
        CycleStep();
    }
}

void InterstitialManager::StartStep() {
    const auto start = StartInterstitial();
    if (!start) {
        // With no start record the first request opens nothing and only holds back the marks' next
        // requests for 60 seconds.
        InterstitialTimerManager::AddTime(NO_START_COOL_DOWN);
        return;
    }
    if (!start->interstitialWindow) return;
    ShowStep(start);
}

void InterstitialManager::CycleStep() {
    const auto cycle = InterstitialCycle();
    if (cycle.empty()) return;
    // The position may stand one past the end after the last window, or beyond a shorter cycle:
    // with 3 windows, 3 becomes 0.
    if (currentInterstitialDatas >= static_cast<std::int32_t>(cycle.size()) || currentInterstitialDatas < 0)
        currentInterstitialDatas = 0;
    const auto& entry = cycle[static_cast<std::size_t>(currentInterstitialDatas)];
    if (!entry || !entry->interstitialWindow) {
        platform::Log::instance().error("Нет окна на элементе цикла");
        return;
    }
    ShowStep(entry);
    currentInterstitialDatas = currentInterstitialDatas + 1;
}

void InterstitialManager::ShowStep(const InterstitialDataPtr& data) {
    if (!data || !data->interstitialWindow) return;
    // Set before the event goes out, so that whatever reacts to the opening window already reads
    // the new record.
    currentInterstitialData = data;
    InterstitialEventManager::ActivateInterstitialWindow(data->interstitialWindow.get(), true);
}
