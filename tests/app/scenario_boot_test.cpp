// The program's start as a player sees it, on the simulated clock: the boot scene "SceneCustomCode"
// starts the plug-ins and opens build index 1, "loading", whose loader opens "menu"; scene requests
// pass through "loading" again; the bootstrap's switches, its developer menu and its keys.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/boot_scenes.h"
#include "app/desktop_controls.h"
#include "boot/custom_level_loader.h"
#include "boot/custom_resources_manager.h"
#include "boot/custom_resources_manager_asset_bundles.h"
#include "boot/date_time_utc_request_manager.h"
#include "boot/internet_checker.h"
#include "frontend/nu_loading_label.h"
#include "platform/gui/recording_gui.h"
#include "platform/packages/package.h"
#include "platform/packages/package_system.h"
#include "platform/ui/input.h"
#include "platform/ui/text.h"
#include "scenario_fixture.h"
#include "sdk/foundation/vox_logger_console.h"
#include "support/dev_server.h"

namespace {

using platform::GuiKind;

// Drives the program's start inside the test process, frame by frame, and checks which scenes
// open, which plug-ins run and what the bootstrap leaves in its static state. Most tests first
// write altered configuration into the content folder, then start the game, then step until the
// menu has run, while the fixture notes the scenes passed. The bootstrap is reached through
// CustomResourcesManager::Instance, and drawing goes to a recorder that also plays back button
// presses. Configuration has to be in place before the start, since the tests expect it to take
// effect there. The last tests repeat the start with Java services attached.
class BootTest : public app_testing::MenuTest {
protected:
    BootTest() : MenuTest(false) { engine.set_gui(&gui); }
    // The gui is a member of this class and is destroyed before the inherited engine, so the
    // engine has to let go of the pointer here.
    ~BootTest() override { engine.set_gui(nullptr); }

