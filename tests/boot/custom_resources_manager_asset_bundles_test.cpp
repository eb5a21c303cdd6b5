/*
 * Runs the package loader on real files in a temporary folder and checks what it logs, reports and
 * opens. SetUp writes a small level and packs it; run() then starts a fresh engine in the boot
 * scene, lets the loader lead to "menu" and gathers its static progress, speed and time events in
 * a Run. The cache folder lies on disk beside the content and outlives an engine, which is how a
 * second run can find what the first one copied. The listener keeps adding to log_ across runs, so
 * a test that runs the program repeatedly clears it in between. The text test at the end needs
 * neither files nor an engine.
 */
#include "boot/custom_resources_manager_asset_bundles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/packages/package.h"
#include "platform/packages/package_system.h"

namespace {
namespace fs = std::filesystem;
using Loader = CustomResourcesManagerAssetBundles;

// A content folder holding a level package in raw/AssetBundles/Linux/, and a run of the program: an
// engine on the simulated clock with the boot scene (one object carrying the loader) and "menu",
// which notes the ground map it finds for the packaged level.
class AssetBundlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Log::instance().set_echo_to_stderr(false);
        // The process id and the test's name keep tests running side by side out of each other's
        // folders. A leftover folder of the same name is removed before use.
        root_ = fs::temp_directory_path() / ("mr_asset_bundles_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        std::string track;  // text that does not compress away: the package is a few KB
        // A linear congruential generator with a fixed seed, so the text is the same in each run.
        // Its top four bits pick the digit, as the low bits of such a generator repeat after short
        // periods. One hex digit carries four bits, which leaves a compressor about half of the
        // 6000 bytes at best. The multiplication relies on unsigned wrap-around.
        for (unsigned x = 12345; track.size() < 6000; x = x * 1103515245u + 12345u)
            track += "0123456789abcdef"[x >> 28];
        write(root_ / "level/midi/Tundra.txt", track);
        write(root_ / "level/maps/state_groundTundra.txt", "packaged map");
        // Comes after the two writes, because it packs what lies in the level folder at that
        // moment.
        pack({"scenes/menu"});
        // Keeps just the lines with the loader's prefix, so messages from the rest of the engine
        // cannot upset the exact comparisons. The callback holds this fixture's pointer and must
        // be removed before the fixture goes.
        log_listener_ = platform::Log::instance().add_listener([this](const platform::LogRecord& r) {
            if (r.message.starts_with("CustomResourceManager: ")) log_.push_back(r);
        });
    }
    // The listener goes first, so nothing logged during the rest of the clean-up reaches log_. The
    // loader's static state would otherwise carry over into the next test.
    void TearDown() override {
        platform::Log::instance().remove_listener(log_listener_);
        Loader::ResetForTests();
        fs::remove_all(root_);
    }

