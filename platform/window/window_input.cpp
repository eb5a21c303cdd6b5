/*
 * Translates SDL events into the engine's pointer, key, focus, pause and quit calls. handle()
 * sends an event to the method for its type and returns false once quitting was requested.
 * Positions become screen pixels with y counted from the bottom, and SDL's timestamps become
 * moments on the engine's clock. Between events it remembers the held keys, the one finger that
 * acts as the pointer, whether the window is minimized and which files were dropped. Events that
 * carry another window's id have no effect, apart from the freeing of a dropped file's name.
 */
#include "platform/window/window_input.h"

#include <SDL2/SDL.h>

#include "platform/core/engine.h"
#include "platform/ui/event_system.h"
#include "platform/window/window.h"

namespace platform {

Key key_from_sdl(SDL_Keycode code) {
    // letters and digits are contiguous in both SDL's codes and ours
    if (code >= SDLK_a && code <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::a) + (code - SDLK_a));
    if (code >= SDLK_0 && code <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::digit0) + (code - SDLK_0));
    // F13 and above do not follow F12 in SDL's codes; they end in the default case as unknown.
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::f1) + (code - SDLK_F1));
    switch (code) {
        case SDLK_SPACE:
            return Key::space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::enter;
        case SDLK_ESCAPE:
            return Key::escape;
        case SDLK_BACKSPACE:
            return Key::backspace;
        case SDLK_TAB:
            return Key::tab;
        case SDLK_DELETE:
            return Key::del;
        case SDLK_LEFT:
            return Key::arrow_left;
        case SDLK_RIGHT:
            return Key::arrow_right;
        case SDLK_UP:
            return Key::arrow_up;
        case SDLK_DOWN:
            return Key::arrow_down;
        case SDLK_LSHIFT:
            return Key::left_shift;
        case SDLK_RSHIFT:
            return Key::right_shift;
        case SDLK_LCTRL:
            return Key::left_control;
        case SDLK_RCTRL:
            return Key::right_control;
        case SDLK_LALT:
            return Key::left_alt;
        case SDLK_RALT:
            return Key::right_alt;
        default:
            return Key::unknown;
    }
}

// A window of 540 x 960 points with a target of 1080 x 1920 doubles both axes: (270, 240) becomes
// (540, 1440). A window side of zero uses scale 1 instead of dividing by zero.
Vec2 points_to_pixels(float x, float y, int width, int height, int drawable_width, int drawable_height) {
    const float dw = static_cast<float>(drawable_width), dh = static_cast<float>(drawable_height);
    const float sx = width > 0 ? dw / static_cast<float>(width) : 1.0f;
    const float sy = height > 0 ? dh / static_cast<float>(height) : 1.0f;
    return {x * sx, dh - y * sy};  // y turned round: SDL counts from the top
}

WindowInput::WindowInput(Window& window, Engine& engine)
    : window_(window), engine_(engine), input_(engine.system<Input>()) {}

// Reads the size afresh. Window::set_logical_short_side() changes the screen size without any SDL
// event, so a caller of it has to call this as well.
void WindowInput::sync_screen_size() {
    engine_.system<EventSystem>().set_screen_size(window_.screen_width(), window_.screen_height());
}

bool WindowInput::for_this_window(std::uint32_t window_id) const {
    // 0: SDL knows no window for it (no focus yet); it can only be ours
    return window_id == 0 || window_id == window_.id();
}

// Hands over the screen size as the target size, so the result is in the window's logical pixels,
// the unit the event system is given, and not in drawable pixels.
Vec2 WindowInput::from_points(int x, int y) const {
    return points_to_pixels(static_cast<float>(x), static_cast<float>(y), window_.width(), window_.height(),
                            window_.screen_width(), window_.screen_height());
}

// SDL gives finger positions as fractions of the window from the top left. On a screen 960 high, y
// = 0.25 becomes 720 from the bottom.
Vec2 WindowInput::from_normalized(float x, float y) const {
    const float dw = static_cast<float>(window_.screen_width());
    const float dh = static_cast<float>(window_.screen_height());
    return {x * dw, (1.0f - y) * dh};
}

// Dates an event on the engine's clock by subtracting its age. With ticks_now 5 and a timestamp of
// 4294967291, taken just before the wrap, the age is 10 ms and the result clock_now - 0.01. A
// stamp 3 ms ahead gives an age close to 2^32, which the half-range test catches.
double event_moment(double clock_now, std::uint32_t ticks_now, std::uint32_t timestamp) {
    // SDL's millisecond ticks wrap after 49 days; the difference in unsigned arithmetic does not
    const std::uint32_t age_ms = ticks_now - timestamp;
    // a stamp from the future (SDL set it after our reading of the ticks) is now
    if (age_ms > 0x80000000u) return clock_now;
    return clock_now - static_cast<double>(age_ms) / 1000.0;
}

// Both clocks are read when the event is handled, so the time it spent waiting in SDL's queue is
// taken off again.
double WindowInput::moment(std::uint32_t timestamp) const {
    return event_moment(engine_.realtime_now(), SDL_GetTicks(), timestamp);
}