    // Starts the program and steps until "menu" has run a frame, noting each scene that was active
    // in a frame.
    void start(const app::boot_options& options = {}) {
        app::start_game(engine, options);
        run_to_menu();
    }
    // Reads the scene's name before each step, so it returns only after a frame that began in
    // "menu". A scene that lasts many frames is noted once, and scenes is appended to, never
    // cleared here. Running out of frames raises no failure, so a caller has to check the scene or
    // the list afterwards. If the menu is already open, it returns after a single frame.
    void run_to_menu(int max_frames = 300) {
        for (int i = 0; i < max_frames; ++i) {
            const std::string name = scene();
            if (scenes.empty() || scenes.back() != name) scenes.push_back(name);
            engine.step();
            if (name == "menu") return;
        }
    }
    // Empty while no scene is active, so it can be called before the start.
    std::string scene() const { return engine.active_scene() ? engine.active_scene()->name() : ""; }
    // Gives the first matching message in the log's history, or an empty string when the bootstrap
    // has not reported yet.
    static std::string start_message() {
        for (const auto& r : platform::Log::instance().history())
            if (r.message.find("Starts with plugins:") != std::string::npos) return r.message;
        return "";
    }
    // A raw configuration file of this test's content folder, from the shipped one with `from`
    // replaced by `to`.
    void write_raw(const std::string& file, const std::string& from, const std::string& to) {
        std::ifstream in(std::string(MR_CONTENT_DIR) + "/raw/" + file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto at = text.find(from);
        // A pattern missing from the shipped file fails the test here instead of leaving the
        // configuration silently unchanged. The assertion only returns from this helper, so the
        // test body still runs on.
        ASSERT_NE(at, std::string::npos) << from;
        // Replaces the first occurrence only; the rest of the shipped file is kept as it is.
        text.replace(at, from.size(), to);
        std::filesystem::create_directories(folder / "raw");
        std::ofstream(folder / "raw" / file, std::ios::binary) << text;
    }

    // Has to stay declared above gui, which is constructed with a reference to it.
    platform::RecordingGui recorder;
    platform::Gui gui{recorder};
    std::vector<std::string> scenes;
};

TEST_F(BootTest, StartsInTheBootSceneAndReachesTheMenuThroughLoading) {
    start();
    EXPECT_EQ(scenes, (std::vector<std::string>{"SceneCustomCode", "loading", "menu"}));
    // Build indexes count from 0 in the order of the start: the boot scene is 0, "loading" is 1
    // and "menu" is 2.
    EXPECT_EQ(engine.active_scene()->build_index(), 2);
    EXPECT_EQ(
        start_message(),
        "CustomResourceManager: Starts with plugins:\n    Vox Configs Parser\n    Custom Quality Setup\n"
        "    Statlane\n    Vox Events\n    Vox Logger");
    // one live object of each plug-in, the copies made at their creation removed (the quality
    // setup keeps itself across scenes on its own)
    for (const char* name :
         {"VoxConfigsParser", "VoxEvents", "Statlane", "VoxLogger", "CustomResourcesManager", "pauseScript"})
        EXPECT_EQ(engine.find_all(name).size(), 1u) << name;
    EXPECT_TRUE(CustomResourcesManager::isInit);
    EXPECT_TRUE(VoxLoggerConsole::customCodeIsInit);
    EXPECT_TRUE(VoxEvents::VoxEvents::customCodeEnable);
    EXPECT_TRUE(core_panel::Instance);
}

TEST_F(BootTest, TheLoadingSceneShowsItsLabelWithMovingDotsAndNoPackageBeforeAReport) {
    app::start_game(engine);
    while (scene() != "loading") engine.step();
    engine.step();
    auto* label = engine.find("Canvas/loadingLabel");
    ASSERT_NE(label, nullptr);
    auto* text = label->get_component<platform::Text>();
    EXPECT_EQ(text->text(), "Loading");
    // The text object exists from the beginning, but its component stays disabled until a report
    // arrives.
    EXPECT_FALSE(engine.find("Canvas/package/progress")->get_component<platform::Text>()->enabled());
    // No frame is stepped between these reports and the checks below, so the listeners must update
    // the texts during Invoke itself. The fraction 0.5 becomes "50%".
    CustomResourcesManagerAssetBundles::loadingProgress.Invoke(0.5f);
    CustomResourcesManagerAssetBundles::loadingSpeed.Invoke("2 MB/s");
    CustomResourcesManagerAssetBundles::loadingTime.Invoke("00:10");
    auto shown = [&](const char* path) {
        auto* t = engine.find(path)->get_component<platform::Text>();
        return t->enabled() ? t->text() : std::string("(hidden)");
    };
    EXPECT_EQ(shown("Canvas/package/progress"), "50%");
    EXPECT_EQ(shown("Canvas/package/speed"), "2 MB/s");
    EXPECT_EQ(shown("Canvas/package/time"), "00:10");
    run_to_menu();
    // the loading scene is gone, and with it its listeners
    EXPECT_EQ(CustomResourcesManagerAssetBundles::loadingProgress.Count(), 0);
}

TEST_F(BootTest, WithoutARequestTheMenuOpensAfterTheReleaseAndATenthOfASecond) {
    // an asset nobody holds any more is released before the menu loads; one still held stays
    auto held = engine.resources().assets().get<const std::string>("held", [] { return std::string("a"); });
    // The returned handle is dropped at once, so nobody holds this asset, while the handle in held
    // lives to the end of the test.
    engine.resources().assets().get<const std::string>("unused", [] { return std::string("b"); });
    app::start_game(engine);
    double loading_at = -1;
    while (scene() != "menu") {
        // Takes the time once, on the first pass that finds "loading" active; the negative start
        // value marks that it has not been taken yet.
        if (scene() == "loading" && loading_at < 0) loading_at = engine.time().time;
        engine.step();
    }
    // The wait must last at least LOAD_DELAY, and the 0.1 s above it leaves room for whole frames
    // and the scene change.
    EXPECT_GE(engine.time().time - loading_at, CustomLevelLoader::LOAD_DELAY);
    EXPECT_LT(engine.time().time - loading_at, CustomLevelLoader::LOAD_DELAY + 0.1);
    EXPECT_FALSE(engine.resources().assets().contains<const std::string>("unused"));
    EXPECT_TRUE(engine.resources().assets().contains<const std::string>("held"));
}

TEST_F(BootTest, ARequestByIndexIsKeptAndTheMenuOpenedAgainDoesNotPileUpPersistentObjects) {
    start();
    CustomLevelLoader::LoadLevel(2);
    // One frame lets the request take hold. If the old menu were still active, run_to_menu would
    // stop after one frame and prove nothing.
    engine.step();
    EXPECT_EQ(scene(), "loading");
    scenes.clear();
    run_to_menu();
    EXPECT_EQ(engine.active_scene()->build_index(), 2);
    // a second visit without a new request opens build index 2 again
    engine.load_scene(CustomLevelLoader::LOADING_SCENE_NAME);
    // Emptied so that the list holds this visit alone. It must begin with "loading", which means
    // the direct load has already switched the scene when run_to_menu first looks.
    scenes.clear();
    run_to_menu();
    EXPECT_EQ(scenes, (std::vector<std::string>{"loading", "menu"}));
    EXPECT_EQ(CustomLevelLoader::SceneIndexToLoad, 2);
    for (const char* name : {"pauseScript", "VoxEvents", "Statlane", "VoxLogger", "AdScreen"})
        EXPECT_EQ(engine.find_all(name).size(), 1u) << name;
    // The menu has been opened three times by now, yet the plug-ins were started only once.
    EXPECT_EQ(log_lines_with("Starts with plugins:"), 1);
}

TEST_F(BootTest, ARequestForTheOpenSceneSkipsTheReleaseFromThenOnAndTimeRunsAgain) {
    start();
    // The wait in "loading" has to end even though game time stands still at this point.
    engine.set_time_scale(0);  // a paused game
    engine.resources().assets().get<const std::string>("unused", [] { return std::string("b"); });
    CustomLevelLoader::LoadLevel("menu");
    // The flag is set as soon as the request names the scene that is already active.
    EXPECT_TRUE(CustomLevelLoader::IsSameScene);
    engine.step();
    run_to_menu();
    EXPECT_EQ(scene(), "menu");
    EXPECT_FLOAT_EQ(engine.time().time_scale, 1.0f);
    // The same kind of unheld asset is released on the ordinary way to the menu; here it survives
    // because the release step was skipped.
    EXPECT_TRUE(engine.resources().assets().contains<const std::string>("unused"));
}

TEST_F(BootTest, ASecondBootstrapRemovesItselfAndStartsNothing) {
    start();
    // Remembers the first bootstrap's address, so the check after the reload can tell it from a
    // replacement.
    auto* first = CustomResourcesManager::Instance.get();
    engine.load_scene(0);  // the boot scene again
    // Two frames give the second bootstrap time to start and remove itself before the objects are
    // counted.
    engine.step();
    engine.step();
    EXPECT_EQ(CustomResourcesManager::Instance.get(), first);
    EXPECT_EQ(engine.find_all("CustomResourcesManager").size(), 1u);
    EXPECT_EQ(scene(), "SceneCustomCode");  // the first bootstrap started long ago: nothing moves on
    EXPECT_EQ(log_lines_with("Starts with plugins:"), 1);
}

TEST_F(BootTest, WithContentPackagesTheBootstrapLeavesTheNextSceneToThePackageLoader) {
    app::start_game(engine, {.asset_bundles = true, .asset_bundles_next_scene = "menu"});
    auto* boot = CustomResourcesManager::Instance.get();
    ASSERT_NE(boot, nullptr);
    bool loader_added = false;
    for (int i = 0; i < 30; ++i) {
        // Checked before every step, so even a single frame spent in "loading" would be caught.
        EXPECT_NE(scene(), "loading") << "frame " << i;  // build index 1 is not opened
        engine.step();
        // The loader is a component added to the bootstrap's own object. The flag stays set once
        // it has been seen, whichever of the 30 frames that happens in.
        if (boot->game_object().get_component<CustomResourcesManagerAssetBundles>()) loader_added = true;
    }
    EXPECT_TRUE(loader_added);
    EXPECT_TRUE(CustomResourcesManager::isInit);
    EXPECT_EQ(CustomResourcesManagerAssetBundles::nextSceneName, "menu");
    EXPECT_EQ(log_lines_with("Starts with plugins:"), 1);
}

TEST_F(BootTest, WhileAPackageIsCopiedInTheBootSceneShowsItsProgress) {
    std::filesystem::create_directories(folder / "level");
    std::string noise;  // a track that does not compress away, so the copy takes frames
    // Unsigned arithmetic wraps, which keeps the sequence the same on each run. The top four bits
    // pick the digit: 12345 >> 28 is 0 and gives '0', the next x is 3554416254 and gives 13, 'd'.
    // The low bits of such a generator repeat after short cycles and would compress far better.
    for (unsigned x = 12345; noise.size() < 6000; x = x * 1103515245u + 12345u)
        noise += "0123456789abcdef"[x >> 28];
    std::ofstream(folder / "level" / "noise.txt", std::ios::binary) << noise;
    const auto bundles = folder / "raw" / "AssetBundles" / "Linux";
    // The size and checksum returned here go into info.json, so the description matches the
    // package that was written.
    const auto written = platform::write_package({folder / "level", {"scenes/menu"}}, bundles / "package");
    std::ofstream(bundles / "info.json", std::ios::binary)
        << "{\"size\": " << written.size << ", \"version\": 1, \"checksum\": " << written.checksum << "}";
    auto& packages = engine.system<platform::PackageSystem>();
    packages.set_cache_folder(folder / "cache");
    // Sixteen equally likely digits carry four bits each, so 6000 of them hold about 3000 bytes of
    // information. At 512 bytes a poll that is about six polls, enough for the three different
    // percentages expected below.
    packages.cache().set_bytes_per_poll(512);

    app::start_game(engine, {.asset_bundles = true, .asset_bundles_next_scene = "menu"});
    std::vector<std::string> progress;
    std::string label;
    for (int i = 0; i < 300 && scene() != "menu"; ++i) {
        engine.step();
        // The step may have moved on to another scene, where the boot scene's loading objects
        // cannot be expected.
        if (scene() != "SceneCustomCode") continue;
        auto* shown_label = engine.find("Canvas/loadingLabel");
        auto* shown_progress = engine.find("Canvas/package/progress");
        ASSERT_TRUE(shown_label && shown_progress) << "no loading screen in the boot scene";
        label = shown_label->get_component<platform::Text>()->text();
        auto* p = shown_progress->get_component<platform::Text>();
        // Notes the text only while it is visible and only when it changes, so the size of the
        // list counts the moves of the display, not the frames.
        if (p->enabled() && (progress.empty() || progress.back() != p->text())) progress.push_back(p->text());
    }
    EXPECT_EQ(scene(), "menu");
    EXPECT_TRUE(label.starts_with("Loading")) << label;  // its dots grow while the copy lasts
    ASSERT_GE(progress.size(), 3u);                      // the percent moves while the copy lasts
    EXPECT_NE(progress.front(), progress.back());
    EXPECT_EQ(log_lines_with("AssetBundle successfully cached:"), 1);
}

TEST_F(BootTest, OutsideTheBootSceneTheStartOpensNoSceneAndWaitingCallbacksRunOnce) {
    int early = 0, late = 0;
    // Registered before any bootstrap exists, so this callback has to wait for the initialisation.
    CustomResourcesManager::isInitPlugin([&] { ++early; });
    engine.create_object("boot").add_component<CustomResourcesManager>();
    engine.run_frames(5);
    EXPECT_TRUE(CustomResourcesManager::isInit);
    // Nothing registered the boot scenes in this test, so there is no build index for the
    // bootstrap to open.
    EXPECT_EQ(engine.scene_count_in_build(), 0);
    EXPECT_EQ(early, 1);
    CustomResourcesManager::isInitPlugin([&] { ++late; });
    // The start is complete, so the callback runs inside the registering call, without another
    // frame.
    EXPECT_EQ(late, 1);
    engine.run_frames(2);
    // Further frames must not run the waiting callback a second time.
    EXPECT_EQ(early, 1);
}

TEST_F(BootTest, AMarkerOfNoPluginIsIgnoredAndSwitchedOffPluginsAreNotStarted) {
    std::filesystem::create_directories(folder / "CustomCode");
    std::ofstream(folder / "CustomCode" / "Unknown.txt") << "x";
    // Does by hand what start() would do, because the bootstrap must exist before its switch can
    // be changed, and the change must come before the first frame.
    app::register_boot_scenes(engine);
    engine.load_scene(0);
    CustomResourcesManager::Instance->enableStatlane = false;
    run_to_menu();
    EXPECT_EQ(
        start_message(),
        "CustomResourceManager: Starts with plugins:\n    Vox Configs Parser\n    Custom Quality Setup\n"
        "    Vox Events\n    Vox Logger");
    EXPECT_TRUE(engine.find_all("Statlane").empty());
}

// One edit of vox_project.txt, from and to, with the three debug switches the bootstrap should
// hold after it.
struct project_case {
    const char* from;
    const char* to;
    bool debug_menu, statlane_debug, events_debug;
};

class BootProjectTest : public BootTest, public ::testing::WithParamInterface<project_case> {};

TEST_P(BootProjectTest, TakesTheDebugSwitchesOfTheProjectFile) {
    const auto& c = GetParam();
    write_raw("vox_project.txt", c.from, c.to);
    start();
    auto* boot = CustomResourcesManager::Instance.get();
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->debugMenu, c.debug_menu);
    EXPECT_EQ(boot->statlaneDebugMode, c.statlane_debug);
    EXPECT_EQ(boot->voxEventsDebugMode, c.events_debug);
    // The bootstrap also hands its switch on to the plug-in's own static, so both are compared.
    EXPECT_EQ(Statlane::EventManager::ccDebugMode, c.statlane_debug);
}

// The first case shows that plug-in names match regardless of letter case. The second shows that
// an unknown name is passed over without spoiling the known one beside it. The third leaves the
// list empty and turns all three switches on through "custom_code_debug" alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, BootProjectTest,
    ::testing::Values(
        project_case{"\"debug_mode_for_plugins\": []", "\"debug_mode_for_plugins\": [\"sTaTlAnE\"]", false,
                     true, false},
        project_case{"\"debug_mode_for_plugins\": []",
                     "\"debug_mode_for_plugins\": [\"VoxEvents\", \"NoSuchPlugin\"]", false, false, true},
        project_case{"\"custom_code_debug\": false", "\"custom_code_debug\": true", true, true, true}));

