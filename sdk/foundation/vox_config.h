/*
 * Keeps configuration in static fields that the whole process shares, next to plain records of
 * nearly the same shape that carry the values out. The holders can tell an unset array from an
 * empty one; the records mostly use plain vectors, which cannot. Each holder has its own Reset, so
 * a complete return to the unread state takes both calls. Nothing here locks, so access from
 * several threads has to be ordered by the callers.
 */
#pragma once
// The project and build configuration as read from "vox_project.txt" and "vox_builds.txt": two
// process-wide holders, filled once per process by the configuration reader, and the snapshot
// records that callers get (fresh copies, apart from the shared scene list).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct CustomQualitySetting {
    int32_t ram = 0;
    int32_t qualityLevel = 0;
    int32_t masterTextureLimit = 0;
};

struct banPos {
    std::string x;
    std::string y;
};

// Unset texts are empty; unset arrays are nothing (which differs from an empty array).
struct VoxProjectInfoInside {
    // An optional keeps "not set" apart from "set to an empty list"; test it before reading the
    // vector.
    static inline std::optional<std::vector<std::string>> availableLanguages;
    static inline std::optional<std::vector<CustomQualitySetting>> customQualitySettings;
    static inline std::string bannerMethod;
    static inline banPos bannerPosition;
    static inline std::string orientation;
    static inline std::optional<std::vector<std::string>> resolutions;
    static inline bool disableAutoInterstitial = false;
    static inline bool crossAd = false;
    // These three ids exist only in the holder; VoxProjectInfo has no fields for them.
    static inline int32_t app_id = 0;
    static inline int32_t balancer_app_id = 0;
    static inline int32_t offers_app_id = 0;
    static inline bool advertisingAtTheStart = false;
    static inline float startScreenOpacity = 0;
    static inline std::optional<std::string> enableVoxLoggerConsole;
    static inline std::string customCodeDebug;
    static inline std::optional<std::vector<std::string>> debugModeForPlugins;
    static inline int32_t interstitialDelay = 0;
    // Copying this pointer shares the list itself, so a change made through one copy shows in all
    // of them.
    static inline std::shared_ptr<std::vector<std::string>> autoInterstitialScenes;  // shared; null: no list
    static inline bool eventConsole = false;
    static inline bool _loaded = false;

    // Back to the state before any read (tests run many "processes" in one).
    static void Reset();
};

struct VoxBuildParamsInside {
    static inline std::string bundle;
    static inline std::string innerID;
    static inline std::string platform;
    static inline std::optional<std::vector<std::string>> language;
    static inline std::string payment;
    static inline bool unlock = false;
    static inline bool hasBanner = false;
    static inline std::string build_type;
    static inline bool _loaded = false;

    static void Reset();
};

// Array fields are plain vectors, so an unset array and an empty one look alike here;
// enableVoxLoggerConsole stays optional and keeps the difference.
struct VoxProjectInfo {
    std::vector<std::string> availableLanguages;
    std::vector<std::string> resolutions;
    std::string bannerMethod;
    banPos bannerPosition;
    std::string orientation;
    std::vector<CustomQualitySetting> customQualitySettings;
    bool disableAutoInterstitial = false;
    bool crossAd = false;
    bool advertisingAtTheStart = false;
    float startScreenOpacity = 0;
    std::optional<std::string> enableVoxLoggerConsole;
    std::string customCodeDebug;
    std::vector<std::string> debugModeForPlugins;
    int32_t interstitialDelay = 0;
    std::shared_ptr<std::vector<std::string>> autoInterstitialScenes;
    bool eventConsole = false;
    bool _loaded = false;
};

struct VoxBuildParams {
    std::string bundle;
    std::string innerID;
    std::string platform;
    std::vector<std::string> language;
    std::string payment;
    bool unlock = false;
    bool hasBanner = false;
    std::string build_type;
    bool _loaded = false;
};

// Covers every static field of the struct; a new field must be added here too, or its value
// survives into the next simulated process.
inline void VoxProjectInfoInside::Reset() {
    availableLanguages.reset();
    customQualitySettings.reset();
    bannerMethod.clear();
    bannerPosition = {};
    orientation.clear();
    resolutions.reset();
    // _loaded drops together with the values, so it cannot stay true over emptied fields.
    disableAutoInterstitial = crossAd = advertisingAtTheStart = eventConsole = _loaded = false;
    app_id = balancer_app_id = offers_app_id = interstitialDelay = 0;
    startScreenOpacity = 0;
    enableVoxLoggerConsole.reset();
    customCodeDebug.clear();
    debugModeForPlugins.reset();
    // Releases only the holder's reference: a record that still shares the list keeps it alive and
    // unchanged.
    autoInterstitialScenes.reset();
}

inline void VoxBuildParamsInside::Reset() {
    bundle.clear();
    innerID.clear();
    platform.clear();
    // reset() rather than clear(), since an emptied vector would still count as set.
    language.reset();
    payment.clear();
    unlock = hasBanner = _loaded = false;
    build_type.clear();
}
