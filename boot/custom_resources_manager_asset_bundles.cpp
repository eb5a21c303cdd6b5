/*
 * Loads the package that holds the game's next scene and then opens that scene. The routine
 * started by start() reads info.json for size, version and checksum, asks the package cache
 * whether the package is present, and loads it with those values. While an uncached package loads,
 * one routine counts seconds and another reports progress, speed and remaining time to listeners
 * each frame, both through shared members. Problems with the info file or the package are logged
 * and do not stop the sequence. At the end the component removes itself and leaves the bootstrap's
 * object in place.
 */
#include "boot/custom_resources_manager_asset_bundles.h"

#include "boot/custom_resources_manager.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/net/web_request.h"
#include "platform/packages/package_system.h"
#include "sdk/foundation/vox_json.h"

namespace {

namespace fs = std::filesystem;
using Value = VoxJSON::Value;

// Rounds to `digits` decimals, halves to even, as the SDK's numbers always rounded.
double round_to(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    // A scaled value of 1e16 or more is beyond the range where a double has a fractional part, so
    // there is nothing to round; infinities and NaN also pass through unchanged.
    if (!std::isfinite(value) || std::fabs(value) * scale >= 1e16) return value;
    // std::nearbyint follows the current rounding mode, by default halves to even: 0.125 with two
    // digits scales to 12.5 and gives 0.12.
    return std::nearbyint(value * scale) / scale;
}

// The shortest text that reads back the same ("4.77", "2", "99.9").
std::string number_text(double value) { return VoxJSON::JsonEncode(Value(value)).value_or("NaN"); }

// A value's text form: a text as it is, a number as the writer writes it, a boolean as "True" or
// "False"; nothing for null, lists and tables.
std::optional<std::string> text_form(const Value& value) {
    if (const auto* s = value.as_string()) return *s;
    if (value.is_number()) return VoxJSON::JsonEncode(value);
    if (const auto* b = value.as_bool()) return *b ? "True" : "False";
    return std::nullopt;
}

// The text between surrounding spaces, without one leading "+".
std::string_view number_part(const std::string& text) {
    // The result is a view into `text`, so it is valid only as long as that string lives.
    std::string_view t(text);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    // std::from_chars rejects a leading plus, so "+5" is cut to "5". "+-5" is kept whole and
    // therefore still fails.
    if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
    return t;
}

// Strict conversion: the whole trimmed text has to be consumed, so "12abc" and an empty text
// throw, and so does a number outside T's range, such as 4294967296 for an unsigned 32-bit value.
template <class T>
T convert(const std::string& text, const char* kind) {
    const std::string_view t = number_part(text);
    T value{};
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    bool ok = error == std::errc() && end == t.data() + t.size() && !t.empty();
    // std::from_chars also accepts "inf" and "nan" for floating types, which are useless as a
    // size.
    if constexpr (std::is_floating_point_v<T>) ok = ok && std::isfinite(value);
    if (!ok) throw std::runtime_error("\"" + text + "\" is not " + kind);
    return value;
}

// The member's text form converted by `convert`; std::runtime_error with the reason otherwise.
template <class T>
T read_key(const VoxJSON::Object* info, const char* key, const char* kind) {
    if (!info) throw std::runtime_error("info.json holds no JSON object");
    auto it = info->find(key);
    if (it == info->end()) throw std::runtime_error("the key is missing");
    // Going through text lets a quoted "12" and a bare 12 read alike.
    const auto text = text_form(it->second);
    if (!text) throw std::runtime_error("its value has no text form");
    return convert<T>(*text, kind);
}

}  // namespace

const VoxLogger& CustomResourcesManagerAssetBundles::voxLogger() {
    return CustomResourcesManager::voxLogger();
}

std::optional<std::string> CustomResourcesManagerAssetBundles::GetPlatform() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
    return "OSX";
#elif defined(_WIN32)
    return "Windows";
#elif defined(__linux__)
    return "Linux";  // the desktop build's own folder
#else
    return std::nullopt;
#endif
}

std::string CustomResourcesManagerAssetBundles::GetAssetBundlePath(bool isForEditor) {
    const auto platformName = GetPlatform();
    // Callers get an empty string here, not an exception.
    if (!platformName) return {};  // no folder to form: the loader is not for this platform
    // raw files are plain paths on this platform: no address prefix, editor or not
    (void)isForEditor;
    const std::string prefix;
    const std::string inner = std::string(ASSETBUNDLES_FOLDER_NAME) + "/" + *platformName;
    // The build-time content folder is the fallback when no engine is running or the resource
    // lookup below throws.
    fs::path folder = fs::path(MR_CONTENT_DIR) / "raw" / inner;
    if (auto* engine = platform::Engine::current()) {
        try {
            // The lookup is made for the package file itself, and its parent is then the folder
            // wanted.
            folder = engine->resources().raw_file(inner + "/" + PACKAGE_NAME).parent_path();
        } catch (const platform::ResourceError&) {
            // no content folders: the shipped place
        }
    }
    return prefix + folder.string();
}