TEST_F(BootTest, ATestBuildWithTheEventConsoleCompletesTheStartAFifthOfASecondLater) {
    write_raw("vox_project.txt", "\"event-console\": false", "\"event-console\": true");
    app::start_game(engine);  // the shipped build is of type "test"
    double plugins_at = -1;
    // The limit is two seconds of game time, so a start that never completes ends the loop and
    // fails the assertion after it.
    while (!CustomResourcesManager::isInit && engine.time().time < 2) {
        engine.step();
        // Taken after the step, at the end of the frame in which the plug-in scripts were first
        // reported loaded.
        if (plugins_at < 0 && CustomResourcesManager::isLoadScript) plugins_at = engine.time().time;
    }
    ASSERT_TRUE(CustomResourcesManager::isInit);
    // The small tolerance absorbs rounding in the summed frame times. Together with the next line,
    // completion must fall between 0.2 s and about 0.233 s, which is two frames of slack at 60 a
    // second.
    EXPECT_GE(engine.time().time - plugins_at, 0.2 - 1e-6);
    EXPECT_LT(engine.time().time - plugins_at, 0.2 + 2.0 / 60);
}

TEST_F(BootTest, ReleaseBuildWithTheEventConsoleCompletesTheStartAtOnce) {
    write_raw("vox_project.txt", "\"event-console\": false", "\"event-console\": true");
    // The console switch is on here as well, so the build type is the one difference from the
    // delayed start in the test above.
    write_raw("vox_builds.txt", "\"build_type\": \"test\"", "\"build_type\": \"release\"");
    app::start_game(engine);
    while (!CustomResourcesManager::isLoadScript) engine.step();
    // Checked with no further step: initialisation completes in the same frame in which the
    // scripts are loaded.
    EXPECT_TRUE(CustomResourcesManager::isInit);
}

