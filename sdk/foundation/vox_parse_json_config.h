#pragma once
// The configuration reader: the scene object "VoxConfigsParser" that reads "vox_builds.txt" and
// "vox_project.txt" from the raw-files folder once per process, validates them field by field into
// the holders of vox_config.h, and releases the callbacks waiting in isParseEnd once both are in.
//
// A required field that is missing, empty or outside its allowed values is fatal: the reader logs
// the file and the field at error level and quits the application. Optional fields fall back to
// their defaults silently.
//
// Cases the field messages do not name are reported as "File reading error! Message: " followed by
// a message naming file and field, then the application quits; the same in the file path and in
// the fetch path (a folder address holding "://"):
//   - the file cannot be read, or the fetch fails: the reason (the adapter's error text for a fetch);
//   - a required text field that holds another kind: "<file>: <where>: <key> field is not a string!";
//   - `unlock` / `has_banner` missing or not a JSON boolean: "... unlock field is missing!" /
//     "... unlock field is not a boolean!";
//   - an element of a required array that has no text form (not a string or number):
//     "<file>: <where>: <key>[<index>] is neither a string nor a number!".
// These also set the file's error flag. An empty `build_params` array, or one whose first element
// is no object, fails as "vox_builds.txt: build_params field parsing failed!".
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"
#include "sdk/foundation/vox_config.h"
#include "sdk/foundation/vox_logger.h"

class VoxParseJsonConfig : public platform::ComponentOf<VoxParseJsonConfig> {
public:
    static constexpr const char* OBJECT_NAME = "VoxConfigsParser";
    static constexpr const char* PROJECT_FILE_NAME = "vox_project.txt";
    static constexpr const char* BUILDS_FILE_NAME = "vox_builds.txt";

    // Keys of "vox_project.txt": inside project_info, then the root keys in file order.
    static constexpr const char* PROJECT_INFO_KEY = "project_info";
    static constexpr const char* AVAILABLE_LANGUAGES_KEY = "available_languages";
    static constexpr const char* QUALITY_SETTINGS_KEY = "quality_settings";
    static constexpr const char* RAM_KEY = "ram";
    static constexpr const char* QUALITY_LEVEL_KEY = "quality_level";
    static constexpr const char* MASTER_TEXTURE_LIMIT_KEY = "master_texture_limit";
    static constexpr const char* BANNER_METHOD_KEY = "banner_method";
    static constexpr const char* BANNER_POSITION_KEY = "banner_position";
    static constexpr const char* BANNER_POSITION_X_KEY = "x";
    static constexpr const char* BANNER_POSITION_Y_KEY = "y";
    static constexpr const char* ORIENTATION_KEY = "orientation";
    static constexpr const char* RESOLUTION_KEY = "resolutions";
    static constexpr const char* DISABLE_AUTO_INTERSTITIAL_KEY = "disable_auto_interstitial";
    static constexpr const char* CROSS_AD_KEY = "cross_ad";
    static constexpr const char* APP_ID = "app_id";
    static constexpr const char* BALANCER_APP_ID = "balancer_app_id";
    static constexpr const char* OFFERS_APP_ID = "offers_app_id";
    static constexpr const char* AD_AT_THE_START_KEY = "advertising_at_the_start";
    static constexpr const char* START_SCREEN_OPACITY_KEY = "start_screen_opacity";
    static constexpr const char* ENABLE_VOXLOGGER_CONSOLE_KEY = "enable_voxlogger_console";
    static constexpr const char* CUSTOM_CODE_DEBUG_KEY = "custom_code_debug";
    static constexpr const char* DEBUG_MODE_FOR_PLUGINS_KEY = "debug_mode_for_plugins";
    static constexpr const char* INTERSTITIAL_DELAY_KEY = "interstitial_delay";
    static constexpr const char* AUTO_INTERSTITIAL_SCENES_KEY = "auto_interstitial_scenes";
    static constexpr const char* EVENT_CONSOLE = "event-console";

