#pragma once
// The VoxEvents plug-in: the scene component that makes the host's events-and-ads service part of
// the game.
//
// It starts once per process, after the configuration files are read (creating the reader
// "VoxConfigsParser" when there is none). The first component to start becomes `Instance`, survives
// scene changes, renames its object "VoxEvents" and registers that object with the native service
// as the listener of every ad kind; later copies remove their object. From then on it reports to
// the native service, through its callback lists, every scene change (when the scene may show an
// interstitial), every pause and resume of the game (time scale to 0 and back), the application
// going inactive and every turn of the screen. The service's answers arrive as named messages on
// the object (`onAdEvent`, `onPolicyHandler`, ...), are decoded here and handed to the ads facade
// (ad.h) and the consent, sharing and internet facades.
//
// It also offers the start-of-day interstitial decision (`isShowStartPopup`) with a timed sequence
// of status texts (`SetStatusInside`), whose day is kept under the preference key "LastStartupDay".
//
// The frame watches run on the started instance only, so a copy waiting to remove itself reports
// nothing twice.
//
// While the plug-in bootstrap owns the switches (`customCodeEnable`), the settings follow the `cc`
// overrides every frame and the bootstrap draws the debug menu.
//
// Main thread only; native messages arrive on it like frame updates.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"
#include "platform/device/device_types.h"
#include "sdk/events/events_logger.h"
#include "sdk/events/sdk_menu.h"
#include "sdk/foundation/callback_list.h"
#include "sdk/foundation/vox_logger.h"

namespace platform {
class Gui;
class Scene;
}  // namespace platform

namespace VoxEvents {

// A scene of the auto-interstitial list: entering a scene whose entry has `skip` set shows nothing.
struct AutoInterstitialScene {
    std::string name;   // scene name; empty
    bool skip = false;  // this scene never shows the new-scene interstitial; off

    // `list` when there is one; otherwise a new list with one entry per scene name of the project
    // configuration's auto-interstitial scenes, in order, each with `skip`; no configured list (or
    // no configuration yet) gives an empty list.
    static std::vector<AutoInterstitialScene> UpdateList(
        const std::optional<std::vector<AutoInterstitialScene>>& list, bool skip);

    bool operator==(const AutoInterstitialScene&) const = default;
};

// A scene list that may be absent: no list at all lets every scene show the new-scene event, an
// empty list lets none.
using AutoInterstitialSceneList = std::optional<std::vector<AutoInterstitialScene>>;

class VoxEvents : public platform::ComponentOf<VoxEvents> {
public:
    // --- settings (set on the scene object)
    AutoInterstitialSceneList autoInterstitialScenes;  // scenes that may show the new-scene event; none
    bool DebugMode = false;                            // bridge debug lines and handler lines; off
    bool DebugMenu = false;                            // draws the debug menu (without the bootstrap); off
    bool HandleController = false;                     // carried for the scenes; off
    bool AutoInterstitial = true;                      // engine happenings reach the native service; on
    bool CrossAd = false;                              // carried for the scenes; off
    bool AdAtStart = true;                             // carried for the scenes; on
    float StartScreenOpacity = 0.95f;                  // carried for the scenes; 0.95
    int InterstitialDelay = 60;                        // seconds, carried for the scenes; 60
    bool AutoPause = false;                            // freeze the game during interstitials; off

    // --- run-time fields
    std::string btnIdxOut;       // read by the debug menu; empty
    std::string currentLevel;    // name of the scene last seen; empty
    double time = 0;             // game seconds counted since the last scene change was seen; 0
    float currentTimescale = 1;  // the time scale last seen; 1
    platform::ScreenOrientation CurrentOrientation = platform::ScreenOrientation::unknown;  // last seen

    // --- overrides from the plug-in bootstrap (process-wide)
    static inline bool customCodeEnable = false;                       // the cc values below rule; off
    static inline AutoInterstitialSceneList ccAutoInterstitialScenes;  // none
    static inline bool ccDebugMode = false;
    static inline bool ccDebugMenu = false;
    static inline bool ccHandleController = false;
    static inline bool ccAutoInterstitial = false;
    static inline bool ccCrossAd = false;
    static inline bool ccAdAtStart = false;
    static inline float ccStartScreenOpacity = 0.95f;
    static inline bool ccAutoPause = false;
    static inline int ccInterstitialDelay = 60;  // seconds

    // --- process-wide state
    static inline platform::Ref<VoxEvents> Instance;  // the started component; none before the start
    static inline bool isInit = false;                // the start has run; EndInit was raised
    static inline std::string currentObjectName;      // the listener object's name; empty until start
    // start-of-day interstitial
    static inline bool shown = false;          // today's start interstitial was decided or shown
    static inline bool ListenerReady = false;  // the native interstitial listener answered ready
    static inline bool firstShow = false;      // the status sequence ended once: no more start popups
    static inline bool adsLoaded = false;      // an interstitial loaded during the status sequence
    // status sequence
    static inline std::vector<std::string> statuses;  // the texts shown one after another
    static inline int indexStatus = -1;               // the text now shown
    static inline bool isProcessStatus = false;   // a loaded ad speeds the texts up instead of ending them
    static inline bool fastChange = false;        // texts change every 2 or 3 seconds
    static constexpr int ALL_TIME = 30;           // seconds the whole sequence takes at most
    static inline float acum = 0;                 // seconds the status timer has counted
    static constexpr float deltaInterval = 0.5f;  // seconds between status timer ticks
    static inline bool TokenCancel = false;       // cuts the current status wait short
    static inline std::unique_ptr<Menu> newMenu;  // the debug menu; made on first use