    // Lies below the "mod" folder, which run() gives to the engine as a resource folder.
    fs::path bundles() const { return root_ / "mod/raw/AssetBundles/Linux"; }
    // Creates missing parent folders and replaces an existing file. Binary mode keeps the bytes
    // exactly as given.
    static void write(const fs::path& file, std::string_view text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // The package and an info.json that describes it (or `info` as given).
    platform::WrittenPackage pack(std::vector<std::string> scenes, std::optional<std::string> info = {}) {
        // The size and checksum returned here describe the real package, even when the caller
        // supplies an info.json that says otherwise. Tests compare against them through written_.
        written_ = platform::write_package({root_ / "level", std::move(scenes)}, bundles() / "package");
        write(bundles() / "info.json",
              info ? *info
                   : "{\"size\": " + std::to_string(written_.size) +
                         ", \"version\": 1, \"checksum\": " + std::to_string(written_.checksum) + "}");
        return written_;
    }

    // What one run left behind. The engine is kept too, so a test can step it further or look into
    // its cache.
    struct Run {
        std::unique_ptr<platform::Engine> engine;
        std::vector<float> progress;
        std::vector<std::string> speeds, times;
        std::vector<float> loading_times;  // the loader's currentLoadingTime at each progress report
        std::string menu_map;              // what "menu" found at maps/state_groundTundra
        bool reached_menu = false;
        std::size_t boot_objects = 0, live_loaders = 0;  // two frames after the start
    };
    // One run of the program from the boot scene until "menu" is open (and a second more).
    std::unique_ptr<Run> run(int loaders = 1, std::size_t bytes_per_frame = 256) {
        // The loader's settings and events are static and outlive an engine, so each run begins by
        // resetting them. The next scene is named after the reset and before the boot scene is
        // loaded.
        Loader::ResetForTests();
        Loader::nextSceneName = "menu";
        // The callbacks below hold a raw pointer to this object. It lives on the heap so that
        // returning the unique_ptr leaves its address unchanged.
        auto r = std::make_unique<Run>();
        // Each frame advances the simulated clock by a sixtieth of a second, so 60 frames are one
        // second for the loader whatever the real speed.
        r->engine = std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(1.0 / 60.0));
        auto& engine = *r->engine;
        engine.resources().add_folder(root_ / "mod");
        auto& packages = engine.system<platform::PackageSystem>();
        packages.set_cache_folder(root_ / "cache");
        // Sets how long the copy takes: at 256 bytes a frame a package of 4096 bytes needs 16
        // frames, at 32 bytes it needs 128.
        packages.cache().set_bytes_per_poll(bytes_per_frame);  // a few frames of copying
        engine.register_scene("SceneCustomCode", [loaders](platform::Engine& e) {
            for (int i = 0; i < loaders; ++i) {
                auto& boot = e.create_object("CustomResourcesManager");
                boot.add_component<Loader>();
            }
        });
        // The lookup happens as the scene opens, so it shows whether the package was already
        // available then. "none" stands for a map that was not found.
        engine.register_scene("menu", [run = r.get()](platform::Engine& e) {
            e.create_object("menuPanel");
            run->menu_map = e.resources().try_load_text("maps/state_groundTundra").value_or("none");
        });
        // Adds to both lists on each report, so the same index in them means the same moment. A
        // report with no live loader is noted as -1.
        Loader::loadingProgress.Add([run = r.get()](float p) {
            run->progress.push_back(p);
            run->loading_times.push_back(Loader::Instance ? Loader::Instance->currentLoadingTime : -1);
        });
        Loader::loadingSpeed.Add([run = r.get()](std::string s) { run->speeds.push_back(std::move(s)); });
        Loader::loadingTime.Add([run = r.get()](std::string s) { run->times.push_back(std::move(s)); });
        // Scene 0 is the boot scene, the first one registered.
        engine.load_scene(0);
        engine.run_frames(2);
        // Counted before the run goes on, since opening "menu" takes the boot scene's objects
        // away. Objects and components are counted separately because a surplus loader removes its
        // component and not its object.
        r->boot_objects = engine.find_all("CustomResourcesManager").size();
        for (auto* o : engine.find_all("CustomResourcesManager"))
            r->live_loaders += o->get_components<Loader>().size();
        // Gives up after 2000 frames, about 33 simulated seconds, so a loader that gets stuck
        // makes a failed check and not a hanging test.
        r->reached_menu = engine.run_until(
            [&] { return engine.active_scene() && engine.active_scene()->name() == "menu"; }, 2000);
        engine.run_frames(60);
        return r;
    }
    // The listener let in only lines that start with the prefix, so cutting off its length is
    // valid for each of them.
    std::vector<std::string> log_lines(platform::LogLevel level) const {
        std::vector<std::string> lines;
        for (const auto& r : log_)
            if (r.level == level)
                lines.push_back(r.message.substr(std::string("CustomResourceManager: ").size()));
        return lines;
    }
    static std::string kb(std::uintmax_t bytes) {  // the size line's figure for a package this small
        Loader l;
        // A bare loader has version 1, the same as pack() writes by default, so the complete line
        // can be compared with the log.
        l.size = static_cast<double>(bytes);
        l.NormalizeSize();
        return l.SizeLine();
    }

    fs::path root_;
    platform::WrittenPackage written_;
    std::vector<platform::LogRecord> log_;
    platform::Log::ListenerId log_listener_ = 0;
};