TEST_F(BootTest, TheDeveloperMenuOpensThePluginMenusAndLeavesThemInDebugMode) {
    start();
    auto* boot = CustomResourcesManager::Instance.get();
    boot->debugMenu = true;
    engine.step();
    EXPECT_EQ(recorder.texts(GuiKind::box).front(),
              "Custom Code Debug Menu\nPlugin: Custom Code\nCurrent Position: Plugins");
    EXPECT_TRUE(recorder.find(GuiKind::button, "Exit").empty());  // none on the main page
    recorder.press("Statlane");
    // Two frames follow the press before the page is checked, so that the click is taken and the
    // new page has been drawn.
    engine.step();
    engine.step();
    // debugMenuState numbers the pages: 1 is the main page, 2 is VoxEvents and 3 is Statlane.
    EXPECT_EQ(boot->debugMenuState, 3);
    EXPECT_TRUE(Statlane::EventManager::ccDebugMenu);
    recorder.press("Exit");
    engine.step();
    engine.step();
    EXPECT_EQ(boot->debugMenuState, 1);
    recorder.press("VoxEvents");
    engine.step();
    engine.step();
    EXPECT_EQ(boot->debugMenuState, 2);
    recorder.press("Exit");
    engine.step();
    boot->debugMenu = false;
    engine.step();
    // Each plug-in's debug mode outlasts both its own page and the whole menu.
    EXPECT_TRUE(Statlane::EventManager::ccDebugMode);
    EXPECT_TRUE(VoxEvents::VoxEvents::ccDebugMode);
    // This box was drawn in earlier frames, so the check relies on the recorder holding only
    // recent drawing, not everything since the start.
    EXPECT_TRUE(
        recorder.find(GuiKind::box, "Custom Code Debug Menu\nPlugin: Custom Code\nCurrent Position: Plugins")
            .empty());
}

