/*
 * Runs coroutines on components and checks in which frame they resume, and what ends them. The
 * small routines at file scope write to a log passed by reference, and the tests start them, step
 * the engine and compare the log, so that log has to outlive the routines. A routine runs up to
 * its first wait inside the call that starts it, and later parts run during steps. The last tests
 * do the same for calls scheduled by method name, which share with routines the rule that they end
 * with their component.
 */
#include "core_fixture.h"

namespace platform {
namespace {

using testing::CoreTest;

struct Host : ComponentOf<Host> {};

class RoutineTest : public CoreTest {
protected:
    // This initializer runs after the base fixture is constructed, so the engine exists by then.
    // The reference is dead once a test destroys the host's object and steps.
    Host& host = engine.create_object("host").add_component<Host>();
};

// The tag is taken by value so that the coroutine keeps its own copy across waits; a reference to
// a temporary would dangle after the first one. The routine waits n times, so with n = 2 it logs
// a0 when started, a1 in the first frame and aend in the second.
Routine steps(std::vector<std::string>& log, std::string tag, int n) {
    for (int i = 0; i < n; ++i) {
        log.push_back(tag + std::to_string(i));
        co_await next_frame();
    }
    log.push_back(tag + "end");
}

TEST_F(RoutineTest, FirstStepRunsInsideTheStartingCall) {
    auto h = host.start_routine(steps(events, "a", 2));
    EXPECT_EQ(events, (std::vector<std::string>{"a0"}));
    EXPECT_TRUE(h.running());
    engine.step();
    EXPECT_EQ(events.back(), "a1");
    engine.step();
    EXPECT_EQ(events.back(), "aend");
    EXPECT_FALSE(h.running());
}

Routine timed(std::vector<std::string>& log, Engine& e, bool real, double seconds) {
    if (real)
        co_await wait_real_seconds(seconds);
    else
        co_await wait_seconds(seconds);
    // The log gets the number of the frame in which the wait ended, so the tests can compare
    // durations as frame counts.
    log.push_back(std::to_string(e.time().frame_count));
}

TEST_F(RoutineTest, GameTimeWaitsFollowTheTimeScaleAndRealTimeWaitsDoNot) {
    engine.set_time_scale(0.5f);
    host.start_routine(timed(events, engine, false, 0.5));  // 1 s of frames at half speed
    host.start_routine(timed(events, engine, true, 0.5));   // 30 frames
    engine.run_frames(70);
    // At 60 frames a second the real wait of 0.5 s ends in frame 30. At half speed a frame adds
    // 1/120 s of game time, so the other wait needs 60. It was started first but finishes second.
    EXPECT_EQ(events, (std::vector<std::string>{"30", "60"}));
}

TEST_F(RoutineTest, TimeScaleZeroHoldsGameTimeWaits) {
    engine.set_time_scale(0);
    host.start_routine(timed(events, engine, false, 0.1));
    engine.run_frames(100);
    EXPECT_TRUE(events.empty());
    engine.set_time_scale(1);
    // The wait of 0.1 s takes six frames of 1/60 s, and the seventh leaves room for rounding. The
    // 100 frames at scale zero count for nothing.
    engine.run_frames(7);
    EXPECT_EQ(events.size(), 1u);
}

Routine child(std::vector<std::string>& log, int frames) {
    log.push_back("child start");
    for (int i = 0; i < frames; ++i) co_await next_frame();
    log.push_back("child end");
}

Routine parent(std::vector<std::string>& log, int frames) {
    log.push_back("parent start");
    // The child starts within this await and runs to its own first wait, so both start lines are
    // logged before start_routine returns. When the child ends, the parent goes on in the same
    // frame.
    co_await child(log, frames);
    log.push_back("parent end");
}

TEST_F(RoutineTest, AwaitingAnotherRoutineResumesWhenItEnds) {
    host.start_routine(parent(events, 2));
    EXPECT_EQ(events, (std::vector<std::string>{"parent start", "child start"}));
    engine.run_frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"parent start", "child start", "child end", "parent end"}));
    events.clear();
    host.start_routine(parent(events, 0));  // a child that ends at once adds no frame
    EXPECT_EQ(events, (std::vector<std::string>{"parent start", "child start", "child end", "parent end"}));
}

