#pragma once
// The scheduler's records: the windows it can open, the interstitials that use them with their
// cool-down, the cycles and start interstitials of the sessions, and the mark keys.
//
// Records are assets shipped with the game (content/ScriptableObject/...), shared by pointer; the
// configuration parsers change some of their fields in memory, never on disk.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/resources/resources.h"
#include "sdk/foundation/callback_list.h"

// A window the scheduler can open: its id and the template of its scene object, copied on first show.
struct InterstitialWindow {
    std::string id;
    platform::Ref<platform::GameObject> window;  // the template (kept inactive)
    CallbackList<bool> onChangeStatus;

    // Asks the window controller to show (true) or close (false) this window.
    void ActivateInterstitialWindow(bool status);
};

class InterstitialData {
public:
    std::string id;                                          // the id used in the configuration
    std::int32_t interval = 60;                              // seconds of cool-down after this window
    std::shared_ptr<InterstitialWindow> interstitialWindow;  // the window shown for it

    const std::string& Id() const { return id; }
    std::int32_t Interval() const { return interval; }
    void Interval(std::int32_t value) { interval = value; }
    // Starts the global interstitial cool-down with `interval`.
    void AddTime() const;
};
using InterstitialDataPtr = std::shared_ptr<InterstitialData>;

struct InterstitialCyclesData {
    std::int32_t NumberOfVersion = 0;  // the cycle's position in "Cycles"
    std::vector<InterstitialDataPtr> interstitialData;
};

struct StartInterstitialData {
    std::int32_t NumberOfVersion = 0;
    InterstitialDataPtr interstitialData;  // or none
};

struct InterstitialKey {
    std::string key;
    bool isShowing = false;  // may this mark show an interstitial
};

struct MarkData {
    static constexpr const char* PATH = "ScriptableObject/Mark/MarkData";
    std::vector<InterstitialKey> InterstitialKeys;

    // The asset of the resources, one object per process while anyone holds it (changes made in
    // memory stay with it); none when the resource is missing or not a mark list.
    static std::shared_ptr<MarkData> Load(platform::Resources& resources);
    // The asset of the current engine's resources; none without an engine.
    static std::shared_ptr<MarkData> Load();
    // Reads {"InterstitialKeys": [{"key": "...", "isShowing": true}, ...]}; none for other texts.
    static std::optional<MarkData> Parse(const std::string& text);
};

// The interstitial records of a resource folder ("ScriptableObject/Interstitial"), each a JSON
// text {"id": "...", "interval": 60, "window": "window id"}, in path order; a record whose window is
// not in `windows` gets none, and a text that is not a record is left out with an error in the log.
std::vector<InterstitialDataPtr> LoadInterstitialDatas(
    const platform::Resources& resources, const std::string& folder,
    const std::map<std::string, std::shared_ptr<InterstitialWindow>>& windows);
