/*
 * Runs the engine frame by frame, mostly on a simulated clock, and checks what a frame does with
 * time, messages, scenes, the interface pass, asset release and quitting. Many tests attach a
 * small component whose hook records what it saw, step the engine, and then compare counters or
 * the fixture's event list. The log is process-wide, so tests that search its history clear it
 * first. The closing tests build their own objects instead of using the fixture: a real clock,
 * engines sharing a prefs file, and two engines side by side.
 */
#include "core_fixture.h"

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "platform/base/settings.h"

#include "platform/gui/recording_gui.h"

namespace platform {
namespace {

using testing::CoreTest;

// Messages find their handler by the registered string, not by the C++ method name. The handler
// writes through the pointer unchecked, so a test must set it before the first message arrives.
struct Receiver : ComponentOf<Receiver> {
    std::vector<std::string>* got = nullptr;
    Receiver() { register_method("OnNative", &Receiver::on_native); }
    void on_native(const std::string& text) { got->push_back(text); }
};

TEST_F(CoreTest, TimeFollowsTheSimulatedClockAndTheFixedStep) {
    struct Fixed : ComponentOf<Fixed> {
        int steps = 0;
        float dt_seen = 0;
        void fixed_update() override {
            ++steps;
            dt_seen = engine().time().delta_time;
        }
    };
    auto& f = engine.create_object("f").add_component<Fixed>();
    // 60 frames of 1/60 s make one second, which holds 50 fixed steps of 0.02 s. Inside a fixed
    // step delta_time reads 0.02, while after the frame it reads 1/60 again.
    engine.run_seconds(1.0);
    EXPECT_EQ(engine.time().frame_count, 60);
    EXPECT_NEAR(engine.time().time, 1.0, 1e-9);
    EXPECT_NEAR(engine.time().delta_time, 1.0 / 60, 1e-6);
    EXPECT_EQ(f.steps, 50);
    EXPECT_FLOAT_EQ(f.dt_seen, 0.02f);

    // At half scale 60 frames add 0.5 s of game time, so 1.0 becomes 1.5, and 25 more fixed steps
    // make 75. Real time ignores the scale and reaches 2.0.
    engine.set_time_scale(0.5f);
    engine.run_frames(60);
    EXPECT_NEAR(engine.time().time, 1.5, 1e-9);
    EXPECT_NEAR(engine.time().realtime_since_startup, 2.0, 1e-9);
    EXPECT_EQ(f.steps, 75);

    // a stall counts as at most a third of a second of game time
    engine.set_time_scale(1);
    engine.sim_clock()->set_frame_time(2.0);
    // The 2 s frame moves game time by only 1/3 s, while the unscaled delta still reports the full
    // 2 s.
    engine.step();
    EXPECT_NEAR(engine.time().time, 1.5 + 1.0 / 3, 1e-6);
    EXPECT_NEAR(engine.time().unscaled_delta_time, 2.0, 1e-6);
}

TEST_F(CoreTest, StartSeesTheFramesOwnTime) {
    struct Starter : ComponentOf<Starter> {
        float dt_at_start = -1;
        void start() override { dt_at_start = engine().time().delta_time; }
    };
    // These frames leave a delta of 1/60 behind, so a start that ran before the clock was read
    // would see that value instead of 0.1.
    engine.run_frames(3);
    auto& s = engine.create_object("s").add_component<Starter>();
    engine.sim_clock()->set_frame_time(0.1);  // the frame it starts in is longer than the ones before
    engine.step();
    EXPECT_FLOAT_EQ(s.dt_at_start, 0.1f);
}

TEST_F(CoreTest, RunUntilStopsWhenTheConditionHolds) {
    EXPECT_TRUE(engine.run_until([&] { return engine.time().frame_count == 5; }));
    EXPECT_EQ(engine.time().frame_count, 5);
    // The second argument limits the number of frames: the condition never holds, so ten more
    // frames run, from 5 to 15, and the result is false.
    EXPECT_FALSE(engine.run_until([] { return false; }, 10));
    EXPECT_EQ(engine.time().frame_count, 15);
}

TEST_F(CoreTest, QuitEndsTheMainLoop) {
    struct Quitter : ComponentOf<Quitter> {
        void update() override {
            if (engine().time().frame_count == 3) engine().request_quit();
        }
    };
    engine.create_object("q").add_component<Quitter>();
    // The request comes during the update of frame 3. That frame is the last one, and the loop
    // returns without counting a fourth.
    engine.run();
    EXPECT_EQ(engine.time().frame_count, 3);
}

TEST_F(CoreTest, NamedMessagesReachTheObjectByName) {
    auto& r = engine.create_object("VoxEvents").add_component<Receiver>();
    r.got = &events;
    EXPECT_TRUE(engine.send_message("VoxEvents", "OnNative", "now"));
    // The result is false both when the object has no handler of that name and when no object has
    // the name.
    EXPECT_FALSE(engine.send_message("VoxEvents", "Missing", "x"));
    EXPECT_FALSE(engine.send_message("Nobody", "OnNative", "x"));
    EXPECT_EQ(events, (std::vector<std::string>{"now"}));
}

TEST_F(CoreTest, MessagesPostedFromOtherThreadsArriveOnTheMainThreadInOrder) {
    auto& r = engine.create_object("VoxEvents").add_component<Receiver>();
    r.got = &events;
    std::thread t([&] {
        for (int i = 0; i < 200; ++i) engine.post_message("VoxEvents", "OnNative", std::to_string(i));
    });
    // Joining first means that all 200 messages are queued before the step, so one frame must
    // deliver the whole batch.
    t.join();
    EXPECT_TRUE(events.empty());  // nothing until the next frame
    engine.step();
    ASSERT_EQ(events.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(events[static_cast<std::size_t>(i)], std::to_string(i));
}

struct Thrower : ComponentOf<Thrower> {
    Thrower() { register_method("OnNative", &Thrower::on_native); }
    void on_native(const std::string&) { throw std::runtime_error("handler broke"); }
};

// Searches the whole history for an exception record containing the text. Older records would
// match too, so callers clear the history before they provoke the exception.
bool logged_exception(const std::string& part) {
    for (const auto& r : Log::instance().history())
        if (r.level == LogLevel::exception && r.message.find(part) != std::string::npos) return true;
    return false;
}

TEST_F(CoreTest, AMessageHandlerThatThrowsIsLoggedAndTheOthersStillHearIt) {
    Log::instance().clear_history();
    auto& object = engine.create_object("VoxEvents");
    object.add_component<Thrower>();
    object.add_component<Receiver>().got = &events;
    // Both components register the same name, so one message goes to both. The throw neither
    // reaches the sender nor turns the result false.
    EXPECT_NO_THROW(EXPECT_TRUE(engine.send_message("VoxEvents", "OnNative", "now")));
    engine.post_message("VoxEvents", "OnNative", "posted");
    // A second posted message shows that a throw while the queue is being delivered does not drop
    // what is still waiting.
    engine.post_message("VoxEvents", "OnNative", "next");
    EXPECT_NO_THROW(engine.step());
    EXPECT_EQ(events, (std::vector<std::string>{"now", "posted", "next"}));
    EXPECT_TRUE(logged_exception("handler broke"));
}

TEST_F(CoreTest, EngineNotificationsLogAListenerThatThrowsAndRunTheRest) {
    Log::instance().clear_history();
    engine.register_scene("menu", [](Engine&) {});
    engine.on_scene_loaded([](Scene&) { throw std::runtime_error("scene listener broke"); });
    engine.on_scene_loaded([this](Scene& s) { events.push_back("loaded " + s.name()); });
    EXPECT_NO_THROW(engine.load_scene("menu"));

    // The work reports itself finished the first time it is asked, so a single step is enough to
    // complete it and call both callbacks.
    auto op = engine.start_async([](AsyncOperation&) { return true; });
    op->on_completed([] { throw std::runtime_error("completion broke"); });
    op->on_completed([this] { events.push_back("completed"); });
    EXPECT_NO_THROW(engine.step());

    // Both listeners react to this one text only. The exception record that the throw leads to
    // passes through the log as well, and must not set the listener off again.
    const auto id = Log::instance().add_listener([](const LogRecord& r) {
        if (r.message == "to the listeners") throw std::runtime_error("log listener broke");
    });
    const auto id2 = Log::instance().add_listener([this](const LogRecord& r) {
        if (r.message == "to the listeners") events.push_back("heard");
    });
    EXPECT_NO_THROW(Log::instance().info("to the listeners"));
    // The log outlives the test, and the second listener holds the fixture's pointer, so both are
    // removed here.
    Log::instance().remove_listener(id);
    Log::instance().remove_listener(id2);

    EXPECT_EQ(events, (std::vector<std::string>{"loaded menu", "completed", "heard"}));
    for (const char* what : {"scene listener broke", "completion broke", "log listener broke"})
        EXPECT_TRUE(logged_exception(what)) << what;
}

// Registration order gives the build index: boot is 0 and menu is 1. Each function fills its scene
// when it is loaded, and the listener records the loads in order.
class SceneTest : public CoreTest {
protected:
    SceneTest() {
        engine.register_scene("boot", [](Engine& e) { e.create_object("boot_root"); });
        engine.register_scene("menu", [](Engine& e) {
            e.create_object("menu_root");
            e.create_object("menu_second");
        });
        engine.on_scene_loaded([this](Scene& s) { events.push_back("loaded " + s.name()); });
    }
};

TEST_F(SceneTest, OpeningByNameAndIndexReplacesTheActiveScene) {
    EXPECT_TRUE(engine.load_scene("boot"));
    EXPECT_EQ(engine.active_scene()->name(), "boot");
    EXPECT_EQ(engine.active_scene()->build_index(), 0);
    auto& kept = engine.create_object("kept");
    // This takes the object out of the scene's fate: it survives the load below, and it is not
    // among the menu's two root objects.
    engine.dont_destroy_on_load(kept);
    engine.run_frames(30);
    EXPECT_TRUE(engine.load_scene(1));
    EXPECT_EQ(engine.active_scene()->name(), "menu");
    EXPECT_EQ(engine.active_scene()->root_objects().size(), 2u);
    EXPECT_EQ(engine.find("boot_root"), nullptr);
    EXPECT_EQ(engine.find("kept"), &kept);
    EXPECT_NEAR(engine.time().time_since_level_load(), 0, 1e-9);
    // Loading set the level's time back to zero, so six frames of 1/60 s give 0.1 although the
    // engine has run for longer.
    engine.run_frames(6);
    EXPECT_NEAR(engine.time().time_since_level_load(), 0.1, 1e-6);
    EXPECT_EQ(events, (std::vector<std::string>{"loaded boot", "loaded menu"}));
}

TEST_F(SceneTest, UnknownScenesAreRefusedWithAMessage) {
    Log::instance().clear_history();
    EXPECT_FALSE(engine.load_scene("nowhere"));
    EXPECT_FALSE(engine.load_scene(7));
    EXPECT_EQ(engine.load_scene_async("nowhere"), nullptr);
    // Each of the three refusals must leave exactly one record, in the order of the calls.
    auto h = Log::instance().history();
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].message,
              "Scene 'nowhere' couldn't be loaded because it has not been added to the build settings.");
}

TEST_F(SceneTest, LoadingInsideAFrameHappensAtItsEnd) {
    struct Loader : ComponentOf<Loader> {
        bool* seen_menu_in_frame = nullptr;
        void update() override {
            engine().load_scene("menu");
            *seen_menu_in_frame = engine().active_scene()->name() == "menu";
        }
    };
    engine.load_scene("boot");
    // Starts as true so that the false expected below also proves that the update ran.
    bool seen_menu_in_frame = true;
    auto& l = engine.find("boot_root")->add_component<Loader>();
    l.seen_menu_in_frame = &seen_menu_in_frame;
    // The component is destroyed during the step, so the plain reference must not be used
    // afterwards. The Ref can still be asked, and then reads as false.
    Ref<Loader> ref(l);
    engine.step();
    EXPECT_FALSE(seen_menu_in_frame);
    EXPECT_EQ(engine.active_scene()->name(), "menu");
    EXPECT_FALSE(ref);  // went with its scene
}

TEST_F(SceneTest, AsynchronousLoadReportsProgressAndWaitsForActivation) {
    engine.load_scene("boot");
    auto op = engine.load_scene_async("menu");
    ASSERT_NE(op, nullptr);
    op->allow_scene_activation = false;
    bool completed = false;
    op->on_completed([&] { completed = true; });
    engine.run_frames(5);
    // With activation held back, progress stops at 0.9 and the old scene stays active, however
    // many frames pass. Once it is allowed, the next step swaps the scenes and completes the
    // operation.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->is_done());
    EXPECT_EQ(engine.active_scene()->name(), "boot");
    op->allow_scene_activation = true;
    engine.step();
    EXPECT_TRUE(op->is_done());
    EXPECT_TRUE(completed);
    EXPECT_EQ(engine.active_scene()->name(), "menu");
}

// What a paced loop reads to start the next frame early: the real moment a scheduled call comes
// due (through the time scale), at once for a read scene load that may activate, never for a call
// due at once (it waits for the next frame as ever).
TEST_F(SceneTest, NextWorkDueIsTheScheduledCallOrTheSceneActivation) {
    struct Scheduler : ComponentOf<Scheduler> {
        Scheduler() { register_method("Tick", [](Component&, const std::string&) {}); }
    };
    // Infinity is the answer when there is nothing to wake up for.
    constexpr double none = std::numeric_limits<double>::infinity();
    engine.load_scene("boot");
    engine.run_frames(3);
    EXPECT_EQ(engine.next_work_due_realtime(), none);
    auto& c = engine.find("boot_root")->add_component<Scheduler>();
    c.invoke("Tick", 0);
    EXPECT_EQ(engine.next_work_due_realtime(), none);
    c.invoke("Tick", 0.25);
    const double tick = engine.time().realtime_since_startup;
    EXPECT_NEAR(engine.next_work_due_realtime(), tick + 0.25, 1e-9);
    // A quarter second of game time takes half a real second at scale 0.5. At scale 0 game time
    // stands still, so the call never comes due.
    engine.set_time_scale(0.5);
    EXPECT_NEAR(engine.next_work_due_realtime(), tick + 0.5, 1e-9);
    engine.set_time_scale(0);
    EXPECT_EQ(engine.next_work_due_realtime(), none);
    engine.set_time_scale(1);

    auto op = engine.load_scene_async("menu");
    op->allow_scene_activation = false;
    engine.step();  // read
    // The scene is read but held, so the scheduled call, with most of its quarter second left, is
    // the next work. Allowing activation makes the answer the present moment.
    EXPECT_GT(engine.next_work_due_realtime(), engine.realtime_now());
    op->allow_scene_activation = true;
    EXPECT_EQ(engine.next_work_due_realtime(), engine.realtime_now());
    engine.step();
    EXPECT_EQ(engine.active_scene()->name(), "menu");
    EXPECT_EQ(engine.next_work_due_realtime(), none);  // the call went with its scene
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

struct Menu : ComponentOf<Menu> {
    int clicks = 0;
    void on_gui(Gui& gui) override {
        gui.label({0, 0, 200, 30}, "Custom Code Debug Menu");
        // The button is drawn and tested in the same call, which returns true in the pass that
        // takes the press.
        if (gui.button({0, 40, 200, 60}, "Close")) ++clicks;
    }
};

TEST_F(CoreTest, TheInterfacePassDrawsEveryFrameAtTheScreenSize) {
    RecordingGui recorder;
    Gui gui(recorder);
    engine.set_gui(&gui);
    engine.device().set_screen_size(1080, 1920);
    auto& menu = engine.create_object("menu").add_component<Menu>();
    engine.step();
    EXPECT_EQ(recorder.screen_width(), 1080);
    EXPECT_EQ(recorder.texts(GuiKind::button), (std::vector<std::string>{"Close"}));
    recorder.press("Close");
    // One press over three frames must count once, so the first pass uses it up.
    engine.run_frames(3);
    EXPECT_EQ(menu.clicks, 1);
    menu.game_object().set_active(false);  // inactive objects draw nothing
    engine.step();
    EXPECT_TRUE(recorder.commands().empty());
}

TEST_F(CoreTest, QuittingThroughTheDeviceEndsTheLoop) {
    struct Quitter : ComponentOf<Quitter> {
        void update() override {
            if (engine().time().frame_count == 4) engine().device().quit();
        }
    };
    engine.create_object("q").add_component<Quitter>();
    engine.run();
    EXPECT_EQ(engine.time().frame_count, 4);
}

TEST_F(CoreTest, UnusedAssetsAreReleasedOverFramesAndHeldOnesStay) {
    auto& cache = engine.resources().assets();
    // The returned pointer keeps this asset in use. The 600 pointers returned below are dropped at
    // once, which leaves those assets free to be released.
    auto held = cache.get<std::string>("held", [] { return std::make_shared<std::string>("kept"); });
    for (int i = 0; i < 600; ++i)
        cache.get<std::string>("free" + std::to_string(i), [] { return std::make_shared<std::string>("x"); });
    auto op = engine.unload_unused_assets();
    // Asking for the release only starts it; the frames that follow do the work, and 20 of them
    // must be enough.
    EXPECT_FALSE(op->is_done());
    EXPECT_TRUE(engine.run_until([&] { return op->is_done(); }, 20));
    EXPECT_GT(engine.time().frame_count, 1);  // spread over several frames
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_TRUE(cache.contains<std::string>("held"));
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(RealClock, FollowsTheWallAndEachTickGivesTheTimeSinceTheLast) {
    RealClock clock;
    const double first = clock.tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double second = clock.tick();
    EXPECT_GE(first, 0);
    // A margin of 1 ms below the 20 ms sleep allows for clock rounding, and the wide upper limit
    // allows for a busy machine.
    EXPECT_GE(second, 0.019);
    EXPECT_LT(second, 2.0);
    EXPECT_GE(clock.now(), first + second - 1e-9);
}

TEST(EnginePrefs, TheEnginesStoreIsTheSettingsFileAndOutlivesTheEngine) {
    Log::instance().set_echo_to_stderr(false);
    // The process id in the name keeps test runs at the same time from sharing a file.
    const auto file =
        std::filesystem::temp_directory_path() / ("mr_engine_prefs_" + std::to_string(::getpid()));
    std::filesystem::remove(file);
    // Set before either engine is built, so that both use this file.
    settings::set("prefs_file", file.string());
    {
        Engine e;
        e.prefs().set_int("best_spring", 41);
    }
    {
        // The first engine is already gone, so 41 can only come from the file; the fallback of -1
        // would show that nothing was stored.
        Engine e;
        EXPECT_EQ(e.prefs().get_int("best_spring", -1), 41);
        EXPECT_EQ(e.prefs().path(), file);
    }
    settings::unset("prefs_file");
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(TwoEngines, OneEnginesDestructionsNeverFreeTheOthersObjects) {
    Log::instance().set_echo_to_stderr(false);
    struct Ticker : ComponentOf<Ticker> {
        int ticks = 0;
        void update() override { ++ticks; }
    };
    Engine a, b;
    auto& doomed = a.create_object("doomed").add_component<Ticker>();
    auto& other = a.create_object("other").add_component<Ticker>();
    a.step();
    // The component's reference is not to be used after this call; the check at the end looks the
    // object up by name instead.
    a.destroy_immediate(doomed.game_object());  // out of a's world; its memory waits for a's frame end
    b.create_object("b").add_component<Ticker>();
    b.step();  // b's end of frame must leave a's pending work to a
    a.step();
    a.step();
    // Only a's own three steps count; b's step must not run a's components.
    EXPECT_EQ(other.ticks, 3);
    EXPECT_EQ(a.find("doomed"), nullptr);
}

}  // namespace
}  // namespace platform