Routine waits_for(std::vector<std::string>& log, RoutineHandle other) {
    // Waiting on a handle differs from awaiting a Routine directly: the other one was started on
    // its own and runs whether or not this one waits for it.
    co_await other;
    log.push_back("after other");
}

TEST_F(RoutineTest, WaitingOnAStartedRoutineAndOnAStoppedOne) {
    auto a = host.start_routine(steps(events, "a", 3));
    host.start_routine(waits_for(events, a));
    engine.run_frames(3);
    // The third frame logs aend and also resumes the waiter, so the wait costs no extra frame.
    EXPECT_EQ(events, (std::vector<std::string>{"a0", "a1", "a2", "aend", "after other"}));
    events.clear();
    auto b = host.start_routine(steps(events, "b", 100));
    host.start_routine(waits_for(events, b));
    // A stopped routine counts as ended for those waiting on it. The waiter resumes inside this
    // call, as no step follows, and "bend" is not logged because b never reached its end.
    host.stop_routine(b);
    EXPECT_EQ(events, (std::vector<std::string>{"b0", "after other"}));
}

TEST_F(RoutineTest, StopOneStopAllAndStopByDeactivation) {
    auto a = host.start_routine(steps(events, "a", 100));
    host.start_routine(steps(events, "b", 100));
    host.stop_routine(a);
    engine.step();
    EXPECT_EQ(events, (std::vector<std::string>{"a0", "b0", "b1"}));
    host.stop_all_routines();
    engine.run_frames(3);
    EXPECT_EQ(events.size(), 3u);

    host.start_routine(steps(events, "c", 100));
    // Deactivating the object ends its routines for good, unlike disabling the component, which
    // leaves them running. That is why the last entry stays c0.
    host.game_object().set_active(false);
    host.game_object().set_active(true);  // reactivation doesn't bring them back
    engine.run_frames(3);
    EXPECT_EQ(events.back(), "c0");
    EXPECT_EQ(engine.routines().active_count(), 0u);
}

TEST_F(RoutineTest, DisablingTheComponentKeepsRoutinesRunningButDestroyingStopsThem) {
    host.start_routine(steps(events, "a", 100));
    host.set_enabled(false);
    engine.run_frames(2);
    EXPECT_EQ(events.back(), "a2");
    // Destruction is carried out at the end of the next step. From then on the host reference is
    // dangling, so the checks below go through the engine alone.
    engine.destroy(host.game_object());
    engine.step();
    engine.run_frames(3);
    EXPECT_EQ(events.back(), "a3");  // the frame of the destroy call still ran it
    EXPECT_EQ(engine.routines().active_count(), 0u);
}

Routine self_stopper(std::vector<std::string>& log, Component& h) {
    log.push_back("before");
    // The coroutine is executing while it is being stopped, so it can't be torn down here. It
    // keeps running to its next co_await and is not resumed from there.
    h.stop_all_routines();
    log.push_back("same step goes on");
    co_await next_frame();
    log.push_back("never");
}

TEST_F(RoutineTest, ARoutineStoppingItselfEndsAtItsNextWait) {
    host.start_routine(self_stopper(events, host));
    engine.run_frames(2);
    EXPECT_EQ(events, (std::vector<std::string>{"before", "same step goes on"}));
}

TEST_F(RoutineTest, StoppingTheParentStopsTheChildItAwaits) {
    auto p = host.start_routine(parent(events, 100));
    host.stop_routine(p);
    // The child would have ended after 100 frames, so 200 are enough to show that it went with its
    // parent and was not left running by itself.
    engine.run_frames(200);
    EXPECT_EQ(events, (std::vector<std::string>{"parent start", "child start"}));
    EXPECT_EQ(engine.routines().active_count(), 0u);
}

TEST_F(RoutineTest, InactiveObjectsCannotStartRoutines) {
    host.game_object().set_active(false);
    // The call returns a handle that isn't running, and the body isn't entered: not even the first
    // log line, which normally comes inside the starting call, appears.
    auto h = host.start_routine(steps(events, "a", 1));
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(events.empty());
}