TEST_F(AssetBundlesTest, TheFirstRunCopiesWithProgressTheSecondLoadsFromTheCache) {
    auto first = run();
    ASSERT_TRUE(first->reached_menu);
    EXPECT_EQ(log_lines(platform::LogLevel::error), std::vector<std::string>{});
    EXPECT_EQ(log_lines(platform::LogLevel::log),
              (std::vector<std::string>{kb(written_.size), "AssetBundle successfully cached: \n/menu\n"}));
    EXPECT_NE(kb(written_.size).find(" KB, version: 1"), std::string::npos);
    // progress frame by frame while the package is copied in, with speed and time beside it
    ASSERT_GE(first->progress.size(), written_.size / 256);
    // Equal neighbours are allowed; progress may stand still but not go back.
    EXPECT_TRUE(std::is_sorted(first->progress.begin(), first->progress.end()));
    EXPECT_LT(first->progress.front(), 0.2f);
    EXPECT_EQ(first->progress.back(), 1.0f);
    // One speed and one time belong to each progress report.
    EXPECT_EQ(first->speeds.size(), first->progress.size());
    EXPECT_EQ(first->times.size(), first->progress.size());
    for (const auto& speed : first->speeds) EXPECT_TRUE(speed.ends_with("B/s")) << speed;
    EXPECT_EQ(first->times.back(), "00:00");
    EXPECT_EQ(first->loading_times.front(), 1.01f);  // the timer ticks as the copy starts
    // the loader opened "menu", which found the package's map first, and removed itself
    EXPECT_EQ(first->menu_map, "packaged map");
    EXPECT_EQ(first->engine->find_component<Loader>(), nullptr);
    EXPECT_EQ(Loader::outputPath, bundles().string());
    const auto reports = first->progress.size();
    first->engine->run_frames(30);
    EXPECT_EQ(first->progress.size(), reports);  // the routines went with the loader
    const auto entry =
        first->engine->system<platform::PackageSystem>().cache().find((bundles() / "package").string());
    // The entry's folder is used further down, so the test stops here if the package was not
    // cached.
    ASSERT_TRUE(entry);
    // Ends the first engine before the second starts, as with two separate runs of the program:
    // what the second finds must come from the disk.
    first.reset();

    // a mark in the cache shows whether the second run clears it
    write(entry->folder / "files/mark.txt", "kept");
    // Without this the first run's lines would still be in the list compared below.
    log_.clear();
    auto second = run();
    ASSERT_TRUE(second->reached_menu);
    EXPECT_EQ(log_lines(platform::LogLevel::log),
              (std::vector<std::string>{kb(written_.size), "AssetBundle successfully cached: \n/menu\n"}));
    // Nothing is copied, so there is nothing to report, although the log reads the same as after a
    // copy.
    EXPECT_TRUE(second->progress.empty());
    EXPECT_TRUE(second->speeds.empty());
    EXPECT_TRUE(fs::exists(entry->folder / "files/mark.txt"));
    EXPECT_EQ(second->menu_map, "packaged map");
}

TEST_F(AssetBundlesTest, APackageWithAWrongCrcIsNotCachedAndTheMenuStillOpens) {
    // The package is intact and only the checksum in info.json is wrong. The size and version
    // differ from the real ones too, which shows that the logged line takes them from info.json.
    pack({"scenes/menu"}, "{\"size\": 2048, \"version\": 4, \"checksum\": 12345}");
    auto r = run(1, 32);  // copied over more than two seconds
    ASSERT_TRUE(r->reached_menu);
    EXPECT_EQ(log_lines(platform::LogLevel::log),
              std::vector<std::string>{"AssetBundle size: 2 KB, version: 4"});
    EXPECT_EQ(log_lines(platform::LogLevel::error),
              std::vector<std::string>{"package " + (bundles() / "package").string() +
                                       ": CRC-32 mismatch: expected 12345, the package has " +
                                       std::to_string(written_.checksum) + "; not cached"});
    // The refused copy must not stay behind, or a later run could load it from the cache.
    EXPECT_FALSE(r->engine->system<platform::PackageSystem>().cache().find((bundles() / "package").string()));
    EXPECT_EQ(r->menu_map, "none");
    // it was copied, then refused; the timer counted every second of the copy from 1.01
    ASSERT_GT(r->progress.size(), 120u);
    // Follows the expected timer: frames 0 to 59 must read 1.01, frames 60 to 119 read 2.01, and
    // frame 120 reads 3.01. The value is built up by adding ones because the comparison below is
    // exact.
    float seconds = 0.01f;
    for (std::size_t frame = 0; frame < r->loading_times.size(); ++frame) {
        if (frame % 60 == 0) seconds += 1;
        ASSERT_EQ(r->loading_times[frame], seconds) << "frame " << frame;
    }
}

