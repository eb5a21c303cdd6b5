/*
 * Tests the way from SDL events to the engine's input, first the plain conversions through tables
 * of cases, then WindowInput on a real window of a virtual display. The events are built by hand
 * and passed straight to handle(), so their order is fixed by the test. Pointer and key changes
 * are read from the engine's Input after a step, while focus, pause, resize and quit are checked
 * as soon as handle() returns. The result of handle() is false when the program is asked to close.
 */
#include "platform/window/window_input.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/window/window.h"
#include "support/virtual_display.h"

namespace platform {
namespace {

// Window points count y down from the top, the engine's pixels count it up from the bottom.
TEST(PointsToPixels, ScalesByTheDrawableRatioAndTurnsYRound) {
    struct Case {
        float x, y;
        int w, h, dw, dh;
        Vec2 expected;
    };
    // Scale first, then flip on the drawable height: (10, 20) at two pixels a point is (20, 40),
    // and 960 - 40 = 920. A window size of zero has no ratio to scale by, yet the flip still
    // applies: 100 - 5 = 95.
    const Case cases[] = {
        {0, 0, 320, 480, 320, 480, {0, 480}},      // top-left point: the top of the drawable
        {10, 20, 320, 480, 320, 480, {10, 460}},   // same density
        {10, 20, 320, 480, 640, 960, {20, 920}},   // two pixels a point
        {160, 480, 320, 480, 480, 720, {240, 0}},  // 1.5 pixels a point, bottom edge
        {5, 5, 0, 0, 100, 100, {5, 95}},           // no size yet: points taken as pixels
    };
    for (const auto& c : cases) {
        const Vec2 p = points_to_pixels(c.x, c.y, c.w, c.h, c.dw, c.dh);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.x << "," << c.y << " in " << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.x << "," << c.y << " in " << c.w << "x" << c.h;
    }
}

// The moment is on the caller's clock in seconds, here fixed at 10.0, while ticks and stamp are
// SDL milliseconds.
TEST(EventMoment, CountsBackFromNowByTheEventsAgeInMilliseconds) {
    struct Case {
        std::uint32_t ticks, stamp;
        double moment;
    };
    // In 32-bit unsigned arithmetic 4 - 0xFFFFFFFA is 10, so the wrap needs no special case. The
    // stamp 3 ms ahead does: 5000 - 5003 wraps to 4294967293, which read as an age would put the
    // event weeks in the past.
    const Case cases[] = {
        {5000, 4990, 9.990},      // 10 ms old
        {5000, 5000, 10.0},       // just now
        {5000, 5003, 10.0},       // stamped after our reading of the ticks: now
        {4, 0xFFFFFFFAu, 9.990},  // across the wrap of the 32-bit ticks
    };
    for (const auto& c : cases) EXPECT_NEAR(event_moment(10.0, c.ticks, c.stamp), c.moment, 1e-9) << c.stamp;
}

// Both enter keys share one engine key, but the keypad's 1 is not digit1. Keys outside the
// engine's set come out as unknown.
TEST(KeyFromSdl, MapsTheKeysTheEngineKnows) {
    const std::pair<SDL_Keycode, Key> cases[] = {
        {SDLK_a, Key::a},
        {SDLK_z, Key::z},
        {SDLK_0, Key::digit0},
        {SDLK_9, Key::digit9},
        {SDLK_SPACE, Key::space},
        {SDLK_RETURN, Key::enter},
        {SDLK_KP_ENTER, Key::enter},
        {SDLK_ESCAPE, Key::escape},
        {SDLK_BACKSPACE, Key::backspace},
        {SDLK_TAB, Key::tab},
        {SDLK_DELETE, Key::del},
        {SDLK_LEFT, Key::arrow_left},
        {SDLK_RIGHT, Key::arrow_right},
        {SDLK_UP, Key::arrow_up},
        {SDLK_DOWN, Key::arrow_down},
        {SDLK_LSHIFT, Key::left_shift},
        {SDLK_RSHIFT, Key::right_shift},
        {SDLK_LCTRL, Key::left_control},
        {SDLK_RCTRL, Key::right_control},
        {SDLK_LALT, Key::left_alt},
        {SDLK_RALT, Key::right_alt},
        {SDLK_F1, Key::f1},
        {SDLK_F11, Key::f11},
        {SDLK_F12, Key::f12},
        {SDLK_F13, Key::unknown},
        {SDLK_CAPSLOCK, Key::unknown},
        {SDLK_KP_1, Key::unknown},
    };
    for (const auto& [code, key] : cases) EXPECT_EQ(key_from_sdl(code), key) << SDL_GetKeyName(code);
}

// What the application state hooks hear, in order.
class StateRecorder : public ComponentOf<StateRecorder> {
public:
    // One list for both hooks, so that a test checks their order against each other as well as
    // their number.
    std::vector<std::string> heard;
    void on_application_focus(bool focused) override { heard.push_back(focused ? "focus" : "no focus"); }
    void on_application_pause(bool paused) override { heard.push_back(paused ? "pause" : "resume"); }
};

// Holds an engine and a 320 x 480 window, with makers for the SDL events a test needs. The makers
// fill in this window's id, because events carrying another one are ignored.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The display has to exist before a window can be opened on it.
        test_support::VirtualDisplay::ensure();
        WindowOptions options;
        options.width = 320;
        options.height = 480;
        auto opened = Window::open(options);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs with a null
        // window or input.
        ASSERT_TRUE(opened.window) << opened.error;
        window = std::move(opened.window);
        input = std::make_unique<WindowInput>(*window, engine);
        // Gives the engine the window's size at the start; no resize event is handled before the
        // first test steps.
        input->sync_screen_size();
    }

