/*
 * Runs the plug-in's engine component: start-up, per-frame watching, native messages and the timed
 * status sequence. awake waits for the configuration, then LoadPlugin makes one component the
 * Instance, applies the settings, connects the native listeners and raises EndInit. From then on
 * update compares scene, time scale and orientation with the last seen values and raises callback
 * lists, which AutoInterstitialSwitch ties to the native bridge. Native answers arrive as named
 * messages with text, and the handlers decode them and call the raisers of Ad, Policy, Sharing and
 * Internet. The status sequence alternates between NextStatus and StatusTimer until the texts run
 * out or an ad loads.
 */
#include "sdk/events/vox_events.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <exception>
#include <limits>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/json/json_node.h"
#include "sdk/events/ad.h"
#include "sdk/events/internet.h"
#include "sdk/events/native_bridge.h"
#include "sdk/events/pause_controller.h"
#include "sdk/events/policy.h"
#include "sdk/events/sharing.h"
#include "sdk/foundation/vox_config.h"
#include "sdk/foundation/vox_json.h"
#include "sdk/foundation/vox_network.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace VoxEvents {

namespace {

// One generator for the whole process, seeded from the system at first use. NextStatus draws from
// it and SeedRandom reseeds the same object, which makes the intervals repeatable.
std::mt19937& random_engine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

// The native functions the engine happenings reach while AutoInterstitial is on, list by list.
struct NativeHook {
    CallbackList<>* list;
    void (*function)();
};
// Each pair is used both to add and to remove, so a hook listed here is taken back by the same
// function pointer that was added. A new native hook needs only a new row.
const NativeHook kNativeHooks[] = {
    {&VoxEvents::NewSceneEvent, &NativeBridge::NewSceneEvent},
    {&VoxEvents::PauseEvent, &NativeBridge::PauseSceneEvent},
    {&VoxEvents::ResumeEvent, &NativeBridge::ResumeSceneEvent},
    {&VoxEvents::ApplicationInactiveEvent, &NativeBridge::ApplicationInactiveEvent},
    {&VoxEvents::OrientationChangeEvent, &NativeBridge::OrientationChangeEvent},
};

// The text of a member, or nothing when it is absent or holds another kind.
const std::string* text_member(const VoxJSON::Value& root, const char* key) {
    const VoxJSON::Value* v = root.find(key);
    return v ? v->as_string() : nullptr;
}

// data.reward as a 32-bit integer: numbers round to the nearest (halves to even), texts must hold
// an integer, booleans count 1 and 0. Throws with the reason otherwise.
std::int32_t reward_of(const std::optional<VoxJSON::Value>& root) {
    const VoxJSON::Value* data = root ? root->find("data") : nullptr;
    if (!data) throw std::runtime_error("The message has no \"data\".");
    if (!data->is_object()) throw std::runtime_error("\"data\" is not an object.");
    const VoxJSON::Value* reward = data->find("reward");
    if (!reward) throw std::runtime_error("\"data\" has no \"reward\".");
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    if (const double* n = reward->as_number()) {
        const double r = std::nearbyint(*n);
        // Tested after rounding and before the cast, because converting a double outside the
        // target range is undefined. Written as a negated range so that NaN, for which both
        // comparisons are false, is rejected too. 2147483647.4 rounds to the maximum and passes,
        // 2147483648 does not.
        if (!(r >= lo && r <= hi))
            throw std::runtime_error("Value was either too large or too small for an Int32.");
        return static_cast<std::int32_t>(r);
    }
    if (const bool* b = reward->as_bool()) return *b ? 1 : 0;
    if (const std::string* s = reward->as_string()) {
        std::size_t begin = 0, end = s->size();
        while (begin < end && std::isspace(static_cast<unsigned char>((*s)[begin]))) ++begin;
        while (end > begin && std::isspace(static_cast<unsigned char>((*s)[end - 1]))) --end;
        const std::string digits = s->substr(begin, end - begin);
        std::size_t used = 0;
        long long value = 0;
        try {
            // used receives the number of characters read, which exposes trailing text: "25" reads
            // 2 of 2 and passes, "12.5" reads 2 of 4 and fails below.
            value = std::stoll(digits, &used);
        } catch (const std::exception&) {
            // stoll throws both for text without digits and for a number beyond long long. Either
            // way used becomes 0, so the format error is reported.
            used = 0;
        }
        if (digits.empty() || used != digits.size())
            throw std::runtime_error("Input string was not in a correct format.");
        // Catches what fits long long but not 32 bits, such as "3000000000".
        if (value < lo || value > hi)
            throw std::runtime_error("Value was either too large or too small for an Int32.");
        return static_cast<std::int32_t>(value);
    }
    throw std::runtime_error("\"reward\" is not a number.");
}

std::string lower(std::string text) {
    // tolower is undefined for negative values other than EOF, so bytes above 127 go through
    // unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// --- the auto-interstitial scene list -------------------------------------------------------------

std::vector<AutoInterstitialScene> AutoInterstitialScene::UpdateList(
    const std::optional<std::vector<AutoInterstitialScene>>& list, bool skip) {
    // A list that is present wins even when it is empty. Otherwise one entry is made per project
    // scene name, and without such names the result is an empty list. That differs from no list at
    // all: NewLevelCheck lets every scene pass when the optional is unset and none when the list
    // is empty.
    if (list) return *list;
    std::vector<AutoInterstitialScene> made;
    if (const auto& names = VoxProjectInfoInside::autoInterstitialScenes)
        for (const auto& name : *names) made.push_back({name, skip});
    return made;
}

// --- creation --------------------------------------------------------------------------------------

VoxEvents::VoxEvents() { RegisterMessages(); }

// A copy carries the settings; the run-time state starts afresh.
VoxEvents::VoxEvents(const VoxEvents& other)
    : platform::ComponentOf<VoxEvents>(other),
      autoInterstitialScenes(other.autoInterstitialScenes),
      DebugMode(other.DebugMode),
      DebugMenu(other.DebugMenu),
      HandleController(other.HandleController),
      AutoInterstitial(other.AutoInterstitial),
      CrossAd(other.CrossAd),
      AdAtStart(other.AdAtStart),
      StartScreenOpacity(other.StartScreenOpacity),
      InterstitialDelay(other.InterstitialDelay),
      AutoPause(other.AutoPause) {}

VoxEvents::~VoxEvents() = default;

void VoxEvents::RegisterMessages() {
    // The texts are the names by which messages are delivered, so they have to stay equal to what
    // the sender uses, even if a C++ method is renamed.
    register_method("onAdEvent", &VoxEvents::onAdEvent);
    register_method("onPolicyHandler", &VoxEvents::onPolicyHandler);
    register_method("onShareHandler", &VoxEvents::onShareHandler);
    register_method("onInternetConnection", &VoxEvents::onInternetConnection);
    register_method("onCrossClicked", &VoxEvents::onCrossClicked);
    register_method("AdDisabledMessageHandler", &VoxEvents::AdDisabledMessageHandler);
    register_method("AdEnabledMessageHandler", &VoxEvents::AdEnabledMessageHandler);
    register_method("onInterstitialLoaded", &VoxEvents::onInterstitialLoaded);
    register_method("onInterstitialFailed", &VoxEvents::onInterstitialFailed);
    register_method("CheckStatusPolicy", &VoxEvents::CheckStatusPolicy);
}

void VoxEvents::awake() {
    // Kept so that on_destroy removes the handlers from the engine they were added to. While it is
    // null, awake has not run and there is nothing to remove.
    listened_engine_ = &engine();
    // A scene loaded while an interstitial is up may have set the time scale again.
    scene_loaded_level_ =
        engine().on_scene_loaded([self = platform::Ref<VoxEvents>(*this)](platform::Scene& scene) {
            // AutoPause is tested at each load rather than at registration, so a later change of
            // the setting takes effect.
            if (auto* events = self.get(); events && events->AutoPause) events->OnLevelLoaded(scene);
        });
    VoxParseJsonConfig::WaitForConfig([self = platform::Ref<VoxEvents>(*this)] {
        if (auto* events = self.get()) events->LoadPlugin();
    });
}

void VoxEvents::on_destroy() {
    if (!listened_engine_) return;
    if (scene_loaded_level_) listened_engine_->remove_scene_loaded(scene_loaded_level_);
    if (scene_loaded_auto_pause_) listened_engine_->remove_scene_loaded(scene_loaded_auto_pause_);
    // 0 stands for no registration, so a second call finds nothing left to remove.
    scene_loaded_level_ = scene_loaded_auto_pause_ = 0;
}

// --- plug-in start ---------------------------------------------------------------------------------

void VoxEvents::LoadPlugin() {
    // Runs once the configuration is there. The order matters: the instance and its object name
    // come first because the native calls below pass that name, and the override copy comes before
    // the settings are read.
    if (removed_) return;
    if (Instance) {
        if (Instance.get() != this) {
            // The first component to get here stays and later ones destroy their object. The flag
            // keeps update and on_gui of the duplicate idle until it is gone.
            removed_ = true;
            engine().destroy(game_object());
        }
        return;
    }
    Instance = platform::Ref<VoxEvents>(*this);
    engine().dont_destroy_on_load(game_object());
    game_object().set_name(OBJECT_NAME);
    currentObjectName = OBJECT_NAME;

    // With atStart true the native debug mode is left alone, since SetDebugMode below passes on
    // the final value.
    if (customCodeEnable) OverrideCopy(true);

    if (AutoInterstitial) {
        // taken back first, so an override copy that already switched them on leaves one of each
        AutoInterstitialSwitch();
        autoInterstitialScenes = AutoInterstitialScene::UpdateList(autoInterstitialScenes, false);
    }

    if (AutoPause) {
        scene_loaded_auto_pause_ =
            engine().on_scene_loaded([self = platform::Ref<VoxEvents>(*this)](platform::Scene& scene) {
                if (auto* events = self.get()) events->OnLevelLoaded(scene);
            });
        PauseController::Init();
    }

    // These two callbacks belong to the start-of-day interstitial and stay registered until the
    // status sequence ends in NextStatus.
    InterstitialLoadedEvent.Add(&VoxEvents::interstitialLoadedEvent);
    InterstitialFailedEvent.Add(&VoxEvents::interstitialFailedEvent);

    NativeBridge::SetDebugMode(DebugMode);

    if (Ad::enableCrossRequired) {
        // Cleared before the call, so the request is carried out once.
        Ad::enableCrossRequired = false;
        NativeBridge::EnableCross(currentObjectName);
    }

    for (const auto& kind : AD_LISTENER_KINDS) NativeBridge::AddAdListener(currentObjectName, kind);

    // Set before EndInit is raised, so a callback that itself calls isInitPlugin gets its function
    // run at once instead of added to the list being raised.
    isInit = true;
    EndInit.Invoke();
}

// Copies the cc values over the component's settings. update does this every frame while
// customCodeEnable is set, so a setting changed directly on the component lasts only until the
// next frame.
void VoxEvents::OverrideCopy(bool atStart) {
    DebugMode = ccDebugMode;
    DebugMenu = ccDebugMenu;
    HandleController = ccHandleController;
    CrossAd = ccCrossAd;
    AdAtStart = ccAdAtStart;
    StartScreenOpacity = ccStartScreenOpacity;
    InterstitialDelay = ccInterstitialDelay;
    // The comparison keeps the hooks from being removed and added again on each frame. The new
    // value is stored first because AutoInterstitialSwitch reads it.
    if (ccAutoInterstitial != AutoInterstitial) {
        AutoInterstitial = ccAutoInterstitial;
        AutoInterstitialSwitch();
    }
    autoInterstitialScenes = ccAutoInterstitialScenes;
    AutoPause = ccAutoPause;
    // the bootstrap may switch debug lines on at run time, never off
    if (!atStart && ccDebugMode && !NativeBridge::GetDebugMode()) NativeBridge::SetDebugMode(true);
}

void VoxEvents::AutoInterstitialSwitch() {
    // Removes in both cases, so repeated calls with the setting on do not pile up hooks that would
    // call the native side twice.
    for (const NativeHook& h : kNativeHooks) h.list->Remove(h.function);
    if (!AutoInterstitial) return;
    for (const NativeHook& h : kNativeHooks) h.list->Add(h.function);
}

// Runs the callback at once when the plug-in is ready and otherwise leaves it in EndInit for
// LoadPlugin to raise. An empty function is ignored.
void VoxEvents::isInitPlugin(std::function<void()> callback) {
    if (!callback) return;
    if (isInit)
        callback();
    else
        EndInit.Add(std::move(callback));
}

void VoxEvents::OnApplicationInactive() { ApplicationInactiveEvent.Invoke(); }

// --- every frame -----------------------------------------------------------------------------------

void VoxEvents::update() {
    if (removed_ || Instance.get() != this) return;
    if (customCodeEnable) OverrideCopy(false);

    const platform::Time& t = engine().time();
    // time trails the engine's clock for the level, and a new load shows when that clock drops
    // below it. With time at 12 and the clock back at 0.02, the check runs; a new scene name sets
    // time to 0 and the chase restarts. If the same scene was reloaded, time stays at 12 and the
    // check repeats until the clock passes it.
    if (time >= t.time_since_level_load())
        NewLevelCheck();
    else
        time += t.delta_time;

    const float scale = t.time_scale;
    // Only crossing zero raises an event: 1 to 0 is a pause, 0 to 1 a resume, and 1 to 0.5 is
    // merely remembered. On a resume the new scale is stored before the callbacks run, on a pause
    // after them.
    if (scale != currentTimescale) {
        if (scale != 0) {
            const float previous = currentTimescale;
            currentTimescale = scale;
            if (previous == 0) ResumeEvent.Invoke();
        } else {
            PauseEvent.Invoke();
            currentTimescale = 0;
        }
    }

    const platform::ScreenOrientation orientation = engine().device().orientation();
    if (orientation != CurrentOrientation) {
        // Stored before the event, so one turn of the device raises it once.
        CurrentOrientation = orientation;
        OrientationChangeEvent.Invoke();
    }
}

// Decides whether entering a scene may lead to an interstitial. currentLevel holds the scene being
// left until it is overwritten near the end, so the tests on it concern the previous scene. An
// empty name means there was none, and so the first scene seen raises nothing.
void VoxEvents::NewLevelCheck() {
    const platform::Scene* scene = engine().active_scene();
    if (!scene) return;
    const std::string& name = scene->name();
    if (name == currentLevel) return;

    bool mayShowAd = false;
    const auto roots = scene->root_objects();
    // A scene opts out by having a root object with this name; a deeper object does not count.
    const bool optedOut = std::any_of(roots.begin(), roots.end(), [](const platform::GameObject* o) {
        return o->name() == NO_NEW_SCENE_EVENT;
    });
    if (!optedOut && currentLevel != CUSTOM_CODE_SCENE_NAME && !currentLevel.empty()) {
        // Without a list any scene qualifies. With a list holding A, and B marked skip, entering A
        // qualifies while B and an unlisted C do not.
        if (!autoInterstitialScenes)
            mayShowAd = true;
        else
            mayShowAd =
                std::any_of(autoInterstitialScenes->begin(), autoInterstitialScenes->end(),
                            [&](const AutoInterstitialScene& s) { return s.name == name && !s.skip; });
    }

    // Updated even when no event follows, so a scene that does not qualify is not examined again
    // as new.
    time = 0;
    currentLevel = name;

    if (mayShowAd && AutoInterstitial && !Ad::disablingAdsIsInProgress && !NewSceneEvent.IsEmpty())
        NewSceneEvent.Invoke();
}

void VoxEvents::OnLevelLoaded(platform::Scene&) {
    // The routine is started only while a pause is wanted; otherwise the time scale set by the
    // loaded scene stands.
    if (PauseController::needToPause) start_routine(PauseController::SetPauseIfNecessery());
}

void VoxEvents::on_gui(platform::Gui& gui) {
    if (removed_) return;
    // While custom code is enabled the menu is not drawn from here, only through calls to
    // DrawDebugMenu.
    if (DebugMenu && !customCodeEnable) DrawDebugMenu(gui);
}

// --- native messages -------------------------------------------------------------------------------

void VoxEvents::onAdEvent(const std::string& json) {
    // Reads bannerType first and event second, then raises one event on the matching ad class. A
    // message that cannot be read still raises something: {"bannerType":"interstitial"} keeps its
    // type and reaches the interstitial's unknown event, while one without a type ends in
    // OnAdUnknownEvent.
    const std::optional<VoxJSON::Value> root = VoxJSON::JsonDecode(json);
    std::string bannerType, event;
    bool haveType = false, parsed = false;
    if (root && root->is_object()) {
        if (const std::string* t = text_member(*root, "bannerType")) {
            bannerType = *t;
            haveType = true;
            if (const std::string* e = text_member(*root, "event")) {
                event = *e;
                parsed = true;
            }
        }
    }
    if (!parsed) {
        // Logged whatever DebugMode says, unlike the lines for handled events.
        Logger().Log("Error Parse Event. json : " + json);
        event = "none";
        if (!haveType) bannerType = "none";
    }

    const auto debug = [this](const std::string& line) {
        if (DebugMode) Logger().Log(line);
    };
    if (bannerType == "interstitial") {
        if (event == "ready") {
            debug("Interstitial ready event handled");
            Ad::Interstitial::OnReadyEvent();
        } else if (event == "commercialReady") {
            debug("Interstitial commercial ready event handled");
            Ad::Interstitial::OnCommercialReady();
        } else if (event == "imp") {
            debug("Interstitial impression event handled");
            Ad::Interstitial::OnImpressionEvent();
        } else if (event == "closed") {
            debug("Interstitial closed event handled");
            Ad::Interstitial::OnClosedEvent();
        } else {
            Ad::Interstitial::OnUnknownEvent();
        }
    } else if (bannerType == "rewardedVideo") {
        if (event == "ready") {
            debug("Rewarded video ready event handled");
            Ad::RewardedVideo::OnReadyEvent();
        } else if (event == "imp") {
            debug("Rewarded video impression event handled");
            Ad::RewardedVideo::OnImpressionEvent();
        } else if (event == "success") {
            // An unreadable reward is logged and stays 0, and the success event is still raised,
            // so listeners must expect 0.
            std::int32_t reward = 0;
            try {
                reward = reward_of(root);
            } catch (const std::exception& e) {
                Logger().LogError("Error Parse Event. json : " + json + "\n" + e.what());
            }
            debug("Rewarded video success event handled with value: " + std::to_string(reward));
            Ad::RewardedVideo::OnSuccessEvent(reward);
        } else if (event == "closed") {
            debug("Rewarded video closed event handled");
            Ad::RewardedVideo::OnClosedEvent();
        } else {
            Ad::RewardedVideo::OnUnknownEvent();
        }
    } else {
        Ad::OnAdUnknownEvent();
    }
}

void VoxEvents::onPolicyHandler(const std::string& json) {
    // Here event is read first and type second. {"event":"ready"} is logged as a parse error but
    // still raises Ready, and an error, accepted or revoked event without a type passes "none".
    // Without an event, or with an unlisted one, no callback list is raised.
    const std::optional<VoxJSON::Value> root = VoxJSON::JsonDecode(json);
    std::string event, type;
    bool haveEvent = false, parsed = false;
    if (root && root->is_object()) {
        if (const std::string* e = text_member(*root, "event")) {
            event = *e;
            haveEvent = true;
            if (const std::string* t = text_member(*root, "type")) {
                type = *t;
                parsed = true;
            }
        }
    }
    if (!parsed) {
        Logger().Log("Error Parse Event. json: " + json);
        type = "none";
        if (!haveEvent) event = "none";
    }

    const auto debug = [this](const std::string& line) {
        if (DebugMode) Logger().Log(line);
    };
    if (event == "ready") {
        debug("Policy ready event handled");
        Policy::OnReadyEvent();
    } else if (event == "shown") {
        debug("Policy shown event handled");
        Policy::OnShownEvent();
    } else if (event == "error") {
        debug("Policy error event handled: " + type);
        Policy::OnErrorEvent(type);
    } else if (event == "accepted") {
        debug("Policy accepted event handled: " + type);
        Policy::OnAcceptedEvent(type);
    } else if (event == "revoked") {
        debug("Policy revoked event handled: " + type);
        Policy::OnRevokedEvent(type);
    }
}

void VoxEvents::onShareHandler(const std::string& json) {
    // members in their JSON form: a text keeps its quotes, a missing member reads "null"
    const platform::JsonNode root = platform::JsonNode::parse(json);
    // The comparisons below include the quotes because to_json renders a text with them. A missing
    // or different result matches none and raises nothing.
    const std::string result = root["result"].to_json();
    if (result == "\"complete\"")
        Sharing::OnCompletedEvent();
    else if (result == "\"canceled\"")
        Sharing::OnCaneledEvent();
    else if (result == "\"error\"")
        Sharing::OnErrorEvent(root["errorText"].to_json());
}

void VoxEvents::onInternetConnection(const std::string& text) {
    // Only the exact text "true" counts as connected; "True" or an empty text reports no
    // connection.
    if (text == "true")
        Internet::OnSucceededEvent();
    else
        Internet::OnNotEstablishedEvent();
}

void VoxEvents::onCrossClicked() { Ad::OnCrossClicked(); }

void VoxEvents::AdDisabledMessageHandler(const std::string& message) {
    // Letter case is ignored, so "Success" and "SUCCESS" both count, and any other text is
    // reported as failure. The log line comes after the callbacks have run.
    Ad::OnFinishDisableAd(lower(message) == "success");
    if (DebugMode) Logger().Log("Disable Ads event handled with message: " + message);
}

void VoxEvents::AdEnabledMessageHandler(const std::string& message) {
    Ad::OnFinishEnableAd(lower(message) == "success");
    if (DebugMode) Logger().Log("Enable Ads event handled with message: " + message);
}

void VoxEvents::onInterstitialLoaded() { InterstitialLoadedEvent.Invoke(); }
void VoxEvents::onInterstitialFailed() { InterstitialFailedEvent.Invoke(); }

void VoxEvents::onInterstitialFailedStatic() {
    // Does nothing while no component is the Instance.
    if (auto* events = Instance.get()) events->onInterstitialFailed();
}

void VoxEvents::CheckStatusPolicy(const std::string& check) {
    // The type is passed on in its JSON form, so a text keeps its quotes. The three tests are
    // independent: one call may raise Accepted for the base policy, then Revoked and Accepted for
    // the register policy.
    const std::string type = platform::JsonNode::parse(check)["type"].to_json();
    if (Policy::IsBasePolicyAccepted()) Policy::OnAcceptedEvent(type);
    if (Policy::IsRegisterPolicyRevoked()) Policy::OnRevokedEvent(type);
    if (Policy::IsRegisterPolicyAccepted()) Policy::OnAcceptedEvent(type);
}

// --- start-of-day interstitial ---------------------------------------------------------------------

int VoxEvents::TodayDayOfYear() {
    if (todayProvider) return todayProvider();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_yday counts from 0, so 1 January gives 1 and 31 December gives 365 or 366.
    return local.tm_yday + 1;
}

// Tells whether the start-of-day interstitial should be tried. It also has effects: unless the
// sequence has already ended, each call sets the native listener again and refreshes
// ListenerReady, which isShowExitPopup returns.
bool VoxEvents::isShowStartPopup() {
    VoxEvents* events = Instance.get();
    if (!events) return false;
    try {
        if (firstShow) return false;
        ListenerReady = NativeBridge::SetInterstitialListener(currentObjectName);
        if (shown || !VoxNetwork::IsConnected() || !ListenerReady) return false;
        // The default of -1 matches no calendar day, so a first start qualifies. If today is
        // already stored, shown is set and later calls stop at the test above without reading the
        // preference.
        if (events->engine().prefs().get_int(NAME_LAST_STARTUP_DAY, -1) != TodayDayOfYear()) return true;
        shown = true;
        return false;
    } catch (const std::exception& e) {
        Logger().Log(std::string("isShowStartPopup Error. Message: ") + e.what());
        return false;
    }
}

bool VoxEvents::isShowExitPopup() { return ListenerReady; }

void VoxEvents::interstitialLoadedEvent() {
    Logger().Log("interstitialLoadedEvent");
    adsLoaded = true;
    // Ends the running StatusTimer at its next check, so NextStatus sees adsLoaded without waiting
    // out the interval.
    TokenCancel = true;
}

// --- status sequence -------------------------------------------------------------------------------

void VoxEvents::SetStatusInside(std::vector<std::string> texts, bool isProcess) {
    statuses = std::move(texts);
    isProcessStatus = isProcess;
    // NextStatus increments before use, so -1 makes the first text index 0.
    indexStatus = -1;
    adsLoaded = false;
    NextStatus();
}

void VoxEvents::NextStatus() {
    const int count = static_cast<int>(statuses.size());
    // A loaded ad shortens the sequence in one of two ways. A process status still goes through
    // its remaining texts, but quickly. Otherwise the index jumps to count, and the increment
    // below takes it past the end.
    if (adsLoaded) {
        if (isProcessStatus)
            fastChange = true;
        else
            indexStatus = count;
    }
    ++indexStatus;

    // An empty list also ends here, before count is used as a divisor.
    if (indexStatus >= count) {
        InterstitialLoadedEvent.Remove(&VoxEvents::interstitialLoadedEvent);
        InterstitialFailedEvent.Remove(&VoxEvents::interstitialFailedEvent);
        NativeBridge::RemoveInterstitialListener();
        EndShowStatus.Invoke();
        // The day is stored only when an ad was loaded, so a sequence that ended without one does
        // not use up the day. firstShow is set in both cases and makes isShowStartPopup return
        // false from then on.
        if (adsLoaded) {
            engine().prefs().set_int(NAME_LAST_STARTUP_DAY, TodayDayOfYear());
            engine().prefs().save();
            shown = true;
        }
        firstShow = true;
        return;
    }

    // Each text gets an equal part of ALL_TIME, and the normal interval is drawn between half of
    // that part and all of it. In the fast mode it is 2 or 3 seconds regardless of the part.
    const float share = static_cast<float>(ALL_TIME) / static_cast<float>(count);
    float interval;
    if (fastChange)
        interval = static_cast<float>(std::uniform_int_distribution<int>(2, 3)(random_engine()));
    else
        interval = std::uniform_real_distribution<float>(share * 0.5f, share)(random_engine());
    // The first text only starts its timer. For later ones the second argument is three quarters
    // of the share divided by the interval: with a share of 8, an interval of 8 gives 0.75, 4
    // gives 1.5, and a fast one of 2 gives 3.
    if (indexStatus != 0)
        ChangeStatus.Invoke(statuses[static_cast<std::size_t>(indexStatus)],
                            (share - share * 0.25f) / interval);
    start_routine(StatusTimer(interval));
}

platform::Routine VoxEvents::StatusTimer(float interval) {
    for (;;) {
        // Polls instead of sleeping for the whole interval, so a cancel is noticed within one
        // deltaInterval. If deltaInterval were 0.5, an interval of 2 would end after four waits.
        if (acum >= interval || TokenCancel) {
            // acum and TokenCancel are shared with the next timer, which NextStatus starts, so
            // both are cleared before that call. This routine then ends, leaving one timer
            // running.
            acum = 0;
            TokenCancel = false;
            NextStatus();
            co_return;
        }
        acum += deltaInterval;
        co_await platform::wait_seconds(deltaInterval);
    }
}

void VoxEvents::SeedRandom(std::uint32_t seed) { random_engine().seed(seed); }

// --- debug menu ------------------------------------------------------------------------------------

Menu& VoxEvents::GetMenu() {
    // Made on first use because the layout is fixed to the screen size the engine reports at that
    // moment.
    if (!newMenu) newMenu = std::make_unique<Menu>();
    return *newMenu;
}

void VoxEvents::DrawDebugMenu() {
    // Without an interface from the engine nothing is drawn.
    if (auto* gui = engine().gui()) DrawDebugMenu(*gui);
}

void VoxEvents::DrawDebugMenu(platform::Gui& gui) { GetMenu().Show(gui); }

void VoxEvents::CloseDebugMenu() {
    DebugMenu = false;
    // Puts Main on top, so the next opening starts there. If no menu has been made yet, this makes
    // one.
    GetMenu().Reset();
}

// --- tests -----------------------------------------------------------------------------------------

void VoxEvents::ResetForTests() {
    // Puts the shared state and the cc settings back to their starting values and empties the
    // lists, so LoadPlugin has to register its callbacks anew. The random generator keeps its
    // state; a test that needs fixed intervals calls SeedRandom. The state of Ad, Policy and
    // Sharing is not touched.
    Instance.reset();
    isInit = false;
    currentObjectName.clear();
    shown = ListenerReady = firstShow = adsLoaded = false;
    statuses.clear();
    indexStatus = -1;
    isProcessStatus = fastChange = TokenCancel = false;
    acum = 0;
    newMenu.reset();
    customCodeEnable = false;
    ccAutoInterstitialScenes.reset();
    ccDebugMode = ccDebugMenu = ccHandleController = ccAutoInterstitial = ccCrossAd = ccAdAtStart = false;
    ccStartScreenOpacity = 0.95f;
    ccAutoPause = false;
    ccInterstitialDelay = 60;
    for (auto* list :
         {&NewSceneEvent, &PauseEvent, &ResumeEvent, &ApplicationInactiveEvent, &OrientationChangeEvent,
          &InterstitialLoadedEvent, &InterstitialFailedEvent, &EndShowStatus, &EndInit})
        list->Clear();
    ChangeStatus.Clear();
    todayProvider = nullptr;
}

}  // namespace VoxEvents
