#pragma once
// The one entry point of the Statlane analytics plug-in. Game code calls the static operations at
// any time; each goes to the native bridge, then writes its line with the "Statlane: " logger, then
// raises its notification on the loaded facade (if there is one yet).
//
// Until the facade has loaded (the configuration is read and the build's payment channel is
// allowed), plain events, timed starts and ends are kept in memory in their order, and custom data
// is held (a later dictionary replaces an earlier one); the load sends them. Everything else goes
// to the bridge at once, which before its StartApp reaches no native service.
//
// Data dictionaries are passed by pointer where the facade may trim them (more than 8 entries:
// the first ones are removed from the caller's dictionary, each with a warning); a null pointer is
// "no data". The by-value overloads work on a copy. A dictionary holding a reserved key throws
// ReservedKeyError before anything is sent or kept.
//
// The facade object lives in the boot scene and survives scene changes; a later copy removes
// itself. Every frame it reports a change of the active scene, and raises PauseEvent while the
// time scale is 0 and ResumeEvent when it leaves 0. It reports application pause and resume to the
// bridge, draws its debug menu while DebugMenu is on (unless the plug-in bootstrap owns the
// switches), and runs a generator of random test events.
//
// Everything runs on the main thread, except that callbacks may be added to and removed from the
// notification lists from any thread (see handler_list.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "sdk/analytics/dictionary.h"
#include "sdk/analytics/handler_list.h"
#include "sdk/analytics/statlane_logger.h"
#include "sdk/analytics/statlane_menu.h"
#include "sdk/foundation/vox_logger.h"

namespace Statlane {

// A data dictionary that uses a key the native service keeps for itself.
class ReservedKeyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// An event waiting for the load.
struct CachedLogEvent {
    std::string name;
    std::optional<Dictionary> data;    // none: the event has no data
    std::optional<std::string> timed;  // none: a plain event; "start" a timed event; "stop" its end
};

class EventManager : public platform::ComponentOf<EventManager> {
public:
    // --- per object (the single live facade)
    bool DebugMode = false;      // at load, puts the bridge in debug mode; off
    bool DebugMenu = false;      // the debug menu is drawn while on; off
    std::string currentLevel;    // name of the last active scene seen; empty
    float currentTimescale = 1;  // the time scale seen in the previous frame; 1
    std::string btnIdxOut;       // read by the debug menu's highlight rule; empty
    std::vector<std::string> listGenerateEvents{
        "StartScene",        "ButtonClick",        "LootAppend", "LootConsume",    "StartLevel",
        "LevelWin",          "LevelLose",          "GameOver",   "LogEvent",       "SetProperty",
        "SetPropertyOnce",   "UnsetProperty",      "AddValue",   "AppendProperty", "PrependProperty",
        "SetUserProperties", "ClearUserProperties"};
    bool isGenerateEvent = false;  // the test-event generator runs; off

    // Notifications; nothing in the game subscribes, they are the plug-in's extension points.
    HandlerList NewSceneEvent;
    HandlerList PauseEvent;
    HandlerList ResumeEvent;
    HandlerList StartSceneEvent;
    HandlerList ButtonClickEvent;
    HandlerList GameOverEvent;
    HandlerList StartLevelEvent;
    HandlerList LevelWinEvent;
    HandlerList LevelLoseEvent;
    HandlerList LootAppendEvent;
    HandlerList LootConsumeEvent;
    HandlerList LogEventEvent;
    HandlerList LogTimedEventEvent;
    HandlerList EndTimedEventEvent;
    HandlerList SetPropertyEvent;
    HandlerList SetPropertyOnceEvent;
    HandlerList UnsetPropertyEvent;
    HandlerList AddValueEvent;
    HandlerList AppendPropertyEvent;
    HandlerList PrependPropertyEvent;
    HandlerList SetUserPropertiesEvent;
    HandlerList ClearUserPropertiesEvent;

