// The small views on the simulated clock: the self-destruct timer, the path preview's copies, the
// frame-rate display in a pause, the shake, the press effect, the platform label. (The privacy
// button is tried in the settings panel with the host's service: tests/app.)
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/views/button_event_control.h"
#include "frontend/views/camera_rotator.h"
#include "frontend/views/lifetime_destroyer.h"
#include "frontend/views/osx_handler.h"
#include "frontend/views/simple_fps_counter.h"
#include "frontend/views/spline_move.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/input.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace {

using platform::Engine;
using platform::GameObject;
using platform::SimClock;
using platform::Vec3;

// A clock of 0.3 s a frame never lands on 2 exactly, so the strict comparison shows: the frame
// that begins with 1.8 counted keeps the object, and the one that begins with 2.1 removes it.
TEST(LifetimeDestroyer, RemovesItsObjectOnTheFirstFrameAfterMoreThanItsLifetimeWasCounted) {
    Engine engine{std::make_unique<SimClock>(0.3)};
    auto& o = engine.create_object("spark");
    auto& life = o.add_component<LifetimeDestroyer>();
    life.LifeTime = 2;
    platform::Ref<GameObject> alive(o);
    // `alive` stands in the loop condition because `life` is a plain reference. Once the object is
    // gone, reading `life.timer` would touch a destroyed component.
    for (int frame = 0; frame < 20 && alive; ++frame) {
        const float counted = life.timer;
        engine.step();
        // gone exactly when the frame began with more than 2 seconds counted
        EXPECT_EQ(!alive, counted > 2) << "frame " << frame << ", counted " << counted;
        if (!alive) {
            EXPECT_NEAR(counted, 2.1f, 1e-4f);  // 0.3 a frame: 1.8, 2.1
        }
    }
    // Fails the test if 20 frames pass without a removal, which the comparison inside the loop
    // would report only indirectly.
    EXPECT_FALSE(alive);
}

// The parameter is the number of copies asked for.
class SplineMoveTest : public ::testing::TestWithParam<int> {};

TEST_P(SplineMoveTest, PutsEachCopyAtItsShareOfTheArcOnceTheTargetMoves) {
    const int copies = GetParam();
    Engine engine;
    auto& holder = engine.create_object("templates");
    // The template sits under an inactive holder, so it is not itself live in the scene.
    holder.set_active(false);
    auto& dot = engine.create_object("dot", &holder);
    auto& target = engine.create_object("target");
    target.transform().set_position({4, 0, 0});
    auto& o = engine.create_object("arc");
    auto& arc = o.add_component<SplineMove>();
    arc.sphere = &dot;
    arc.target = &target;
    arc.SpheresCount = copies;
    arc.displayPreview = true;
    // The first frame makes the copies but leaves them parked at `far_away`, even with
    // `displayPreview` on, because the target has not moved yet.
    engine.step();
    ASSERT_EQ(arc.spheres.size(), static_cast<std::size_t>(copies));
    for (const auto& s : arc.spheres) EXPECT_EQ(s->transform().position(), Vec3(SplineMove::far_away));

    // This move is what places the copies. The curve now runs from the origin to (8, 0, 0), so |D|
    // / 2 is 4 and the control point is (4, 4, 0).
    target.transform().set_position({8, 0, 0});
    engine.step();
    // from the object's own place (0, 0, 0) over a control point half way and |D| / 2 up
    EXPECT_EQ(arc.curve.b, Vec3(4, 4, 0));
    // The division `copies / 10` is between integers: 40 copies give 0.1 / 4 = 0.025 and 20 give
    // 0.05. Under ten it would be zero, so that case is kept out of the division and gets a step
    // of 0.
    const float step = copies >= 10 ? 0.1f / static_cast<float>(copies / 10) : 0;
    for (int i = 0; i < copies; ++i) {
        const Vec3 at = arc.spheres[static_cast<std::size_t>(i)]->transform().position();
        if (copies < 10) {
            EXPECT_EQ(at, Vec3(SplineMove::far_away)) << "copy " << i;  // no step: nothing shown
            continue;
        }
        const float t = static_cast<float>(i) * step;
        const float u = 1 - t;
        // Quadratic Bezier curve whose u * u term drops out because the start is the origin. Copy
        // 20 of 40 has t = 0.5, which gives (2, 2, 0) + (2, 0, 0) = (4, 2, 0).
        const Vec3 expected = 2 * t * u * Vec3(4, 4, 0) + t * t * Vec3(8, 0, 0);
        EXPECT_NEAR(at.x, expected.x, 1e-4f) << "copy " << i;
        EXPECT_NEAR(at.y, expected.y, 1e-4f) << "copy " << i;
    }
    // The first copy has t = 0, so the last one stops a step short of the target: 39 * 0.025 =
    // 0.975.
    if (copies >= 10) {
        EXPECT_NEAR(*SplineMove::copy_t(copies - 1, copies), 1 - step, 1e-6f);  // 0.975 of 40, 0.95 of 20
    } else {
        EXPECT_FALSE(SplineMove::copy_t(0, copies));
    }

    // Hiding moves the copies back to `far_away` and leaves them in `spheres`.
    arc.HidePreview();
    for (const auto& s : arc.spheres) EXPECT_EQ(s->transform().position(), Vec3(SplineMove::far_away));
}