TEST_F(AssetBundlesTest, BadInputIsLoggedAndTheNextSceneStillOpens) {
    const std::string address = (bundles() / "package").string();
    // The files are made by a function and not up front, since the cases share one folder and each
    // must set it up just before its own run.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> logs, errors;
        std::string menu_map;
    };
    // Gives the size of an intact package before any case has run. It is written outside the
    // content folder, so the loader does not come across it.
    const auto written = platform::write_package({root_ / "level", {"scenes/menu"}}, root_ / "spare");
    // The cases split in two. A missing or unusable value in info.json costs an error line and
    // falls back to size 0, version 1 and no checksum comparison, and the package still loads. A
    // package that cannot be read leaves "menu" without the map.
    const Case cases[] = {
        {"no info.json",
         [&] {
             pack({"scenes/menu"});
             fs::remove(bundles() / "info.json");
         },
         {"AssetBundle size: 0 B, version: 1", "AssetBundle successfully cached: \n/menu\n"},
         {"cannot read " + (bundles() / "info.json").string() + ": No such file or directory"},
         "packaged map"},
        {"broken info.json",
         [&] { pack({"scenes/menu"}, "{\"size\": 15"); },
         {"AssetBundle size: 0 B, version: 1", "AssetBundle successfully cached: \n/menu\n"},
         {"Key 'size' not found at info.json!\ninfo.json holds no JSON object",
          "Key 'version' not found at info.json!\ninfo.json holds no JSON object",
          "Key 'checksum' not found at info.json!\ninfo.json holds no JSON object"},
         "packaged map"},
        {"values of the wrong kind",
         [&] { pack({"scenes/menu"}, "{\"size\": \"1536\", \"version\": 2.5, \"checksum\": -1}"); },
         {"AssetBundle size: 1.5 KB, version: 1", "AssetBundle successfully cached: \n/menu\n"},
         {"Key 'version' not found at info.json!\n\"2.5\" is not a 32-bit integer",
          "Key 'checksum' not found at info.json!\n\"-1\" is not an unsigned 32-bit integer"},
         "packaged map"},
        {"not a zip",
         [&] {
             // The checksum of 0 keeps a mismatch from being the reason for the refusal. The size
             // of 9 is the length of the text that replaces the package.
             pack({"scenes/menu"}, "{\"size\": 9, \"version\": 1, \"checksum\": 0}");
             write(bundles() / "package", "not a zip");
         },
         {"AssetBundle size: 9 B, version: 1"},
         {"package " + address + ": not a readable package: Not a zip archive"},
         "none"},
        {"truncated",
         [&] {
             pack({"scenes/menu"}, "{\"version\": 1}");
             // A zip archive keeps its directory at the end, so cutting off the second half makes
             // it unreadable although its start is intact.
             fs::resize_file(bundles() / "package", written.size / 2);
         },
         {"AssetBundle size: 0 B, version: 1"},
         {"Key 'size' not found at info.json!\nthe key is missing",
          "Key 'checksum' not found at info.json!\nthe key is missing",
          "package " + address + ": not a readable package: "},
         "none"},
        {"no scene",
         [&] { pack({}, "{\"size\": 4096, \"version\": 1, \"checksum\": 0}"); },
         {"AssetBundle size: 4 KB, version: 1"},
         {"AssetBundle is empty!"},
         "packaged map"},  // loaded all the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same package address, so a good copy cached by an earlier case could
        // otherwise be loaded in place of the bad one.
        fs::remove_all(root_ / "cache");
        log_.clear();
        c.make();
        auto r = run();
        EXPECT_TRUE(r->reached_menu);
        EXPECT_EQ(log_lines(platform::LogLevel::log), c.logs);
        const auto errors = log_lines(platform::LogLevel::error);
        // Stops before the loop below could index past the expected errors, and shows the last
        // error logged.
        ASSERT_EQ(errors.size(), c.errors.size()) << (errors.empty() ? "" : errors.back());
        // Only the beginnings are compared, because the truncated case leaves the archive reader's
        // own wording open.
        for (std::size_t i = 0; i < errors.size(); ++i)
            EXPECT_TRUE(errors[i].starts_with(c.errors[i])) << errors[i];
        EXPECT_EQ(r->menu_map, c.menu_map);
        // The loader removes itself after a failure just as after a success.
        EXPECT_EQ(r->engine->find_component<Loader>(), nullptr);
    }
}