Routine until(std::vector<std::string>& log, const bool& flag) {
    // The condition reads the caller's flag by reference at a later time, so the flag must live as
    // long as the wait.
    co_await wait_until([&] { return flag; });
    log.push_back("flag");
}

TEST_F(RoutineTest, WaitUntilChecksOnceAFrame) {
    bool flag = true;  // true already: still waits for the next frame
    host.start_routine(until(events, flag));
    EXPECT_TRUE(events.empty());
    engine.step();
    EXPECT_EQ(events.size(), 1u);
}

Routine forever(std::vector<std::string>& log, std::string tag) {
    for (int i = 0;; ++i) {
        log.push_back(tag + std::to_string(i));
        co_await next_frame();
    }
}

struct Counter : ComponentOf<Counter> {
    int* ticks = nullptr;
    // Binds the name to the member function, which is how invoke("Tick") finds it. The ticks
    // pointer must be set before the first call comes due, since tick uses it unchecked.
    Counter() { register_method("Tick", &Counter::tick); }
    void tick() { ++*ticks; }
};

// A component counts its own live routines and scheduled calls so that destroying one without any
// looks at nothing else: the count must follow every way a routine or a call ends. After each way,
// the component runs one endless routine and one repeating call: the call is still scheduled after
// it was made, and destroying the component stops the routine (a count one too low would read as
// none), while another component's go on.
TEST_F(RoutineTest, DestroyingAComponentStopsItsOwnAfterEveryWayTheOthersEnded) {
    using Way = void (*)(Counter&, std::vector<std::string>&, Engine&);
    // The lambdas capture nothing, so they convert to plain function pointers and can be kept in a
    // table with their names. Anything they need comes in as arguments.
    const std::pair<const char*, Way> ways[] = {
        {"finished",
         [](Counter& a, auto& log, Engine& e) { a.start_routine(steps(log, "x", 1)), e.run_frames(2); }},
        {"stopped by its handle",
         [](Counter& a, auto& log, Engine&) { a.stop_routine(a.start_routine(steps(log, "x", 5))); }},
        {"stopped itself",
         [](Counter& a, auto& log, Engine& e) { a.start_routine(self_stopper(log, a)), e.step(); }},
        {"stopped with the others",
         [](Counter& a, auto& log, Engine&) {
             a.start_routine(steps(log, "x", 5));
             // This adds two routines at once, the parent and the child it awaits, so the stop
             // below has to account for three.
             a.start_routine(parent(log, 5));
             a.stop_all_routines();
         }},
        {"awaited child ended",
         [](Counter& a, auto& log, Engine& e) { a.start_routine(parent(log, 1)), e.run_frames(2); }},
        {"parent stopped with its child",
         [](Counter& a, auto& log, Engine&) { a.stop_routine(a.start_routine(parent(log, 100))); }},
        {"object switched off and on",
         [](Counter& a, auto& log, Engine&) {
             a.start_routine(steps(log, "x", 5));
             a.game_object().set_active(false);
             a.game_object().set_active(true);
         }},
        {"call made", [](Counter& a, auto&, Engine& e) { a.invoke("Tick", 0), e.run_frames(2); }},
        {"repeating call cancelled by name",
         [](Counter& a, auto&, Engine& e) {
             // The call repeats and is therefore still scheduled when it is cancelled by name. A
             // call made once would have ended by itself before that.
             a.invoke_repeating("Tick", 0, 0.02);
             e.run_frames(3);
             a.cancel_invoke("Tick");
         }},
        {"calls cancelled",
         [](Counter& a, auto&, Engine&) {
             // Neither call has come due when they are cancelled, as no frame is run in between.
             // Without a name, cancel_invoke drops both.
             a.invoke("Tick", 5);
             a.invoke_repeating("Tick", 1, 1);
             a.cancel_invoke();
         }},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        int a_ticks = 0, b_ticks = 0;
        auto& a = engine.create_object("a").add_component<Counter>();
        auto& b = engine.create_object("b").add_component<Counter>();
        a.ticks = &a_ticks;
        b.ticks = &b_ticks;
        std::vector<std::string> mine, theirs;
        way(a, mine, engine);
        // Some of the ways have already made calls to Tick, so the count starts over before the
        // part that all of them share.
        a_ticks = 0;
        a.start_routine(forever(mine, "a"));
        a.invoke_repeating("Tick", 0, 1);  // made once in the frames below, then due again
        b.start_routine(forever(theirs, "b"));
        b.invoke_repeating("Tick", 0, 0.02);
        engine.run_frames(3);
        EXPECT_EQ(mine.back(), "a3");
        // The first call is due at once and the next a second later, while three frames cover 0.05
        // s. So there is one tick and the call is still scheduled.
        EXPECT_EQ(a_ticks, 1);
        EXPECT_TRUE(a.is_invoking("Tick"));

        engine.destroy(a.game_object());
        engine.step();
        // Taken after the step that carries out the destruction, because a routine still gets its
        // turn in that frame. Growth from here on would mean that it outlived its owner.
        const std::size_t mine_then = mine.size();
        const int b_then = b_ticks;
        engine.run_frames(3);
        EXPECT_EQ(mine.size(), mine_then);
        // b logs b0 when started, b3 after the three frames, b4 in the frame that destroys a, and
        // b7 after three more.
        EXPECT_EQ(theirs.back(), "b7");
        EXPECT_GT(b_ticks, b_then);
        // b has to go before the iteration ends: its routine and its repeating call write to
        // locals of this loop body. It also leaves no routines behind for the next way.
        engine.destroy(b.game_object());
        engine.step();
        EXPECT_EQ(engine.routines().active_count(), 0u);
    }
}