    // Keys of "vox_builds.txt".
    static constexpr const char* BUILD_PARAMS_KEY = "build_params";
    static constexpr const char* BUNDLE_KEY = "bundle";
    static constexpr const char* INNER_ID_KEY = "innerID";
    static constexpr const char* PLATFORM_KEY = "platform";
    static constexpr const char* LANGUAGE_KEY = "language";
    static constexpr const char* PAYMENT_KEY = "payment";
    static constexpr const char* UNLOCK_KEY = "unlock";
    static constexpr const char* HAS_BANNER_KEY = "has_banner";
    static constexpr const char* BUILD_TYPE_KEY = "build_type";

    // Allowed values, compared with exact, case-sensitive equality.
    static inline const std::vector<std::string> validValuesBannerPositionX{"left", "center", "right"};
    static inline const std::vector<std::string> validValuesBannerPositionY{"top", "center", "bottom"};
    static inline const std::vector<std::string> validValuesBuildType{"release", "test", "screenshot"};
    static inline const std::vector<std::string> validValuesBannerMethod{"none", "file", "check", "mapp",
                                                                         "xml",  "del",  "script"};
    static inline const std::vector<std::string> validValuesOrientation{"ll", "lr", "p", "pud", "ar"};

    // --- process-wide state
    static inline platform::Ref<VoxParseJsonConfig> instance;  // the one live reader; null until one starts
    static inline bool isInit = false;                         // both files loaded, callbacks released
    static inline std::vector<std::function<void()>> Init;     // waiting for the end of loading, in order
    static inline bool projectInfoError = false;               // an error met in the last project parse
    static inline bool buildParamsError = false;               // an error met in the last build parse
    static inline bool printDebug = false;                     // trace lines with Log; off
    // Folder (or address holding "://") the two files are read from; empty: each file from the
    // first of the engine's content folders that holds it (Resources::raw_file). Set by the
    // configuration check command and by tests.
    static inline std::string configFolder;
    static const VoxLogger& logger();  // prefix "VoxConfigParser: "

    // Start of the reader: the first one becomes `instance`, survives scene changes and starts the
    // loading of "vox_builds.txt", then "vox_project.txt"; any later one removes its object.
    void start() override;

    // Runs `callback` at once when both files are loaded, else once when they are.
    static void isParseEnd(std::function<void()> callback);
    // For components that need the configuration: when no reader is live, a new scene object
    // "VoxConfigsParser" carrying one is created (in the current engine), then isParseEnd. Several
    // callers in one frame may each create one; the surplus ones remove themselves at their start.
    static void WaitForConfig(std::function<void()> callback);

    // Nothing while the holder is not loaded, else a fresh snapshot (arrays copied; the scene list
    // of the project snapshot is the holder's own, shared).
    static std::optional<VoxBuildParams> GetVoxBuildParams();
    static std::optional<VoxProjectInfo> GetVoxProjectInfo();

    // True when `list` holds a text equal to `element`. A missing list is an error: logged with Log
    // as "Error IsValid. Message: ..." and answered false.
    static bool IsValid(std::string_view element, const std::vector<std::string>& list);
    static bool IsValid(std::string_view element, const std::vector<std::string>* list);

    // Called after each file's parse: once both holders are loaded, sets isInit and runs the
    // callbacks of Init in order (on the second call only, once).
    static void EndInit();

    // Path (or address) of a configuration file: the folder joined with the name.
    static std::string FilePath(const std::string& fileName);

    // --- for tests: back to a fresh process (no instance, nothing loaded, no callbacks, switches
    // off, holders cleared).
    static void ResetForTests();

    // The readers of the two files' texts, filling the holders (a field error is logged, sets
    // projectInfoError / buildParamsError and asks the engine to quit). May throw std::exception,
    // which the loader logs as a reading error.
    static void ParseProject(const std::string& text);
    static void ParseBuilds(const std::string& text);

private:
    using Parser = void (*)(const std::string& text);
    platform::Routine LoadFile(std::string fileName, Parser parse);
};