    static constexpr const char* CUSTOM_CODE_SCENE_NAME = "SceneCustomCode";
    static constexpr const char* NAME_LAST_STARTUP_DAY = "LastStartupDay";
    static constexpr const char* NO_NEW_SCENE_EVENT = "NoNewSceneInterstitial";
    static constexpr const char* OBJECT_NAME = "VoxEvents";
    // The ad kinds the listener object is registered for, in order.
    static inline const std::vector<std::string> AD_LISTENER_KINDS{
        "banner", "interstitial", "video", "rewardedVideo", "sharing", "internet", "policy"};

    static const VoxLogger& voxLogger() { return Logger(); }

    // --- callback lists (process-wide)
    static inline CallbackList<> NewSceneEvent;
    static inline CallbackList<> PauseEvent;
    static inline CallbackList<> ResumeEvent;
    static inline CallbackList<> ApplicationInactiveEvent;
    static inline CallbackList<> OrientationChangeEvent;
    static inline CallbackList<> InterstitialLoadedEvent;
    static inline CallbackList<> InterstitialFailedEvent;
    static inline CallbackList<> EndShowStatus;
    static inline CallbackList<> EndInit;
    static inline CallbackList<std::string, float> ChangeStatus;  // status text, speed factor

    VoxEvents();
    VoxEvents(const VoxEvents& other);
    ~VoxEvents() override;

    // --- offered to the game
    // Runs `callback` at once when the plug-in has started, else when it does.
    static void isInitPlugin(std::function<void()> callback);
    // Raises ApplicationInactiveEvent; the bootstrap calls it.
    static void OnApplicationInactive();
    // Whether to show today's start interstitial now (see the top). False without an instance.
    static bool isShowStartPopup();
    // Whether the native interstitial listener answered ready at the last isShowStartPopup.
    static bool isShowExitPopup();
    // Starts the status sequence: the texts are announced one after another through ChangeStatus,
    // the whole taking at most ALL_TIME seconds of game time, and EndShowStatus ends it. An
    // interstitial loaded meanwhile ends it at the next half-second tick (`isProcess` off), or
    // lets the remaining texts change every 2 or 3 seconds (`isProcess` on).
    void SetStatusInside(std::vector<std::string> statuses, bool isProcess);

    // --- messages of the native service (registered by these names on the object)
    void onAdEvent(const std::string& json);
    void onPolicyHandler(const std::string& json);
    void onShareHandler(const std::string& json);
    void onInternetConnection(const std::string& text);
    void onCrossClicked();
    void AdDisabledMessageHandler(const std::string& message);
    void AdEnabledMessageHandler(const std::string& message);
    void onInterstitialLoaded();
    void onInterstitialFailed();
    void CheckStatusPolicy(const std::string& check);
    // onInterstitialFailed on Instance, when there is one.
    static void onInterstitialFailedStatic();

    // --- debug menu
    // Draws the menu (built on first use) into the current engine's interface, or into `gui`.
    void DrawDebugMenu();
    void DrawDebugMenu(platform::Gui& gui);
    // DebugMenu off and the menu back at its main folder.
    void CloseDebugMenu();
    // newMenu, made first for the current engine's screen size when there is none yet.
    static Menu& GetMenu();

    // --- plug-in start, run once the configuration is loaded
    void LoadPlugin();

    // --- engine hooks
    void awake() override;
    void update() override;
    void on_gui(platform::Gui& gui) override;
    void on_destroy() override;

    // --- injectable for tests
    // Today's day of the year, 1 to 366, in local time. Tests put a fixed day here; empty: the
    // device's date.
    static inline std::function<int()> todayProvider;
    static int TodayDayOfYear();
    // Makes the status intervals repeatable.
    static void SeedRandom(std::uint32_t seed);

    // --- for tests: back to a fresh process (no instance, lists empty, flags and overrides at
    // their defaults, no menu, the day from the device).
    static void ResetForTests();

private:
    static void interstitialLoadedEvent();
    static void interstitialFailedEvent() {}
    void OverrideCopy(bool atStart);
    void AutoInterstitialSwitch();
    void NewLevelCheck();
    void NextStatus();
    platform::Routine StatusTimer(float interval);
    void OnLevelLoaded(platform::Scene& scene);
    void RegisterMessages();

    bool removed_ = false;                     // this copy removes itself and takes no further part
    std::size_t scene_loaded_auto_pause_ = 0;  // engine listener added at start when AutoPause
    std::size_t scene_loaded_level_ = 0;       // engine listener for the level-loaded re-pause
    platform::Engine* listened_engine_ = nullptr;
};

}  // namespace VoxEvents