TEST_F(BootTest, F3TogglesTheDeveloperMenuAndAFocusLossReachesVoxEvents) {
    start();
    auto& holder = engine.create_object("DesktopControls");
    engine.dont_destroy_on_load(holder);
    holder.add_component<app::DesktopControls>();
    auto& input = engine.system<platform::Input>();
    // Press and release are both injected before one step, so a key that is up again by the time
    // the frame runs must still count as pressed.
    input.inject_key_down(platform::Key::f3);
    input.inject_key_up(platform::Key::f3);
    engine.step();
    engine.step();
    EXPECT_TRUE(CustomResourcesManager::Instance->debugMenu);
    EXPECT_FALSE(recorder.find(GuiKind::button, "VoxEvents").empty());

    int inactive = 0;
    VoxEvents::VoxEvents::ApplicationInactiveEvent.Add([&] { ++inactive; });
    engine.set_application_focus(false);
    // No step comes between the focus change and this check; the event is raised inside the
    // engine's call.
    EXPECT_EQ(inactive, 1);
}

// The start asks the time service of the shipped configuration's server once, and the game holds
// the service's time in UTC from then on.
TEST_F(BootTest, TheStartTakesTheTimeOfTheConfiguredServer) {
    platform::testing::DevServerProcess server;
    ASSERT_TRUE(server.running()) << server.error();
    // The service answers with an offset of five hours behind UTC, so 10:00 has to arrive in the
    // game as 15:00.
    ASSERT_TRUE(server.fixed_time("2019-03-01T10:00-05:00"));
    // The server's address is known only once it runs, so the file is written after that and
    // before the start reads it.
    write_raw("app_config.json", "\"main_acs_domain\": \"http://127.0.0.1:8787\"",
              "\"main_acs_domain\": \"" + server.url() + "\"");
    start();
    ASSERT_EQ(engine.find_all("DateTimeUTCRequestManager").size(), 1u);
    // The answer comes from another process in real time, which the simulated clock does not
    // measure, so the limit uses the steady clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!DateTimeUTCRequestManager::IsLoadedConfig && std::chrono::steady_clock::now() < deadline) {
        engine.step();
        // Leaves the server some time between frames instead of spinning through them.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(DateTimeUTCRequestManager::IsLoadedConfig);
    EXPECT_EQ(DateTimeText(DateTimeUTCRequestManager::CurrentDateTime()), "2019-03-01 15:00:00");
    EXPECT_EQ(server.last(DateTimeUTCRequestManager::PATH)->method, "GET");
    // The connection check must derive its address from the same configured server.
    EXPECT_EQ(InternetChecker::Instance().url, server.url(InternetChecker::PATH));
}