struct LastWords : ComponentOf<LastWords> {
    std::vector<std::string>* log = nullptr;
    // The routine is given the log itself and not the component, so it can go on after the
    // component's memory is freed.
    void on_destroy() override { start_routine(forever(*log, "after")); }
};

TEST_F(RoutineTest, ARoutineStartedAsItsOwnerGoesOutlivesIt) {
    auto& w = engine.create_object("w").add_component<LastWords>();
    w.log = &events;
    engine.destroy(w.game_object());
    engine.run_frames(3);  // the owner is freed at the end of the first
    // The owner's on_destroy runs at the end of the first frame and logs after0 right there. The
    // two remaining frames add one entry apiece.
    EXPECT_EQ(events, (std::vector<std::string>{"after0", "after1", "after2"}));
    EXPECT_EQ(engine.routines().active_count(), 1u);
}

// --- scheduled calls by name

struct Caller : ComponentOf<Caller> {
    std::vector<double>* at = nullptr;
    Caller() { register_method("Tick", &Caller::tick); }
    // Stores the game time of the call, so a test can check when it came as well as how often.
    void tick() { at->push_back(engine().time().time); }
};

TEST_F(RoutineTest, InvokeRunsAfterItsDelayRepeatsAndCancels) {
    engine.sim_clock()->set_frame_time(0.1);
    std::vector<double> at;
    auto& c = engine.create_object("caller").add_component<Caller>();
    c.at = &at;
    c.invoke("Tick", 0.25);
    engine.run_frames(5);
    ASSERT_EQ(at.size(), 1u);
    // Frames end at 0.1, 0.2 and 0.3 s, and the last of these is the first to reach the delay of
    // 0.25. Calls are made in whole frames, not at the exact due time.
    EXPECT_NEAR(at[0], 0.3, 1e-9);
    at.clear();
    c.invoke_repeating("Tick", 0.0, 0.2);
    EXPECT_TRUE(c.is_invoking("Tick"));
    engine.run_frames(10);  // due at 0.5, 0.7, ... 1.5
    EXPECT_EQ(at.size(), 6u);
    c.cancel_invoke("Tick");
    EXPECT_FALSE(c.is_invoking());
    engine.run_frames(10);
    EXPECT_EQ(at.size(), 6u);
}

TEST_F(RoutineTest, InvokingAMissingMethodIsReported) {
    // The log is one shared instance, so entries of earlier tests are cleared to make sure the
    // message read below comes from this call.
    Log::instance().clear_history();
    host.invoke("Nope", 0);
    engine.step();
    auto h = Log::instance().history();
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.back().message, "Trying to Invoke method: host.Nope couldn't be called.");
}

}  // namespace
}  // namespace platform