const char* CustomResourcesManagerAssetBundles::SizeUnitName(SizeUnit unit) {
    switch (unit) {
        case SizeUnit::B:
            return "B";
        case SizeUnit::KB:
            return "KB";
        case SizeUnit::MB:
            return "MB";
        case SizeUnit::GB:
            return "GB";
    }
    return "B";
}

void CustomResourcesManagerAssetBundles::NormalizeSize() {
    // Each step divides by 1024 and rounds to two decimals, so rounding carries into the next one:
    // 5000000 B becomes 4882.81 KB and then 4.77 MB. GB is the last unit, and a larger size simply
    // stays a bigger number of GB.
    while (size / 1024 >= 1 && sizeUnit != SizeUnit::GB) {
        sizeUnit = static_cast<SizeUnit>(static_cast<int>(sizeUnit) + 1);
        size = round_to(size / 1024, 2);
    }
}

std::string CustomResourcesManagerAssetBundles::SizeLine() const {
    return "AssetBundle size: " + number_text(size) + " " + SizeUnitName(sizeUnit) +
           ", version: " + std::to_string(version);
}

std::string CustomResourcesManagerAssetBundles::SpeedText(float p) const {
    // the size counts as megabytes here, whatever its unit
    const double per = static_cast<double>(currentLoadingTime * static_cast<float>(packagesCount));
    // This is the average since the start, not the current rate. With size 100, progress 0.5, one
    // package and 10 seconds it gives "5 MB/s".
    const double v = round_to(size * p / per, 1);
    // A rounded value of 1 or less is shown in KB/s: the same load after 100 seconds gives 0.5 and
    // reads "500 KB/s".
    if (v > 1) return number_text(v) + " MB/s";
    return number_text(round_to(size * 1000 * p / per, 1)) + " KB/s";
}

std::string CustomResourcesManagerAssetBundles::TimeText(float p) const {
    const double remaining = size * (1.0f - p / static_cast<float>(packagesCount));
    const double rate =
        size * p / static_cast<double>(currentLoadingTime * static_cast<float>(packagesCount));
    // Divides what is left by the average rate so far. With size 100, progress 0.25, one package
    // and 30 seconds, 75 remain at about 0.83 per second, which is 90 seconds and reads "01:30".
    const double left = std::nearbyint(remaining / rate);
    // before the first byte there is no rate to tell the time by
    const long long r = std::isfinite(left) && std::fabs(left) < 1e15 ? static_cast<long long>(left) : 0;
    // A negative estimate is shown as zero. Minutes are not split into hours, so two hours read
    // "120:00".
    const long long minutes = std::max(0LL, r / 60);
    const long long seconds = std::max(0LL, r % 60);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, seconds);
    return text;
}

void CustomResourcesManagerAssetBundles::start() {
    if (auto* live = Instance.get(); live && live != this) {
        // only this component goes: it shares its object with the bootstrap
        engine().destroy(*this);
        return;
    }
    Instance = *this;
    // Set before the routine starts, because the routine builds the paths of the info file and the
    // package from it.
    outputPath = GetAssetBundlePath(false);
    start_routine(LoadingRoutine());
}

// Clearing the handle ends the loop in Progress(). DownloadAndCache() waits on its own copy of the
// request and does not depend on this member.
void CustomResourcesManagerAssetBundles::on_disable() { www.reset(); }

// The order matters: ReadInfo() supplies the version and checksum for the load, and the cache
// lookup decides whether the cache is cleared and progress reported. The scene load follows
// whatever the download's outcome.
platform::Routine CustomResourcesManagerAssetBundles::LoadingRoutine() {
    co_await ReadInfo();
    const std::string address = (fs::path(outputPath) / PACKAGE_NAME).string();
    try {
        isCached = engine().system<platform::PackageSystem>().cache().find(address).has_value();
    } catch (const std::exception& e) {
        platform::Log::instance().exception(e.what());
        voxLogger().LogError(std::string("AssetBundle loading error!\n") + e.what());
        // A failed lookup counts as "not cached", so the package takes the full download path.
        isCached = false;
    }
    co_await DownloadAndCache();
    engine().load_scene(nextSceneName);
    engine().destroy(*this);
}