// The whole start with the host's Java services: the analytics service hears the scene reports of
// "loading" and then "menu" with their build indexes, and the plug-ins started once.
class JvmBootTest : private scenario::java_host_choice, public BootTest {
protected:
    void SetUp() override {
        // A non-empty reason means the Java host cannot be used; the skip returns from here, so
        // jvm_ stays false.
        if (const auto why = scenario::bind_java_host(engine); !why.empty()) GTEST_SKIP() << why;
        // The record belongs to the Java side and may still hold calls from an earlier test, which
        // would upset the searches by position.
        generator().call_static_void("clearRecord", "()V");
        jvm_ = true;
    }
    // The service is reset only if SetUp got as far as binding it, since a skipped test has no
    // host to call.
    ~JvmBootTest() override {
        if (jvm_) scenario::event_service::reset();
    }
    bool jvm_ = false;
    static platform::JavaClass generator() {
        return platform::JavaClass::bind("com.nimbo.analytics.EventGenerator");
    }
};

TEST_F(JvmBootTest, TheHostHearsTheScenesOfTheStartInOrderAndThePluginsStartOnce) {
    start();
    // A few frames beyond the menu's first give its scene report time to reach the host.
    engine.run_frames(3);
    const std::string analytics = generator().call_static_string("record", "()Ljava/lang/String;");
    const auto loading = analytics.find("\"generateStartSceneEvent\", \"args\": [1, \"loading\"]");
    const auto menu = analytics.find("\"generateStartSceneEvent\", \"args\": [2, \"menu\"]");
    ASSERT_NE(loading, std::string::npos) << analytics;
    ASSERT_NE(menu, std::string::npos) << analytics;
    // The record is one text in the order of the calls, so a smaller position means an earlier
    // report.
    EXPECT_LT(loading, menu);
    // the plug-in registered each of its listeners once: it started once
    EXPECT_EQ(scenario::event_service::calls_of("addAdListener"),
              static_cast<int>(VoxEvents::VoxEvents::AD_LISTENER_KINDS.size()));
}

