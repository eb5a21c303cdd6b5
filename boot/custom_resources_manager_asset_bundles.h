#pragma once
// The asset-package loader: an optional start-up step that the bootstrap adds to its own object
// when `enableAssetBundles` is on. It reads the description "info.json" beside the package, loads
// the package through the engine's versioned package cache (copied in with progress, speed and
// time reported to listeners, or straight from the cache), then opens `nextSceneName` and removes
// itself, whether the package loaded or not. The package stays loaded: the scenes opened after it
// find its files before the shipped content.
//
// The package and its description lie in the raw-files folder under "AssetBundles/<platform>/".
// The desktop Linux build has the platform folder "Linux"; its raw files are plain paths (no
// scheme), so the package is copied into the cache. Raw files overlay per file, so the folder is
// the one of the first content folder that holds "AssetBundles/Linux/package".
//
// Texts of the description's values and of the loader's own messages (in the log):
//   - a value that is missing, or has no text form that converts to the field's type, logs
//     "Key '<key>' not found at info.json!\n" and the reason, and keeps the field's initial value;
//   - a scene path without "/" is listed whole in the "successfully cached" line;
//   - before any byte has come in (no rate yet) the time left reads "00:00".
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/tracked.h"
#include "sdk/foundation/callback_list.h"
#include "sdk/foundation/vox_logger.h"

namespace platform {
class PackageRequest;
}

class CustomResourcesManagerAssetBundles : public platform::ComponentOf<CustomResourcesManagerAssetBundles> {
public:
    enum class SizeUnit { B = 0, KB = 1, MB = 2, GB = 3 };

    static constexpr const char* ASSETBUNDLES_FOLDER_NAME = "AssetBundles";
    static constexpr const char* PACKAGE_NAME = "package";
    static constexpr const char* PACKAGE_MANIFEST = "package.manifest";  // read by nothing
    static constexpr const char* INFO_FILE_NAME = "info.json";

    // --- process-wide state
    static inline platform::Ref<CustomResourcesManagerAssetBundles> Instance;  // the live loader
    static inline std::string outputPath;     // the package folder; empty until a loader starts
    static inline std::string nextSceneName;  // opened after the package; set by the bootstrap every frame
    // while a package is copied in: its progress (0 to 1), speed ("2 MB/s") and time left ("00:10")
    static inline CallbackList<float> loadingProgress;
    static inline CallbackList<std::string> loadingSpeed, loadingTime;
    // The bootstrap's logger ("CustomResourceManager: ").
    static const VoxLogger& voxLogger();

    // --- per loader
    std::shared_ptr<platform::PackageRequest> www;  // the current request
    int packagesCount = 1;                          // always 1
    int version = 1;                                // given to the cache
    std::uint32_t checksum = 0;                     // CRC-32 given to the cache; 0 checks none
    double size = 0;                                // bytes as read, then in sizeUnit
    SizeUnit sizeUnit = SizeUnit::B;
    float currentLoadingTime = 0.01f;  // seconds since the copy started
    bool isCached = false;             // the cache held the package already

    // The package folder: the raw-files folder + "AssetBundles/<platform>", with the platform's
    // address prefix unless `isForEditor` (none on Linux).
    static std::string GetAssetBundlePath(bool isForEditor);
    // The platform folder name ("Linux" here), or nothing on a platform without one.
    static std::optional<std::string> GetPlatform();

    void start() override;
    void on_disable() override;  // drops www

    // The steps, public for tests.
    // While size / 1024 >= 1 and the unit is below GB: one unit up, size / 1024 rounded to 2 decimals.
    void NormalizeSize();
    static const char* SizeUnitName(SizeUnit unit);
    // "AssetBundle size: 4.77 MB, version: 3"
    std::string SizeLine() const;
    // Reads the description's text into size (then normalized), version and checksum, with the
    // error lines above for each value it cannot take, and logs SizeLine().
    void TakeInfo(const std::string& text);
    // The texts raised to loadingSpeed and loadingTime at progress `p`.
    std::string SpeedText(float p) const;
    std::string TimeText(float p) const;

    static void ResetForTests();  // the process-wide state back to its start

private:
    platform::Routine LoadingRoutine();
    platform::Routine ReadInfo();
    platform::Routine DownloadAndCache();
    platform::Routine Timer();
    platform::Routine Progress();
};