    // Position in window points, y down. Passing SDL_TOUCH_MOUSEID as which marks the event as one
    // SDL made from a touch. SDL_Event is a union whose members all begin with the type, so
    // setting it through one member is enough.
    SDL_Event mouse_button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                           Uint32 which = 0) const {
        SDL_Event e{};
        e.button.type = type;
        e.button.windowID = window->id();
        e.button.which = which;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    // The motion's button state stays 0, so whether the pointer is held has to come from the
    // button events before it.
    SDL_Event mouse_motion(int x, int y, Uint32 which = 0) const {
        SDL_Event e{};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.windowID = window->id();
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // SDL gives finger positions as fractions of the window, 0 to 1 with y down, not in points.
    SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) const {
        SDL_Event e{};
        e.tfinger.type = type;
        e.tfinger.windowID = window->id();
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    // Only the key code is set and the scancode stays zero: keys are told apart by their code.
    SDL_Event key(Uint32 type, SDL_Keycode code, bool repeat = false) const {
        SDL_Event e{};
        e.key.type = type;
        e.key.windowID = window->id();
        e.key.keysym.sym = code;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    // An id of 0 stands for the fixture's own window, which works because SDL gives no window that
    // id. The event's data fields stay zero.
    SDL_Event window_event(Uint8 kind, Uint32 id = 0) const {
        SDL_Event e{};
        e.window.type = SDL_WINDOWEVENT;
        e.window.windowID = id ? id : window->id();
        e.window.event = kind;
        return e;
    }

    // The engine's side, where results are read; the member input is the window's side, which is
    // fed.
    Input& engine_input() { return engine.system<Input>(); }

    // The order of these three matters: input is built on the window and the engine, so it comes
    // last and is destroyed first.
    Engine engine{std::make_unique<SimClock>(1.0 / 60.0)};
    std::unique_ptr<Window> window;
    std::unique_ptr<WindowInput> input;
};

TEST_F(WindowInputTest, MouseAndFirstFingerDriveThePointerInPixelsFromTheBottom) {
    auto& in = engine_input();
    EXPECT_TRUE(input->handle(mouse_button(SDL_MOUSEBUTTONDOWN, 10, 20)));
    engine.step();
    EXPECT_TRUE(in.pointer_down());
    // 480 - 20 = 460.
    EXPECT_EQ(in.pointer_position(), Vec2(10, 460));

    input->handle(mouse_motion(30, 400));
    engine.step();
    EXPECT_TRUE(in.pointer_held());
    EXPECT_EQ(in.pointer_position(), Vec2(30, 80));

    // the right button, and events of another window, are not the pointer
    input->handle(mouse_button(SDL_MOUSEBUTTONUP, 30, 400, SDL_BUTTON_RIGHT));
    // The same button and place as the real release below, so only the window id can be the reason
    // it is ignored.
    auto other = mouse_button(SDL_MOUSEBUTTONUP, 30, 400);
    other.button.windowID = window->id() + 100;
    input->handle(other);
    engine.step();
    EXPECT_TRUE(in.pointer_held());

    input->handle(mouse_button(SDL_MOUSEBUTTONUP, 30, 400));
    engine.step();
    EXPECT_TRUE(in.pointer_up());
    EXPECT_FALSE(in.pointer_held());

    // a tap by finger, after the mouse events SDL makes of it (placed apart here to tell them from
    // the finger's): one press, the finger's
    input->handle(mouse_button(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    input->handle(mouse_motion(2, 2, SDL_TOUCH_MOUSEID));
    input->handle(finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f));
    engine.step();
    EXPECT_TRUE(in.pointer_down());
    // 0.25 x 320 = 80 and 480 - 0.75 x 480 = 120.
    EXPECT_EQ(in.pointer_position(), Vec2(80, 120));
    // Counting the changes matters: the position alone would also be right if the mouse's press
    // had been taken first and then overwritten.
    ASSERT_EQ(in.pointer_changes().size(), 1u);

    // a second finger neither moves nor lets go of the pointer
    input->handle(finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));
    input->handle(finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f));
    input->handle(finger(SDL_FINGERUP, 8, 0.8f, 0.8f));
    // Finger 7 still owns the pointer after finger 8 has come and gone, and moves it to the middle
    // of the window.
    input->handle(finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
    engine.step();
    EXPECT_TRUE(in.pointer_held());
    EXPECT_EQ(in.pointer_position(), Vec2(160, 240));

    // The mouse release SDL makes from the touch, arriving while the finger is still down; taking
    // it would end the press too early.
    input->handle(mouse_button(SDL_MOUSEBUTTONUP, 2, 2, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    engine.step();
    EXPECT_TRUE(in.pointer_held());
    input->handle(finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    engine.step();
    EXPECT_TRUE(in.pointer_up());
    EXPECT_FALSE(in.pointer_held());

    // once the first finger is up, another finger is the pointer
    input->handle(finger(SDL_FINGERDOWN, 8, 0.0f, 1.0f));
    engine.step();
    EXPECT_TRUE(in.pointer_down());
    // The bottom-left corner of the window is the engine's origin.
    EXPECT_EQ(in.pointer_position(), Vec2(0, 0));
}

TEST_F(WindowInputTest, KeysGoDownAndUpOnceAndF11TogglesFullScreen) {
    auto& in = engine_input();
    input->handle(key(SDL_KEYDOWN, SDLK_SPACE));
    engine.step();
    // key_down() holds only for the step that takes the press, key() for as long as the key is
    // held.
    EXPECT_TRUE(in.key_down(Key::space));

    // held: repeats are not new presses
    input->handle(key(SDL_KEYDOWN, SDLK_SPACE, true));
    engine.step();
    EXPECT_TRUE(in.key(Key::space));
    EXPECT_FALSE(in.key_down(Key::space));

    input->handle(key(SDL_KEYUP, SDLK_SPACE));
    engine.step();
    EXPECT_TRUE(in.key_up(Key::space));
    EXPECT_FALSE(in.key(Key::space));

    // a repeat arriving after the key was let go does not press it again
    input->handle(key(SDL_KEYDOWN, SDLK_SPACE, true));
    // Caps lock maps to unknown and must not count as a key being held, or any_key() would be true
    // below.
    input->handle(key(SDL_KEYDOWN, SDLK_CAPSLOCK));
    engine.step();
    EXPECT_FALSE(in.key(Key::space));
    EXPECT_FALSE(in.any_key());

    ASSERT_FALSE(window->fullscreen());
    input->handle(key(SDL_KEYDOWN, SDLK_F11));
    engine.step();
    EXPECT_TRUE(window->fullscreen());
    // The toggle does not swallow the key: the engine sees F11 go down as well.
    EXPECT_TRUE(in.key_down(Key::f11));
    input->handle(key(SDL_KEYDOWN, SDLK_F11, true));  // held: no second toggle
    input->handle(key(SDL_KEYUP, SDLK_F11));
    input->handle(key(SDL_KEYDOWN, SDLK_F11));
    engine.step();
    // Three events went into one step, and only the last is a fresh press, so there is one toggle,
    // back to windowed. Had the repeat counted, two toggles would have left the window in full
    // screen.
    EXPECT_FALSE(window->fullscreen());
}

TEST_F(WindowInputTest, FocusMinimizeResizeAndQuitReachTheEngine) {
    auto& recorder = engine.create_object("recorder").add_component<StateRecorder>();
    auto& canvas_object = engine.create_object("Canvas");
    auto& canvas = canvas_object.add_component<Canvas>();
    engine.step();
    EXPECT_EQ(engine.system<EventSystem>().screen_size(), Vec2(320, 480));
    EXPECT_EQ(canvas.rect_transform().size(), Vec2(320, 480));

    // No step runs between these events and the check: the hooks are called from within handle().
    // Restored resumes only what a minimize has paused, so the second one adds nothing to the
    // list.
    for (Uint8 kind : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_MINIMIZED,
                       SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_RESTORED /* from maximized: no resume */})
        EXPECT_TRUE(input->handle(window_event(kind)));
    input->handle(window_event(SDL_WINDOWEVENT_FOCUS_LOST, window->id() + 100));  // another window
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"no focus", "focus", "pause", "resume"}));

    // a key held when the focus goes is let go: its release would reach the other window
    auto& in = engine.system<platform::Input>();
    input->handle(key(SDL_KEYDOWN, SDLK_SPACE));
    engine.step();
    ASSERT_TRUE(in.key(Key::space));
    input->handle(window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    // The release made up for the lost focus goes through the engine like a real one, so key_up()
    // reports it for this step.
    engine.step();
    EXPECT_FALSE(in.key(Key::space));
    EXPECT_TRUE(in.key_up(Key::space));
    input->handle(window_event(SDL_WINDOWEVENT_FOCUS_GAINED));

    // the window resized: the screen and the canvas take the new drawable size
    SDL_SetWindowSize(window->sdl_window(), 400, 300);
    // The resize has to have taken effect before the event is handled. The event made here carries
    // no size, so the handler can only learn it from the window.
    ASSERT_EQ(window->drawable_width(), 400);
    input->handle(window_event(SDL_WINDOWEVENT_SIZE_CHANGED));
    EXPECT_EQ(engine.system<EventSystem>().screen_size(), Vec2(400, 300));
    EXPECT_EQ(engine.device().screen_width(), 400);
    // The canvas has its new size already, without a step.
    EXPECT_EQ(canvas.rect_transform().size(), Vec2(400, 300));
    // and the pointer turns round on the new height
    input->handle(mouse_button(SDL_MOUSEBUTTONDOWN, 0, 0));
    engine.step();
    // Still flipping on the old height would give 480 here.
    EXPECT_EQ(engine_input().pointer_position(), Vec2(0, 300));

    EXPECT_FALSE(engine.quit_requested());
    // Closing the window both asks the engine to quit and returns false; an SDL_QUIT returns false
    // as well.
    EXPECT_FALSE(input->handle(window_event(SDL_WINDOWEVENT_CLOSE)));
    EXPECT_TRUE(engine.quit_requested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(input->handle(quit));
}

// Dropped files are kept in order for the game to take, once; a drop on another window is not ours.
TEST_F(WindowInputTest, DroppedFilesAreKeptUntilTaken) {
    auto drop = [&](const char* name, Uint32 id) {
        SDL_Event e{};
        e.drop.type = SDL_DROPFILE;
        e.drop.windowID = id;
        // The name needs a block of its own from SDL's allocator, since a string literal cannot be
        // freed.
        e.drop.file = SDL_strdup(name);  // freed by handle(), as SDL's own are
        EXPECT_TRUE(input->handle(e));
    };
    EXPECT_TRUE(input->take_dropped_files().empty());
    drop("/music/song one.ogg", window->id());
    drop("/music/other.mid", window->id() + 100);
    // A window id of 0 names no window, and such a drop is accepted. The name also checks that
    // text outside ASCII arrives unchanged.
    drop("/music/Ранняя весна.mid", 0);
    const std::vector<std::filesystem::path> expected{"/music/song one.ogg", "/music/Ранняя весна.mid"};
    // Taking the files empties the list, so the next call finds nothing.
    EXPECT_EQ(input->take_dropped_files(), expected);
    EXPECT_TRUE(input->take_dropped_files().empty());
}

}  // namespace
}  // namespace platform
