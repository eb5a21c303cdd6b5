/*
 * Drives an engine one frame at a time and compares the hooks its components receive with an exact
 * expected list. Recorder components append to the event list shared through the fixture, so one
 * list shows the order across several objects. Activation and enabling calls report their hooks at
 * once, while starts, updates and destruction wait for a step, which is why the tests alternate
 * between changing state and stepping. Other small components act from inside a hook, to check
 * what happens when objects are destroyed, added or claimed in the middle of engine work.
 */
#include "core_fixture.h"

#include "platform/core/first_wins.h"

namespace platform {
namespace {

using testing::CoreTest;

// Records every hook it gets as "<tag>:<hook>".
class Recorder : public ComponentOf<Recorder> {
public:
    std::vector<std::string>* log = nullptr;
    std::string tag = "r";
    bool record_frames = true;
    void awake() override { put("awake"); }
    void on_enable() override { put("enable"); }
    void start() override { put("start"); }
    void update() override {
        if (record_frames) put("update");
    }
    void late_update() override {
        if (record_frames) put("late");
    }
    void fixed_update() override {
        if (record_frames) put("fixed");
    }
    void on_disable() override { put("disable"); }
    void on_destroy() override { put("destroy"); }
    void on_application_focus(bool f) override { put(f ? "focus" : "blur"); }
    void on_application_pause(bool p) override { put(p ? "pause" : "resume"); }

private:
    void put(const char* what) {
        // With no log set, the hook is dropped silently. The test that adds a Recorder from inside
        // an update relies on this, because that component wakes before its log is assigned.
        if (log) log->push_back(tag + ":" + what);
    }
};

class LifecycleTest : public CoreTest {
protected:
    Recorder& make(const std::string& tag, GameObject* parent = nullptr) {
        // The batch holds back waking until it goes out of scope at the return. By then log and
        // tag are set, so awake and enable are recorded under the right tag; without it both would
        // be lost.
        Engine::AwakeBatch batch(engine);
        auto& r = engine.create_object(tag, parent).add_component<Recorder>();
        r.log = &events;
        r.tag = tag;
        return r;
    }
};

TEST_F(LifecycleTest, HooksComeInTheUsualOrder) {
    auto& r = make("a");
    EXPECT_EQ(events, (std::vector<std::string>{"a:awake", "a:enable"}));
    events.clear();
    // 1/60 s frames with a 0.02 s physics step: no fixed step in the first frame, one in the second
    engine.step();
    EXPECT_EQ(events, (std::vector<std::string>{"a:start", "a:update", "a:late"}));
    events.clear();
    engine.step();
    EXPECT_EQ(events, (std::vector<std::string>{"a:fixed", "a:update", "a:late"}));
    events.clear();
    // Frame hooks are muted from here, so the list below holds just the focus, pause, activation
    // and destruction hooks however many frames are stepped.
    r.record_frames = false;
    engine.set_application_focus(false);
    engine.set_application_pause(true);
    r.game_object().set_active(false);
    engine.step();
    r.game_object().set_active(true);  // no second awake or start
    engine.step();
    // The call leads to a disable before the destroy, since the component was still enabled. Both
    // hooks have arrived once the next step is over, and r must not be used after that.
    engine.destroy(r.game_object());
    engine.step();
    EXPECT_EQ(events, (std::vector<std::string>{"a:blur", "a:pause", "a:disable", "a:enable", "a:disable",
                                                "a:destroy"}));
    EXPECT_EQ(engine.find("a"), nullptr);
}

TEST_F(LifecycleTest, DestructionWaitsForTheEndOfTheFrame) {
    auto& victim = make("victim");
    // Keeps the victim's frame hooks out of the list, so that its last entry can be the destroy
    // hook.
    victim.record_frames = false;
    struct Killer : ComponentOf<Killer> {
        GameObject* target = nullptr;
        bool found_after = false;
        void update() override {
            if (!target) return;
            engine().destroy(*target);
            found_after = engine().find("victim") == target && target->destroy_pending();
            // Clearing the pointer makes the request happen once and keeps later updates from
            // touching an object that has been freed.
            target = nullptr;
        }
    };
    auto& k = engine.create_object("killer").add_component<Killer>();
    k.target = &victim.game_object();
    // A Ref reads as false once its object is gone, so it can be tested after the step, when the
    // plain reference victim no longer may be.
    Ref<Recorder> ref(victim);
    engine.step();
    EXPECT_TRUE(k.found_after);  // still there, marked, during the frame
    EXPECT_FALSE(ref);           // gone after it
    EXPECT_EQ(events.back(), "victim:destroy");
}

TEST_F(LifecycleTest, ChildrenFollowTheParentsActiveFlag) {
    auto& parent = make("p");
    auto& child = make("c", &parent.game_object());
    parent.record_frames = child.record_frames = false;
    events.clear();
    parent.game_object().set_active(false);
    EXPECT_TRUE(child.game_object().active_self());
    EXPECT_FALSE(child.game_object().active_in_hierarchy());
    // No event comes from this call: the child is already inactive through its parent, so its
    // effective state doesn't change. It does decide what the parent's reactivation does next.
    child.game_object().set_active(false);
    parent.game_object().set_active(true);  // the child stays off by its own flag
    child.game_object().set_active(true);
    EXPECT_EQ(events, (std::vector<std::string>{"p:disable", "c:disable", "p:enable", "c:enable"}));
}

TEST_F(LifecycleTest, ComponentsOfInactiveObjectsWakeWhenFirstActivated) {
    auto& o = engine.create_object("late");
    // Switching the object off before adding the component delays awake, so log and tag can be set
    // afterwards without an AwakeBatch.
    o.set_active(false);
    auto& r = o.add_component<Recorder>();
    r.log = &events;
    r.tag = "late";
    r.record_frames = false;
    engine.step();
    EXPECT_TRUE(events.empty());
    o.set_active(true);
    engine.step();
    EXPECT_EQ(events, (std::vector<std::string>{"late:awake", "late:enable", "late:start"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringAFrameStartsInTheNext) {
    struct Spawner : ComponentOf<Spawner> {
        std::vector<std::string>* log = nullptr;
        bool done = false;
        void update() override {
            if (done) return;
            done = true;
            auto& r = game_object().add_component<Recorder>();
            r.log = log;
            r.tag = "new";
        }
    };
    engine.create_object("s").add_component<Spawner>().log = &events;
    engine.step();  // woke inside add_component, before its log was set; no start or update yet
    EXPECT_TRUE(events.empty());
    engine.step();
    // The second frame brings the time to 2/60 s, past the 0.02 s physics step, so one fixed hook
    // is due. Start still comes ahead of it.
    EXPECT_EQ(events, (std::vector<std::string>{"new:start", "new:fixed", "new:update", "new:late"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoFrameHooksAndStartsWhenEnabled) {
    auto& r = make("d");
    r.set_enabled(false);
    engine.run_frames(3);
    EXPECT_EQ(events, (std::vector<std::string>{"d:awake", "d:enable", "d:disable"}));
    events.clear();
    r.set_enabled(true);
    engine.step();
    // The fourth frame ends at about 0.067 s and passes the physics step at 0.06 s, so there is
    // one fixed hook. Those passed while the component was disabled are not made up for.
    EXPECT_EQ(events, (std::vector<std::string>{"d:enable", "d:start", "d:fixed", "d:update", "d:late"}));
}

TEST_F(LifecycleTest, AwakeBatchLetsFieldsBeSetBeforeWaking) {
    struct NeedsConfig : ComponentOf<NeedsConfig> {
        int value = 0;
        int seen_in_awake = -1;
        void awake() override { seen_in_awake = value; }
    };
    NeedsConfig* c;
    {
        // Leaving this block wakes the component. Inside it seen_in_awake is still -1; after it
        // the value is 7, which shows that awake read the configured field and not the default 0.
        Engine::AwakeBatch batch(engine);
        c = &engine.create_object("cfg").add_component<NeedsConfig>();
        c->value = 7;
        EXPECT_EQ(c->seen_in_awake, -1);
    }
    EXPECT_EQ(c->seen_in_awake, 7);
}

struct Panel : ComponentOf<Panel>, FirstWins<Panel> {
    bool first = false;
    // The claim succeeds for the first Panel to wake. A later one gets false and has its own
    // object destroyed, which takes effect at the end of a frame, so b can still be read before
    // the step.
    void awake() override { first = claim_instance_or_destroy(*this); }
};

TEST_F(LifecycleTest, FirstInstanceWinsAndTheSlotEmptiesWithIt) {
    auto& a = engine.create_object("panel1").add_component<Panel>();
    auto& b_obj = engine.create_object("panel2");
    auto& b = b_obj.add_component<Panel>();
    EXPECT_TRUE(a.first);
    EXPECT_FALSE(b.first);
    EXPECT_EQ(Panel::instance(), &a);
    engine.step();
    EXPECT_EQ(engine.find("panel2"), nullptr);  // the latecomer removed itself
    engine.destroy(a.game_object());
    engine.step();
    // Destroying the holder frees the slot. Otherwise the third panel would be turned away by an
    // instance that no longer exists.
    EXPECT_EQ(Panel::instance(), nullptr);
    auto& c = engine.create_object("panel3").add_component<Panel>();
    EXPECT_EQ(Panel::instance(), &c);
}

}  // namespace
}  // namespace platform