// The analytics session as the host's service records it: "InitBalance" and "StartSession" once
// the plug-in has loaded, "EndSession" when the application ends.
TEST_F(JvmBootTest, TheHostRecordsTheAnalyticsSessionFromTheStartToTheQuit) {
    // Builds the fragment a logged event leaves in the record, for example "method":
    // "generateLogEvent", "args": ["StartSession"], quotes included, so a longer event name cannot
    // match by accident.
    auto log_event = [](const std::string& name) {
        return R"("method": "generateLogEvent", "args": [")" + name + R"("]})";
    };
    auto record = [] { return generator().call_static_string("record", "()Ljava/lang/String;"); };
    start();
    engine.run_frames(3);
    ASSERT_EQ(engine.find_all("AnaliticsBridge").size(), 1u);
    std::string seen = record();
    const auto init = seen.find(log_event("InitBalance"));
    const auto session = seen.find(log_event("StartSession"));
    ASSERT_NE(init, std::string::npos) << seen;
    ASSERT_NE(session, std::string::npos) << seen;
    EXPECT_LT(init, session);
    // Searching from one character past the first hit finds any second event of that name.
    EXPECT_EQ(seen.find(log_event("InitBalance"), init + 1), std::string::npos);  // one bridge, once
    // Establishes that the session is still open, so the end found later must come from the quit.
    EXPECT_EQ(seen.find(log_event("EndSession")), std::string::npos);

    engine.quit_application();  // as the engine does when the program ends
    // The earlier text is only a copy, so the record has to be fetched again after the quit.
    seen = record();
    const auto end = seen.find(log_event("EndSession"));
    ASSERT_NE(end, std::string::npos) << seen;
    EXPECT_GT(end, session);
}

}  // namespace
