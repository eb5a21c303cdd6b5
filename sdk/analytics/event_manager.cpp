/*
 * Sends the game's analytics calls to the native bridge, keeps those that must wait for the facade
 * to load, and drives that load. LogEvent, the timed-event calls and SetCustomData test loaded(),
 * which is true once LoadPlugin has set Instance; until then they park their arguments in the
 * static cachedLogEvents and custoData. LoadPlugin, reached through start() once the configuration
 * is read, sets Instance, starts the bridge and only then replays both stores through the same
 * public methods. The per-frame hooks work on the object itself and stop at removed_, which
 * LoadPlugin sets on a facade that gives up its place.
 */
#include "sdk/analytics/event_manager.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "sdk/analytics/native_bridge.h"
#include "sdk/foundation/vox_json.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace Statlane {

namespace {

void line(const std::string& text) { EventManager::voxLogger.Log(text); }

// "{0}, {1}": the operation's name and its detail.
void operation_line(const char* operation, const std::string& detail) {
    // The separator is added unconditionally, so an operation without a detail calls line()
    // directly, as ClearUserProperties does.
    line(std::string(operation) + ", " + detail);
}

// Plain decimal text, never an exponent: the shortest digits that read back as the same float,
// written out with their decimal point (100000 gives "100000", 0.0001 "0.0001", 1e20 a 1 and
// twenty zeros).
std::string float_text(float value) {
    // The longest shortest-form float in scientific notation, such as -1.17549435e-38, takes 15
    // characters, so 32 leave ample room.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (ec != std::errc()) return {};
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const auto e = text.find('e');
    if (e == std::string_view::npos) return std::string(text);  // inf, nan
    const bool negative = text.front() == '-';
    std::string digits;  // the significant digits, without sign and point
    // Scientific form has one digit before the point, so dropping sign and point leaves just the
    // significant digits: 1234.5 arrives as "1.2345e+03" and gives "12345".
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.') digits += c;
    int exponent = 0;
    // from_chars accepts a leading minus but not a plus, so a plus is stepped over; otherwise
    // "e+03" would fail to parse and leave the exponent at 0.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    // the point stands after `point` digits (before them when it is 0 or less)
    const int point = exponent + 1;
    std::string out = negative ? "-" : "";
    if (point <= 0) {
        // For 0.0001 the text is "1e-04": exponent -4, point -3, hence "0." followed by three
        // zeros and the digit 1.
        out += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        // For 100000 the text is "1e+05": one digit and point 6, so five zeros are appended. Zero
        // itself ("0e+00", point 1) also comes here and stays "0".
        out += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    } else {
        // For 1234.5 the digits are "12345" and point is 4, which splits them into "1234" and "5".
        out += digits.substr(0, static_cast<std::size_t>(point)) + "." +
               digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

// The data as the SDK's JSON writer prints a hash-table copy of it.
std::string data_json(const Dictionary& data) {
    VoxJSON::Object table;
    for (const auto& [key, value] : data) table[key] = VoxJSON::Value(value);
    // If encoding fails the result is an empty string, so the caller's log line is still written,
    // just without the data.
    return VoxJSON::JsonEncode(VoxJSON::Value(std::move(table))).value_or(std::string());
}

std::string data_detail(const Dictionary& data) { return "data: " + data_json(data); }

// The native service keeps these keys for itself.
void refuse_reserved_keys(const Dictionary& data) {
    // Runs ahead of the loaded() test in its callers, so a reserved key throws at the game's own
    // call and not later, while LoadPlugin replays what was kept.
    if (data.contains(EventManager::CUSTOM_EVENT_NAME_KEY))
        throw ReservedKeyError("Нельзя использовать custom_event_name в качестве ключа кастомного события!");
    if (data.contains(EventManager::END_TIMED_EVENT_KEY))
        throw ReservedKeyError("Нельзя использовать end_timed_event в качестве ключа кастомного события!");
}

// Keeps the last 8 entries; each removed key is reported on the engine's warning log.
void trim(Dictionary& data) {
    if (data.size() <= EventManager::MAX_DATA_ENTRIES) return;
    // Ten entries give a surplus of 2, so the first two in iteration order go. The early return
    // above matters: the subtraction is unsigned and would wrap for a smaller dictionary.
    const std::size_t surplus = data.size() - EventManager::MAX_DATA_ENTRIES;
    std::vector<std::string> removed;
    removed.reserve(surplus);
    // The keys are copied out before anything is erased, so the walk never stands on an erased
    // entry and each key is still readable for its warning.
    for (auto it = data.begin(); removed.size() < surplus; ++it) removed.push_back(it->first);
    for (const auto& key : removed) {
        data.erase(key);
        platform::Log::instance().warning("Был удален эвент: " + key);
    }
}

void cache(CachedLogEvent event) {
    // The list comes into being with the first kept event, and LoadPlugin empties the optional
    // again when it takes the events over.
    if (!EventManager::cachedLogEvents) EventManager::cachedLogEvents.emplace();
    EventManager::cachedLogEvents->push_back(std::move(event));
}

// Raises a notification of the loaded facade; nothing before the load.
void raise(HandlerList EventManager::*list) {
    // The pointer to member lets static methods name a notification without an object; the object
    // is looked up only at the moment of raising.
    if (auto* facade = EventManager::Instance.get()) (facade->*list).Invoke();
}

}  // namespace

// GenerateEventsStart and GenerateEventsStop address the method by this name, so the string must
// stay the same in all three places.
EventManager::EventManager() { register_method("RandomGenerate", &EventManager::RandomGenerate); }

// --- reporting -------------------------------------------------------------------------------------

void EventManager::StartScene(int32_t sceneID, const std::string& sceneName) {
    NativeBridge::StartScene(sceneID, sceneName);
    // The detail puts the name before the ID, the reverse of the parameter order: scene 3 called
    // Menu logs "StartScene, sceneName=Menu, sceneID=3".
    operation_line("StartScene", "sceneName=" + sceneName + ", sceneID=" + std::to_string(sceneID));
    raise(&EventManager::StartSceneEvent);
}

void EventManager::ButtonClick(const std::string& nameButton) {
    NativeBridge::ButtonClick(nameButton);
    operation_line("ButtonClick", "nameButton=" + nameButton);
    raise(&EventManager::ButtonClickEvent);
}

void EventManager::GameOver(const std::string& mode) {
    NativeBridge::GameOver(mode);
    operation_line("GameOver", "mode=" + mode);
    raise(&EventManager::GameOverEvent);
}

void EventManager::StartLevel(const std::string& nameLevel, const std::string& mode) {
    NativeBridge::StartLevel(nameLevel, mode);
    operation_line("StartLevel", "nameLevel=" + nameLevel + ", mode=" + mode);
    raise(&EventManager::StartLevelEvent);
}

void EventManager::LevelWin(const std::string& nameLevel, const std::string& mode) {
    NativeBridge::LevelWin(nameLevel, mode);
    operation_line("LevelWin", "nameLevel=" + nameLevel + ", mode=" + mode);
    raise(&EventManager::LevelWinEvent);
}

void EventManager::LevelLose(const std::string& nameLevel, const std::string& mode) {
    NativeBridge::LevelLose(nameLevel, mode);
    operation_line("LevelLose", "nameLevel=" + nameLevel + ", mode=" + mode);
    raise(&EventManager::LevelLoseEvent);
}

void EventManager::LootAppend(const std::string& name, int32_t volume) {
    NativeBridge::LootAppend(name, volume);
    operation_line("LootAppend", "name=" + name + ", volume=" + std::to_string(volume));
    raise(&EventManager::LootAppendEvent);
}

void EventManager::LootConsume(const std::string& name, int32_t volume, const std::string& target) {
    NativeBridge::LootConsume(name, volume, target);
    operation_line("LootConsume",
                   "name=" + name + ", volume=" + std::to_string(volume) + ", target=" + target);
    raise(&EventManager::LootConsumeEvent);
}

void EventManager::SetProperty(const std::string& property, const std::string& value) {
    NativeBridge::SetProperty(property, value);
    operation_line("SetProperty", "property=" + property + ", value=" + value);
    raise(&EventManager::SetPropertyEvent);
}

void EventManager::SetPropertyOnce(const std::string& property, const std::string& value) {
    NativeBridge::SetPropertyOnce(property, value);
    operation_line("SetPropertyOnce", "property=" + property + ", value=" + value);
    raise(&EventManager::SetPropertyOnceEvent);
}

void EventManager::UnsetProperty(const std::string& property) {
    NativeBridge::UnsetProperty(property);
    operation_line("UnsetProperty", "property=" + property);
    raise(&EventManager::UnsetPropertyEvent);
}

void EventManager::AddValue(float value, const std::string& property) {
    NativeBridge::AddValue(value, property);
    // Only the log line uses the decimal text; the bridge gets the float itself. 0.1f is logged as
    // "value=0.1" because float_text picks the shortest digits that read back as the same float.
    operation_line("AddValue", "value=" + float_text(value) + ", property=" + property);
    raise(&EventManager::AddValueEvent);
}

void EventManager::AppendProperty(const std::string& property, const std::string& value) {
    NativeBridge::AppendProperty(property, value);
    operation_line("AppendProperty", "property=" + property + ", value=" + value);
    raise(&EventManager::AppendPropertyEvent);
}

void EventManager::PrependProperty(const std::string& property, const std::string& value) {
    NativeBridge::PrependProperty(property, value);
    operation_line("PrependProperty", "property=" + property + ", value=" + value);
    raise(&EventManager::PrependPropertyEvent);
}

void EventManager::SetUserProperties(const std::string& properties) {
    NativeBridge::SetUserProperties(properties);
    operation_line("SetUserProperties", "properties=" + properties);
    raise(&EventManager::SetUserPropertiesEvent);
}

void EventManager::ClearUserProperties() {
    NativeBridge::ClearUserProperties();
    line("ClearUserProperties");
    raise(&EventManager::ClearUserPropertiesEvent);
}

// --- kept back before the load ---------------------------------------------------------------------

void EventManager::LogEvent(const std::string& logEventName) {
    // An empty name ends the call before the load test, so it is neither kept nor sent and raises
    // nothing.
    if (logEventName.empty()) return line("ERROR Empty logEventName; LogEvent");
    // A kept event is not logged and raises no notification yet; both happen when LoadPlugin
    // passes it through this method again.
    if (!loaded()) return cache({logEventName, std::nullopt, std::nullopt});
    NativeBridge::LogEvent(logEventName);
    line("LogEvent, with name: " + logEventName);
    raise(&EventManager::LogEventEvent);
}

void EventManager::LogEvent(const std::string& logEventName, Dictionary* data) {
    if (logEventName.empty()) return line("ERROR Empty logEventName at LogEvent");
    if (!data) return line("ERROR Data is null at LogEvent");
    refuse_reserved_keys(*data);
    // The dictionary is copied into the store, so changes the caller makes afterwards do not reach
    // the kept event.
    if (!loaded()) return cache({logEventName, *data, std::nullopt});
    // every entry goes: plain events are not trimmed
    NativeBridge::LogEvent(logEventName, *data);
    line("LogEvent, with name: " + logEventName + ", " + data_detail(*data));
    raise(&EventManager::LogEventEvent);
}

void EventManager::LogTimedEvent(const std::string& timedEventName) {
    if (timedEventName.empty()) return line("ERROR Empty timedEventName at LogTimedEvent");
    // The "start" tag is what LoadPlugin compares against to route the event back here; change
    // both together.
    if (!loaded()) return cache({timedEventName, std::nullopt, "start"});
    NativeBridge::LogTimedEvent(timedEventName);
    line("LogTimedEvent, with name: " + timedEventName);
    raise(&EventManager::LogTimedEventEvent);
}

void EventManager::LogTimedEvent(const std::string& timedEventName, Dictionary* data) {
    if (timedEventName.empty()) return line("ERROR Empty timedEventName at LogTimedEvent");
    if (!data) return line("ERROR Data is null at LogTimedEvent");
    refuse_reserved_keys(*data);
    // kept whole: the load sends it through here again, which trims it then
    if (!loaded()) return cache({timedEventName, *data, "start"});
    // Works on the caller's own dictionary, which is therefore shorter after the call. If the call
    // came before the load, the caller's dictionary stays whole and the kept copy is trimmed
    // instead.
    trim(*data);
    NativeBridge::LogTimedEvent(timedEventName, *data);
    line("LogTimedEvent, with name: " + timedEventName + ", " + data_detail(*data));
    raise(&EventManager::LogTimedEventEvent);
}

void EventManager::EndTimedEvent(const std::string& timedEventName) {
    if (timedEventName.empty()) return line("ERROR Empty timedEventName at EndTimedEvent");
    // Ends share one list with starts and plain events, which is what preserves the order of calls
    // across the load.
    if (!loaded()) return cache({timedEventName, std::nullopt, "stop"});
    NativeBridge::EndTimedEvent(timedEventName);
    line("EndTimedEvent: " + timedEventName);
    raise(&EventManager::EndTimedEventEvent);
}

void EventManager::SetCustomData(Dictionary* data) {
    Dictionary none;
    // Pointing at a local empty dictionary lets the remaining steps dereference data without
    // another null test; it lives until the method returns.
    if (!data) data = &none;
    refuse_reserved_keys(*data);
    // An empty dictionary leaves before custoData is touched, so passing null or nothing does not
    // clear data already waiting for the load.
    if (data->empty()) return;
    // Unlike a timed event, custom data is trimmed even before the load. The held copy thus has at
    // most 8 entries, and the trim during the replay finds nothing to remove.
    trim(*data);
    if (!loaded()) {
        custoData = *data;  // a later dictionary replaces this one
        return;
    }
    NativeBridge::SetCustomData(*data);
    line("SetCustomData  : " + data_json(*data));
}

// --- start-up --------------------------------------------------------------------------------------

void EventManager::awake() {
    // The menu is laid out once per process, for the screen of the first facade's engine. A screen
    // not known yet (0 x 0: no window has given its size) would leave every button without area, so
    // the menu is then laid out at its first draw, for the interface's screen.
    if (engine().device().screen_width() > 0 && engine().device().screen_height() > 0) GetMenu();
}

void EventManager::start() {
    // The callback holds a tracked reference instead of a bare this, and skips the load when the
    // facade is no longer there by the time the configuration arrives.
    VoxParseJsonConfig::WaitForConfig([self = platform::Ref<EventManager>(*this)] {
        if (auto* facade = self.get()) facade->LoadPlugin();
    });
}

void EventManager::LoadPlugin() {
    if (removed_) return;
    // A repeated call on the loaded facade falls through to the plain return, so the bridge is not
    // started twice; only a different object removes itself.
    if (Instance) {
        if (Instance.get() != this) {
            // Set before the destroy request so that any hook still called on this object returns
            // at once.
            removed_ = true;
            engine().destroy(game_object());
        }
        return;
    }
    const auto build = VoxParseJsonConfig::GetVoxBuildParams();
    const std::string channel = build ? build->payment : std::string();
    // "_ALL" is looked for among the permitted entries, not in the build's channel. Missing build
    // parameters therefore do not block the load while the list holds "_ALL", whereas an empty
    // list refuses every build.
    const bool allowed = std::any_of(PERMISSION_PAYMENT.begin(), PERMISSION_PAYMENT.end(),
                                     [&](const std::string& p) { return p == channel || p == "_ALL"; });
    if (!allowed) {
        // Instance stays unset on this path, so loaded() remains false and events go on being kept
        // rather than sent.
        removed_ = true;
        engine().destroy(game_object());
        return;
    }

    // Must come before the replay below: the replayed calls test loaded(), and with Instance unset
    // they would put every event straight back into the store.
    Instance = platform::Ref<EventManager>(*this);
    engine().dont_destroy_on_load(game_object());
    // Has to precede the replay as well, since the bridge reaches the native service only after
    // it.
    NativeBridge::StartApp();
    // Copied before DebugMode is tested below, so the bootstrap's choice decides whether the
    // bridge enters debug mode.
    if (customCodeEnable) {
        DebugMenu = ccDebugMenu;
        DebugMode = ccDebugMode;
    }
    // debug mode is only ever switched on here
    if (DebugMode) NativeBridge::SetDebugMode(true);

    // in their order: a timed event's start reaches the service before its end
    if (auto events = std::exchange(cachedLogEvents, std::nullopt)) {
        // The exchange has already emptied the static store, so this loop owns its list and
        // nothing called from it can grow the vector being walked.
        for (auto& e : *events) {
            // An empty optional compares unequal to "start", so plain events pass on to the data
            // test further down.
            if (e.timed == "start") {
                if (e.data)
                    LogTimedEvent(e.name, &*e.data);
                else
                    LogTimedEvent(e.name);
            } else if (e.timed) {
                // Any tag other than "start" counts as an end; EndTimedEvent writes "stop".
                EndTimedEvent(e.name);
            } else if (e.data) {
                LogEvent(e.name, &*e.data);
            } else {
                LogEvent(e.name);
            }
        }
    }
    // Custom data is held apart from the event list, so it goes out after all kept events, even if
    // the game set it first.
    if (auto data = std::exchange(custoData, std::nullopt)) SetCustomData(&*data);
}

// --- every frame -----------------------------------------------------------------------------------

void EventManager::update() {
    if (removed_) return;
    if (customCodeEnable) {
        // Repeated each frame, so while customCodeEnable is on a value written to either field
        // elsewhere lasts only until the next update.
        DebugMenu = ccDebugMenu;
        DebugMode = ccDebugMode;
    }

    // Scenes are told apart by name alone: loading the same scene again is not reported.
    // currentLevel starts empty, so the first named scene counts as a change.
    if (const platform::Scene* scene = engine().active_scene(); scene && scene->name() != currentLevel) {
        // Stored before the report, so callbacks of StartSceneEvent and NewSceneEvent already read
        // the new name.
        currentLevel = scene->name();
        StartScene(scene->build_index(), currentLevel);
        NewSceneEvent.Invoke();
    }

    // while the game stands still the pause is raised every frame, the resume once
    const float scale = engine().time().time_scale;
    // Scales of 1, 0, 0, 1 over four frames raise PauseEvent twice and ResumeEvent once, in the
    // last frame. Going from 1 to 0.5 raises neither.
    if (scale != 0) {
        const float previous = currentTimescale;
        // Written before ResumeEvent, so its callbacks see the new scale. The pause branch raises
        // first, so in the first paused frame its callbacks still see the scale from before the
        // pause.
        currentTimescale = scale;
        if (previous == 0) ResumeEvent.Invoke();
    } else {
        PauseEvent.Invoke();
        currentTimescale = 0;
    }
}

void EventManager::on_gui(platform::Gui& gui) {
    if (removed_) return;
    // With customCodeEnable on, the bootstrap draws the menu itself, and drawing here too would
    // show it twice.
    if (DebugMenu && !customCodeEnable) DrawDebugMenu(gui);
}

void EventManager::on_application_pause(bool paused) {
    if (removed_) return;
    if (paused) {
        line("Pause");
        NativeBridge::PauseApp();
    } else {
        line("Resume");
        NativeBridge::ResumeApp();
    }
}

// --- debug menu ------------------------------------------------------------------------------------

Menu& EventManager::GetMenu() {
    if (!newMenu) {
        // The method is static, so it asks for the current engine rather than using a component's
        // own; without one the menu is built for a 0 x 0 screen.
        auto* engine = platform::Engine::current();
        const int width = engine ? engine->device().screen_width() : 0;
        const int height = engine ? engine->device().screen_height() : 0;
        newMenu = std::make_unique<Menu>(width, height);
    }
    return *newMenu;
}

void EventManager::DrawDebugMenu() {
    if (auto* gui = engine().gui()) DrawDebugMenu(*gui);
}

void EventManager::DrawDebugMenu(platform::Gui& gui) {
    // Reached without a menu when awake() found no screen size yet; the interface's own size is
    // used instead. Once built, the menu is shared by the whole process and keeps its size.
    if (!newMenu) newMenu = std::make_unique<Menu>(gui.screen_width(), gui.screen_height());
    newMenu->Show(gui);
}

void EventManager::CloseDebugMenu() {
    DebugMenu = false;
    // GetMenu builds the menu if none exists yet, so closing works even when it was never drawn.
    GetMenu().Reset();
}

// --- test-event generator --------------------------------------------------------------------------

void EventManager::GenerateEventsStart() {
    isGenerateEvent = true;
    // one repetition at a time, however often the start button is pressed
    cancel_invoke("RandomGenerate");
    // Looked up by the name registered in the constructor.
    invoke_repeating("RandomGenerate", 0.3, 0.1);
}

void EventManager::GenerateEventsStop() {
    isGenerateEvent = false;
    cancel_invoke("RandomGenerate");
}

void EventManager::RandomGenerate() {
    // With an empty list, size() - 1 would wrap to the largest size_t and the pick would index
    // past the end.
    if (listGenerateEvents.empty()) return;
    // Both bounds are inclusive: the 17 default names give indices 0 to 16.
    std::uniform_int_distribution<std::size_t> pick(0, listGenerateEvents.size() - 1);
    GenerateEvent(listGenerateEvents[pick(random_)]);
}

void EventManager::GenerateEvent(const std::string& e) {
    // The test calls take the normal reporting path, so they reach the bridge, the log and the
    // notifications like real ones. Ten of the 17 default names have a branch here; a tick that
    // picks one of the others passes without an event.
    if (e == "StartScene")
        StartScene(404, "TestScene");
    else if (e == "ButtonClick")
        ButtonClick("TestClick");
    else if (e == "LootAppend")
        LootAppend("TestLoot", 777);
    else if (e == "LootConsume")
        LootConsume("TestLoot", 666, "waste_of_money");
    else if (e == "StartLevel")
        StartLevel("TestLevel", "TestMode");
    else if (e == "LevelWin")
        LevelWin("TestLevel", "TestMode");
    else if (e == "LevelLose")
        LevelLose("TestLevel", "TestMode");
    else if (e == "GameOver")
        GameOver("TestMode");
    else if (e == "LogEvent")
        LogEvent("LogEventName", Dictionary{{"key1", "value1"}, {"key2", "value2"}});
    else if (e == "SetProperty")
        SetProperty("TestProperty", "TestValue");
}

// --- tests -----------------------------------------------------------------------------------------

void EventManager::ResetForTests() {
    // Drops only the reference: the facade object is not destroyed and keeps its own fields,
    // including removed_.
    Instance.reset();
    custoData.reset();
    cachedLogEvents.reset();
    customCodeEnable = ccDebugMode = ccDebugMenu = false;
    newMenu.reset();
    PERMISSION_PAYMENT = {"_ALL"};
}

}  // namespace Statlane
