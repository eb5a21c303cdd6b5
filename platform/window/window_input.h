#pragma once
// Turns the window's SDL events into the engine's input and application state, on the main thread:
//
//   left mouse button and motion, or the first finger   the pointer (Input), in screen pixels
//                                                       from the lower-left corner, y up
//   keys                                                Input's keys; repeats ignored; F11 also
//                                                       toggles full screen
//   focus lost / gained                                 engine.set_application_focus; keys held
//                                                       when the focus goes count as let go
//   minimized / restored                                engine.set_application_pause
//   size changed                                        the engine's screen (sync_screen_size)
//   quit, window closed                                 engine.request_quit(), handle() false
//   a file dropped onto the window                      kept for take_dropped_files()
//
// Every pointer and key change carries the moment SDL stamped on its event, on the engine's real
// clock, so a tap acts where things stood when it was made, not at the frame that sees it.
//
// SDL also makes mouse events out of touches; those are dropped, so a tap counts once. While the
// first finger is down, other fingers are ignored.
#include <SDL2/SDL_events.h>

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/ui/input.h"

namespace platform {

class Engine;
class Window;

// The engine's key for an SDL key code; Key::unknown for keys the engine does not know.
Key key_from_sdl(SDL_Keycode code);
// A window point (top-left origin, y down) in pixels from the lower-left corner, y up, for a window
// of `width` x `height` points covered by `drawable_width` x `drawable_height` pixels (the drawable's
// own, or the window's screen pixels, Window::screen_width).
Vec2 points_to_pixels(float x, float y, int width, int height, int drawable_width, int drawable_height);
// The moment of an event stamped `timestamp` (SDL's milliseconds), on a clock that reads
// `clock_now` while SDL's ticks read `ticks_now`; a stamp later than the ticks is now.
double event_moment(double clock_now, std::uint32_t ticks_now, std::uint32_t timestamp);

class WindowInput {
public:
    // Both must outlive this object. Does not sync the screen size; call sync_screen_size() once the
    // window is open.
    WindowInput(Window& window, Engine& engine);

    // Turns one SDL event into the engine's input and state; events of other windows are ignored.
    // Returns false for SDL_QUIT and for this window's close (after engine.request_quit()).
    bool handle(const SDL_Event& event);
    // Sets the engine's screen (EventSystem::set_screen_size, and so the device's) to the window's
    // drawable size: the canvases lay out again. Called at start and on every size change.
    void sync_screen_size();
    // The files dropped onto the window since the last call, in the order they arrived.
    std::vector<std::filesystem::path> take_dropped_files() { return std::exchange(dropped_, {}); }

private:
    Vec2 from_points(int x, int y) const;
    Vec2 from_normalized(float x, float y) const;  // 0 to 1 of the window, top-left origin
    double moment(std::uint32_t timestamp) const;  // an event's moment on the engine's real clock
    void mouse_button(const SDL_MouseButtonEvent& e);
    void mouse_motion(const SDL_MouseMotionEvent& e);
    void finger(const SDL_TouchFingerEvent& e);
    void key(const SDL_KeyboardEvent& e);
    bool window_event(const SDL_WindowEvent& e);
    bool for_this_window(std::uint32_t window_id) const;

    Window& window_;
    Engine& engine_;
    Input& input_;
    void release_keys();

    bool minimized_ = false;
    std::bitset<static_cast<std::size_t>(Key::count)> held_;  // keys down through this window
    // the finger that is the pointer while it is down
    bool finger_down_ = false;
    SDL_TouchID finger_touch_ = 0;
    SDL_FingerID finger_id_ = 0;
    std::vector<std::filesystem::path> dropped_;
};

}  // namespace platform