// 40 and 20 give two different steps, and 5 takes the branch with no step.
INSTANTIATE_TEST_SUITE_P(Copies, SplineMoveTest, ::testing::Values(40, 20, 5));

// Each change of rate is followed by at least 0.6 s of frames (30 of 0.02 s, 15 of 0.04 s) before
// the label is read, so that the display has time to refresh.
TEST(SimpleFpsCounter, ShowsPauseWhileTimeStandsStillAndKeepsItsLowestAndHighest) {
    Engine engine{std::make_unique<SimClock>(1.0 / 50)};
    // Must come before the component is added: the width is checked below before a single frame
    // has run. It is a quarter of 600, not of 1000.
    engine.device().set_screen_size(1000, 600);
    auto& fps = engine.create_object("fps").add_component<SimpleFpsCounter>();
    EXPECT_FLOAT_EQ(fps.infoRect.width, 0.25f * 600);
    engine.run_frames(30);
    EXPECT_EQ(fps.label, "FPS: 50 (50-50)");
    engine.sim_clock()->set_frame_time(1.0 / 25);
    engine.run_frames(15);
    EXPECT_EQ(fps.label, "FPS: 25 (25-50)");

    // With time standing still the label turns to "Pause", and the pause must not count as a rate
    // of 0, so the lowest stays 25.
    engine.set_time_scale(0);
    engine.run_frames(15);
    EXPECT_EQ(fps.label, "Pause");
    EXPECT_EQ(fps.min, 25);
    EXPECT_EQ(fps.max, 50);

    engine.set_time_scale(1);
    // 40 lies between the two extremes, so only the current figure changes. It also shows that the
    // range outlives the pause.
    engine.sim_clock()->set_frame_time(1.0 / 40);
    engine.run_frames(30);
    EXPECT_EQ(fps.label, "FPS: 40 (25-50)");
}