// Both loaders start in the same boot scene. One set of log lines shows that the surplus one did
// no loading of its own before it went.
TEST_F(AssetBundlesTest, ASecondLoaderRemovesItselfAndLeavesItsObject) {
    auto r = run(2);
    ASSERT_TRUE(r->reached_menu);
    EXPECT_EQ(r->boot_objects, 2u);
    EXPECT_EQ(r->live_loaders, 1u);
    EXPECT_EQ(log_lines(platform::LogLevel::log),
              (std::vector<std::string>{kb(written_.size), "AssetBundle successfully cached: \n/menu\n"}));
}

TEST(AssetBundleTexts, SizeSpeedAndTimeAsTheLoaderShowsThem) {
    struct SizeCase {
        double bytes;
        const char* line;
    };
    // The unit changes at exactly 1024: 1023 stays in bytes and 1024 becomes 1 KB. GB is the last
    // unit, so three times 1024 GB is shown as 3072 GB.
    for (const auto& c :
         std::vector<SizeCase>{{1536, "AssetBundle size: 1.5 KB, version: 1"},
                               {0, "AssetBundle size: 0 B, version: 1"},
                               {1023, "AssetBundle size: 1023 B, version: 1"},
                               {1024, "AssetBundle size: 1 KB, version: 1"},
                               {5000000, "AssetBundle size: 4.77 MB, version: 1"},
                               {3.0 * 1024 * 1024 * 1024 * 1024, "AssetBundle size: 3072 GB, version: 1"}}) {
        // A new loader for each case, since NormalizeSize overwrites the size with the scaled and
        // rounded figure.
        Loader l;
        l.size = c.bytes;
        l.NormalizeSize();
        EXPECT_EQ(l.SizeLine(), c.line) << c.bytes;
    }
    Loader steps;
    steps.size = 5000000;
    steps.NormalizeSize();
    EXPECT_EQ(steps.size, 4.77);  // 4882.81 KB on the way: each step rounds the rounded value

    struct RateCase {
        double size;
        float p, seconds;
        const char* speed;
        const char* time;
    };
    // The rate is size times progress over the seconds: 40 * 0.5 / 10.01 = 1.998, shown as 2 MB/s.
    // A rate not above 1 is multiplied by 1000, not 1024: 2 * 0.5 / 10.01 = 0.0999 gives 99.9
    // KB/s. The time is what remains at that rate: 7.5 left of 10 at 2.5 a second is 00:03. With a
    // rate of zero it reads 00:00, which avoids the division.
    for (const auto& c : std::vector<RateCase>{{40, 0.5f, 10.01f, "2 MB/s", "00:10"},
                                               {2, 0.5f, 10.01f, "99.9 KB/s", "00:10"},
                                               {20, 0.5f, 10.01f, "999 KB/s", "00:10"},  // 1 is not above 1
                                               {10, 0.5f, 125.0f, "40 KB/s", "02:05"},
                                               {10, 0.25f, 1.0f, "2.5 MB/s", "00:03"},
                                               {10, 0.0f, 1.01f, "0 KB/s", "00:00"},  // no rate yet
                                               {0, 0.5f, 1.01f, "0 KB/s", "00:00"},
                                               {10, 1.0f, 4.01f, "2.5 MB/s", "00:00"}}) {
        Loader l;
        // Set directly, without NormalizeSize, so the figure is taken as one already scaled to MB.
        l.size = c.size;
        l.currentLoadingTime = c.seconds;
        EXPECT_EQ(l.SpeedText(c.p), c.speed) << c.size << " at " << c.p;
        EXPECT_EQ(l.TimeText(c.p), c.time) << c.size << " at " << c.p;
    }
}

}  // namespace