    // --- process-wide
    static inline platform::Ref<EventManager> Instance;  // the loaded facade; none until the load
    static inline const VoxLogger& voxLogger = Statlane::Logger();
    // Distribution channels the plug-in may start for; "_ALL" (the default's one entry) lets every
    // build pass.
    static inline std::vector<std::string> PERMISSION_PAYMENT{"_ALL"};
    static inline std::optional<Dictionary> custoData;                         // waiting for the load
    static inline std::optional<std::vector<CachedLogEvent>> cachedLogEvents;  // waiting for the load
    // Switches owned by the plug-in bootstrap: while customCodeEnable is on, DebugMode and DebugMenu
    // follow ccDebugMode and ccDebugMenu every frame and the bootstrap draws the menu. All off.
    static inline bool customCodeEnable = false;
    static inline bool ccDebugMode = false;
    static inline bool ccDebugMenu = false;
    // The debug menu; built on first use in a process (see GetMenu).
    static inline std::unique_ptr<Menu> newMenu;
    static constexpr const char* CUSTOM_EVENT_NAME_KEY = "custom_event_name";
    static constexpr const char* END_TIMED_EVENT_KEY = "end_timed_event";
    static constexpr std::size_t MAX_DATA_ENTRIES = 8;  // kept by timed events and custom data

    EventManager();
    EventManager(const EventManager&) = default;

    // --- reporting, at any time
    static void StartScene(int32_t sceneID, const std::string& sceneName);
    static void ButtonClick(const std::string& nameButton);
    static void GameOver(const std::string& mode);
    static void StartLevel(const std::string& nameLevel, const std::string& mode);
    static void LevelWin(const std::string& nameLevel, const std::string& mode);
    static void LevelLose(const std::string& nameLevel, const std::string& mode);
    static void LootAppend(const std::string& name, int32_t volume);
    static void LootConsume(const std::string& name, int32_t volume, const std::string& target);
    static void SetProperty(const std::string& property, const std::string& value);
    static void SetPropertyOnce(const std::string& property, const std::string& value);
    static void UnsetProperty(const std::string& property);
    static void AddValue(float value, const std::string& property);
    static void AppendProperty(const std::string& property, const std::string& value);
    static void PrependProperty(const std::string& property, const std::string& value);
    static void SetUserProperties(const std::string& properties);
    static void ClearUserProperties();

    // --- kept back before the load (an empty name is a missing one)
    static void LogEvent(const std::string& logEventName);
    static void LogEvent(const std::string& logEventName, Dictionary* data);
    static void LogEvent(const std::string& logEventName, Dictionary data) { LogEvent(logEventName, &data); }
    static void LogTimedEvent(const std::string& timedEventName);
    static void LogTimedEvent(const std::string& timedEventName, Dictionary* data);
    static void LogTimedEvent(const std::string& timedEventName, Dictionary data) {
        LogTimedEvent(timedEventName, &data);
    }
    static void EndTimedEvent(const std::string& timedEventName);
    // No data counts as an empty dictionary, which does nothing.
    static void SetCustomData(Dictionary* data);
    static void SetCustomData(Dictionary data) { SetCustomData(&data); }

    static void EmptyEvent() {}

    // --- debug menu (the bootstrap calls both on Instance)
    // Draws newMenu into the engine's interface; call it inside an interface pass.
    void DrawDebugMenu();
    void DrawDebugMenu(platform::Gui& gui);
    // DebugMenu off and the menu back at its main folder.
    void CloseDebugMenu();
    // newMenu, built first for the current engine's screen size when there is none yet.
    static Menu& GetMenu();

    // --- test-event generator
    // RandomGenerate after 0.3 s, then every 0.1 s of game time, until stopped.
    void GenerateEventsStart();
    void GenerateEventsStop();
    // One uniformly random name of listGenerateEvents to GenerateEvent.
    void RandomGenerate();
    // The fixed test call of a generator name; names without one send nothing.
    static void GenerateEvent(const std::string& e);
    // Makes RandomGenerate's picks repeatable.
    void SeedRandom(std::uint32_t seed) { random_.seed(seed); }

    // Runs once the configuration is read: becomes Instance, starts the bridge and sends what was
    // kept; a later facade (or a build whose channel is not allowed) removes its object instead.
    void LoadPlugin();

    // --- engine hooks
    void awake() override;
    void start() override;
    void update() override;
    void on_gui(platform::Gui& gui) override;
    void on_application_pause(bool paused) override;

    // --- for tests: back to a fresh process (no instance, nothing kept, switches off, no menu,
    // the channel list back to "_ALL").
    static void ResetForTests();

private:
    static bool loaded() { return static_cast<bool>(Instance); }
    bool removed_ = false;  // this copy is removing itself: it takes no further part
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace Statlane