// The roll goes out to one side, over to the other and back, about 1.5 + 3 + 1.5 = 6 degrees, or
// 0.15 s at this speed.
TEST(CameraRotator, ShakesOutAndOverAndEndsWhereItBegan) {
    Engine engine;
    auto& camera = engine.create_object("Camera");
    camera.transform().set_local_euler_angles({90, 45, 0});  // the level's camera, looking down
    // The pose is kept as a quaternion because at a pitch of 90 degrees yaw and roll turn about
    // the same axis, so equal rotations can have different Euler angles.
    const platform::Quat pose = camera.transform().local_rotation();
    auto& shake = camera.add_component<CameraRotator>();
    shake.Speed = 40;
    shake.Angle = 1.5f;
    engine.step();
    EXPECT_TRUE(camera.send_message("Rotate"));
    EXPECT_EQ(engine.device().vibration_count(), 1u);
    float lowest = 0, highest = 0;
    int frames = 0;
    // The frame limit keeps a shake that never ends from hanging the test.
    while (shake.enable && frames < 600) {
        engine.step();
        ++frames;
        // Maps a roll given as 0 to 360 onto a signed one, so 358 counts as -2 and the two sides
        // can be told apart.
        const float r = shake.roll() > 180 ? shake.roll() - 360 : shake.roll();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    EXPECT_FALSE(shake.enable);
    EXPECT_EQ(shake.mode, 4);
    EXPECT_LT(frames, 30);  // about 6 degrees at 40 a second
    // Both sides must be passed by more than `Angle`: the direction turns only after a frame has
    // gone beyond it.
    EXPECT_LT(lowest, -1.5f);
    EXPECT_GT(highest, 1.5f);
    const platform::Quat now = camera.transform().local_rotation();
    // A quaternion and its negative are the same rotation, hence the absolute value. A result of 1
    // means the same pose.
    EXPECT_NEAR(std::abs(glm::dot(now, pose)), 1, 1e-6);
}

// A canvas of 400 x 400 with a button in the middle.
struct ButtonScene {
    Engine engine;
    GameObject* button = nullptr;
    ButtonScene() {
        engine.system<platform::EventSystem>().set_screen_size(400, 400);
        auto& canvas = platform::create_ui_object(engine, "Canvas");
        canvas.add_component<platform::Canvas>();
        button = &platform::create_ui_object(engine, "button", &canvas);
        platform::rect_transform_of(*button).set_size_delta({200, 100});
        button->add_component<platform::Image>();
        button->add_component<platform::Button>();
    }
    // Injects the pointer event at the centre of the canvas, where the button lies, then runs one
    // frame so that the event is handled before the caller checks anything.
    void press(bool down) {
        auto& input = engine.system<platform::Input>();
        down ? input.inject_pointer_down(200, 200) : input.inject_pointer_up(200, 200);
        engine.step();
    }
};

// Press and release both land on the button, so together they make one click. The scaling must not
// swallow it.
TEST(ButtonEventControl, ScalesTheButtonWhilePressedAndBackOnRelease) {
    ButtonScene s;
    int clicks = 0;
    s.button->get_component<platform::Button>()->on_click.add([&] { ++clicks; });
    ButtonEventControl::bind(*s.button, 0.9f);
    s.engine.step();
    s.press(true);
    EXPECT_EQ(s.button->transform().local_scale(), Vec3(0.9f, 0.9f, 0.9f));
    s.press(false);
    EXPECT_EQ(s.button->transform().local_scale(), Vec3(1));
    EXPECT_EQ(clicks, 1);  // the button still takes its click
}

TEST(OSXHandler, RemovesItselfOffMacOSAndAsASecondOne) {
    for (const auto platform : {platform::Platform::linux_player, platform::Platform::osx_player}) {
        // `Instance` is static and outlives each engine, so it is cleared before every pass and
        // once more at the end. Otherwise a handler from the pass before could decide which one
        // stays.
        OSXHandler::Instance = nullptr;
        Engine engine;
        engine.device().set_platform(platform);
        auto& parent = engine.create_object("parent");
        auto& first = engine.create_object("first", &parent);
        // Added before the other one, which makes this the handler expected to stay on macOS.
        first.add_component<OSXHandler>();
        auto& second = engine.create_object("second");
        second.add_component<OSXHandler>();
        // The references `first` and `second` may dangle after the step, so from there on the
        // objects are reached only through these handles, which turn false on removal.
        platform::Ref<GameObject> a(first), b(second);
        engine.step();
        EXPECT_FALSE(b) << "a second one, or off macOS";
        if (platform == platform::Platform::osx_player) {
            // An assertion rather than an expectation, because the next lines dereference `a`.
            ASSERT_TRUE(a);
            EXPECT_EQ(OSXHandler::Instance.get(), a->get_component<OSXHandler>());
            EXPECT_EQ(a->parent(), nullptr);  // detached and kept across scenes
        } else {
            EXPECT_FALSE(a);
        }
    }
    OSXHandler::Instance = nullptr;
}

}  // namespace
