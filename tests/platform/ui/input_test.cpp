/*
 * Checks what can be polled from Input and when. Injected events wait for the next frame, which
 * turns them into one-frame down and up flags, a held state and a list of pointer changes; between
 * frames the last frame's state stays readable. Poller looks from inside a frame, the tests
 * themselves from outside. The last test follows the optional time stamps from real time to engine
 * time.
 */
#include "ui_fixture.h"

namespace platform {
namespace {

using testing::UiTest;

// Writes what it polls in every update: "<frame>:<what>".
struct Poller : ComponentOf<Poller> {
    // Not owned; update() writes through it unchecked, so it must be set before the first frame
    // runs.
    std::vector<std::string>* log = nullptr;
    void update() override {
        auto& in = engine().system<Input>();
        const auto frame = std::to_string(engine().time().frame_count);
        // Three separate checks, not a chain: the frame of the press logs both "down" and "held".
        if (in.key_down(Key::g)) log->push_back(frame + ":g down");
        if (in.key_up(Key::g)) log->push_back(frame + ":g up");
        if (in.key(Key::g)) log->push_back(frame + ":g held");
    }
};

TEST_F(UiTest, AKeyIsDownInExactlyOneFrameAndHeldUntilLetGo) {
    engine.create_object("poller").add_component<Poller>().log = &log;
    engine.step();
    input.inject_key_down(Key::g);
    EXPECT_FALSE(input.key(Key::g));  // not before the next frame
    // The step above was frame 1, so these are frames 2 and 3; the release then shows in frame 4,
    // where the key no longer counts as held.
    engine.run_frames(2);
    input.inject_key_up(Key::g);
    engine.run_frames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"2:g down", "2:g held", "3:g held", "4:g up"}));
    // outside frames the last frame's state reads back
    EXPECT_FALSE(input.key_up(Key::g));
    EXPECT_FALSE(input.any_key());
}

TEST_F(UiTest, InputInjectedDuringAFrameCountsFromTheNext) {
    struct Injector : ComponentOf<Injector> {
        void update() override {
            // Injects in frame 1 and never lets go, so the key is still held in frame 3. No entry
            // for frame 1 may appear.
            if (engine().time().frame_count == 1) engine().system<Input>().inject_key_down(Key::g);
        }
    };
    engine.create_object("injector").add_component<Injector>();
    engine.create_object("poller").add_component<Poller>().log = &log;
    engine.run_frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"2:g down", "2:g held", "3:g held"}));
}

TEST_F(UiTest, APressAndReleaseBeforeOneFrameCountBothInIt) {
    input.inject_key_down(Key::space);
    input.inject_key_up(Key::space);
    input.inject_key_down(Key::escape);
    input.inject_key_down(Key::escape);  // a repeat of a held key is nothing new
    engine.step();
    EXPECT_TRUE(input.key_down(Key::space));
    EXPECT_TRUE(input.key_up(Key::space));
    // Held is the state after all of the frame's events, while down and up record that each
    // happened.
    EXPECT_FALSE(input.key(Key::space));
    EXPECT_TRUE(input.key_down(Key::escape));
    EXPECT_TRUE(input.any_key_down());
    engine.step();
    EXPECT_FALSE(input.key_down(Key::escape));
    EXPECT_TRUE(input.key(Key::escape));
    EXPECT_FALSE(input.any_key_down());
}

TEST_F(UiTest, ThePointerCanBePolledToo) {
    input.inject_pointer_down(10, 20);
    engine.step();
    EXPECT_TRUE(input.pointer_down());
    EXPECT_TRUE(input.pointer_held());
    EXPECT_EQ(input.pointer_position(), Vec2(10, 20));
    input.inject_pointer_move(30, 40);
    engine.step();
    EXPECT_FALSE(input.pointer_down());
    EXPECT_EQ(input.pointer_position(), Vec2(30, 40));
    input.inject_pointer_up(30, 40);
    input.inject_pointer_up(30, 40);  // not held any more: ignored
    engine.step();
    EXPECT_TRUE(input.pointer_up());
    EXPECT_FALSE(input.pointer_held());
    EXPECT_EQ(input.pointer_changes().size(), 1u);
    engine.step();
    EXPECT_FALSE(input.pointer_up());
    EXPECT_FALSE(events.pointer_over_widget());
    // No step follows: the pointer still rests at (30, 40), inside the new image, and the query
    // sees widgets made since the last frame.
    image("under", 0, 0, 50, 50);
    EXPECT_TRUE(events.pointer_over_widget());
}

TEST_F(UiTest, InputStampedWithItsMomentKnowsItsEngineTimeWithinTheFrameBefore) {
    struct Downs : ComponentOf<Downs>, PointerDownHandler {
        std::vector<std::optional<double>> times;
        void on_pointer_down(const PointerEvent& e) override { times.push_back(e.time); }
    };
    auto& downs = image("area", 0, 0, 100, 100).game_object().add_component<Downs>();
    engine.run_frames(10);  // 10/60 s of engine and real time
    const double now = engine.time().realtime_since_startup;
    // Moments are given in real time. The next frame covers 10/60 to 11/60 s, about 16.7 ms, so 5
    // and 7 ms after its start both fall inside it.
    input.inject_pointer_down(5, 5, now + 0.005);
    input.inject_key_down(Key::space, now + 0.007);
    input.inject_pointer_up(5, 5);  // without a moment
    engine.step();
    ASSERT_EQ(input.pointer_changes().size(), 2u);
    EXPECT_NEAR(*input.pointer_changes()[0].time, 10 / 60.0 + 0.005, 1e-9);
    EXPECT_FALSE(input.pointer_changes()[1].time);
    EXPECT_NEAR(*input.key_down_time(Key::space), 10 / 60.0 + 0.007, 1e-9);
    ASSERT_EQ(downs.times.size(), 1u);
    EXPECT_NEAR(*downs.times[0], 10 / 60.0 + 0.005, 1e-9);

    // a moment long before the frame counts at the frame before; a scaled clock scales the time since
    engine.set_time_scale(0.5f);
    engine.step();  // time goes on at half speed
    input.inject_pointer_down(5, 5, 0.0);
    input.inject_key_down(Key::g);
    engine.step();
    // The engine time at which this frame began, the earliest an event in it can be stamped; the
    // moment 0.0 is raised to it.
    const double frame = engine.time().time, before = frame - engine.time().delta_time;
    EXPECT_NEAR(*input.pointer_changes()[0].time, before, 1e-9);
    EXPECT_FALSE(input.key_down_time(Key::g));
    input.inject_pointer_up(5, 5);
    // 10 ms of real time after the last frame are 5 ms of engine time at scale 0.5, hence frame +
    // 0.005 below, where frame is still the time read before this step.
    input.inject_pointer_down(5, 5, engine.time().realtime_since_startup + 0.01);
    engine.step();
    ASSERT_EQ(input.pointer_changes().size(), 2u);
    EXPECT_NEAR(*input.pointer_changes()[1].time, frame + 0.005, 1e-9);
}

}  // namespace
}  // namespace platform