platform::Routine CustomResourcesManagerAssetBundles::ReadInfo() {
    const std::string file = (fs::path(outputPath) / INFO_FILE_NAME).string();
    platform::WebResponse response;
    if (file.find("://") != std::string::npos) {
        // an address: fetched on a worker thread, polled once a frame
        platform::WebRequest request;
        request.url = file;
        auto fetch = platform::AsyncWebRequest::start(std::move(request));
        auto fetched = platform::wait_until_done(fetch);  // named: see wait_until in routine.h
        co_await fetched;
        response = fetch->response();
    } else {
        // a plain path, as raw files are here: read at once
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            // errno is read straight after the failed open, before another call can change it.
            response.error = "cannot read " + file + ": " + std::strerror(errno);
        } else {
            response.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (in.bad()) response.error = "cannot read " + file;
        }
    }
    if (!response.ok()) {
        voxLogger().LogError(response.error);
        voxLogger().Log(SizeLine());
    } else {
        TakeInfo(response.text);
    }
}

// The three keys are read independently. A missing or malformed one is logged and its member keeps
// the value it had, while the others are still taken. Text that does not decode to an object
// leaves `info` null, and read_key() turns that into the same logged error for each key.
void CustomResourcesManagerAssetBundles::TakeInfo(const std::string& text) {
    const auto decoded = VoxJSON::JsonDecode(text);
    const VoxJSON::Object* info = decoded ? decoded->as_object() : nullptr;
    try {
        size = read_key<double>(info, "size", "a number");
        NormalizeSize();
    } catch (const std::exception& e) {
        voxLogger().LogError(std::string("Key 'size' not found at info.json!\n") + e.what());
        // read_key() throws before the assignment, so this brings the size already held into a
        // readable unit for the log line.
        NormalizeSize();
    }
    try {
        version = read_key<std::int32_t>(info, "version", "a 32-bit integer");
    } catch (const std::exception& e) {
        voxLogger().LogError(std::string("Key 'version' not found at info.json!\n") + e.what());
    }
    try {
        checksum = read_key<std::uint32_t>(info, "checksum", "an unsigned 32-bit integer");
    } catch (const std::exception& e) {
        voxLogger().LogError(std::string("Key 'checksum' not found at info.json!\n") + e.what());
    }
    voxLogger().Log(SizeLine());
}

platform::Routine CustomResourcesManagerAssetBundles::DownloadAndCache() {
    auto& packages = engine().system<platform::PackageSystem>();
    // Clears every cached package, not just an older copy of this one, before the new download
    // starts.
    if (!isCached) packages.cache().clear_all();
    auto request = packages.load((fs::path(outputPath) / PACKAGE_NAME).string(), version, checksum);
    // Progress() polls this member, so it has to be set before that routine is started.
    www = request;
    // A cached package starts neither routine, so its listeners hear nothing.
    if (!isCached) {
        start_routine(Timer());
        start_routine(Progress());
    }
    // The lambda captures the request by value, so the wait does not depend on `www`, which
    // on_disable() may clear.
    auto loaded = platform::wait_until_fn([request] { return request->is_done(); });
    co_await loaded;
    if (!request->error().empty()) {
        voxLogger().LogError(request->error());
        co_return;
    }
    const auto package = request->package();
    // A package can load without error and still hold no scene; that is reported as a failure as
    // well.
    if (!package || package->scene_paths().empty()) {
        voxLogger().LogError("AssetBundle is empty!");
        co_return;
    }
    std::string line = "AssetBundle successfully cached: \n";
    for (const auto& path : package->scene_paths()) {
        const auto slash = path.rfind('/');
        line += (slash == std::string::npos ? path : path.substr(slash)) + "\n";
    }
    voxLogger().Log(line);
}

platform::Routine CustomResourcesManagerAssetBundles::Timer() {
    for (;;) {
        // Counted before the wait, so the first second already reads 1 and the speed and time
        // formulas do not divide by zero once this has run.
        currentLoadingTime += 1;
        co_await platform::wait_seconds(1);
    }
}

platform::Routine CustomResourcesManagerAssetBundles::Progress() {
    while (www) {
        const float p = www->progress();
        // Each listener list is checked first, so the speed and time texts are built only when
        // someone receives them.
        if (!loadingProgress.IsEmpty()) loadingProgress.Invoke(p);
        if (!loadingSpeed.IsEmpty()) loadingSpeed.Invoke(SpeedText(p));
        if (!loadingTime.IsEmpty()) loadingTime.Invoke(TimeText(p));
        co_await platform::next_frame();
    }
}

void CustomResourcesManagerAssetBundles::ResetForTests() {
    // These members are static and outlast a test's engine; a listener left behind would be called
    // by the next test's load.
    Instance = nullptr;
    outputPath.clear();
    nextSceneName.clear();
    loadingProgress.Clear();
    loadingSpeed.Clear();
    loadingTime.Clear();
}