void WindowInput::mouse_button(const SDL_MouseButtonEvent& e) {
    // SDL also makes mouse events out of touches, marked with SDL_TOUCH_MOUSEID. finger() already
    // handles those touches, so letting them through would press the pointer twice.
    if (e.which == SDL_TOUCH_MOUSEID || e.button != SDL_BUTTON_LEFT || !for_this_window(e.windowID)) return;
    const Vec2 p = from_points(e.x, e.y);
    if (e.type == SDL_MOUSEBUTTONDOWN)
        input_.inject_pointer_down(p.x, p.y, moment(e.timestamp));
    else
        input_.inject_pointer_up(p.x, p.y, moment(e.timestamp));
}

void WindowInput::mouse_motion(const SDL_MouseMotionEvent& e) {
    if (e.which == SDL_TOUCH_MOUSEID || !for_this_window(e.windowID)) return;
    const Vec2 p = from_points(e.x, e.y);
    input_.inject_pointer_move(p.x, p.y, moment(e.timestamp));
}

// One finger at a time drives the pointer, known by its touch device and finger id together.
// Others are ignored until it lifts, and a finger already down does not take over then: the next
// SDL_FINGERDOWN starts a new press.
void WindowInput::finger(const SDL_TouchFingerEvent& e) {
    if (!for_this_window(e.windowID)) return;
    const bool first = finger_down_ && e.touchId == finger_touch_ && e.fingerId == finger_id_;
    const Vec2 p = from_normalized(e.x, e.y);
    switch (e.type) {
        case SDL_FINGERDOWN:
            if (finger_down_) return;  // a second finger while the first is down
            finger_down_ = true;
            finger_touch_ = e.touchId;
            finger_id_ = e.fingerId;
            input_.inject_pointer_down(p.x, p.y, moment(e.timestamp));
            break;
        case SDL_FINGERMOTION:
            if (first) input_.inject_pointer_move(p.x, p.y, moment(e.timestamp));
            break;
        case SDL_FINGERUP:
            // Another finger lifting must not release the pointer, which the followed one still
            // holds down.
            if (!first) return;
            finger_down_ = false;
            input_.inject_pointer_up(p.x, p.y, moment(e.timestamp));
            break;
        default:
            break;
    }
}

void WindowInput::key(const SDL_KeyboardEvent& e) {
    // The system's auto-repeat sends more key-downs while a key is held; only the first is passed
    // on.
    if (e.repeat != 0 || !for_this_window(e.windowID)) return;
    const Key k = key_from_sdl(e.keysym.sym);
    if (k == Key::unknown) return;
    // The key's value is its index in held_, and release_keys() turns the index back into a Key,
    // so held_ has to cover the whole range of Key.
    const auto bit = static_cast<std::size_t>(k);
    if (e.type == SDL_KEYDOWN) {
        // The engine still receives F11 as an ordinary key press after this.
        if (k == Key::f11) window_.toggle_fullscreen();  // the new size arrives as a size change
        held_.set(bit);
        input_.inject_key_down(k, moment(e.timestamp));
    } else {
        held_.reset(bit);
        input_.inject_key_up(k, moment(e.timestamp));
    }
}

// Sends a key-up for each key still marked as held, then clears the marks, so a second call
// without new presses sends nothing.
void WindowInput::release_keys() {
    for (std::size_t i = 0; i < held_.size(); ++i)
        if (held_.test(i)) input_.inject_key_up(static_cast<Key>(i));
    held_.reset();
}

bool WindowInput::window_event(const SDL_WindowEvent& e) {
    // True means carry on: another window's close must not end the loop.
    if (!for_this_window(e.windowID)) return true;
    switch (e.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // keys let go while another window has the keyboard never reach us: they are up now
            release_keys();
            engine_.set_application_focus(false);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            engine_.set_application_focus(true);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized_ = true;
            engine_.set_application_pause(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            // also sent after a maximized window goes back to normal: only a minimized one resumes
            if (minimized_) {
                minimized_ = false;
                engine_.set_application_pause(false);
            }
            break;
        // SDL may send both for one resize. The numbers in the event are in points, so the size is
        // asked of the window instead.
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            sync_screen_size();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            engine_.request_quit();
            return false;
        default:
            break;
    }
    return true;
}

// The type decides which member of SDL's event union is valid, so each case touches only its own.
// Types not listed here are ignored and return true.
bool WindowInput::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            engine_.request_quit();
            return false;
        case SDL_WINDOWEVENT:
            return window_event(event.window);
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            mouse_button(event.button);
            break;
        case SDL_MOUSEMOTION:
            mouse_motion(event.motion);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            finger(event.tfinger);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key(event.key);
            break;
        case SDL_DROPFILE:
            // the name is ours to free, whichever window it was dropped on
            if (event.drop.file) {
                // Has to come before the free below, since it reads the name.
                if (for_this_window(event.drop.windowID)) dropped_.emplace_back(event.drop.file);
                SDL_free(event.drop.file);
            }
            break;
        default:
            break;
    }
    return true;
}

}  // namespace platform
