#pragma once
// The game's window: an SDL2 window with an OpenGL 3.3 core context, made current on the main
// thread. The first window starts SDL's video subsystem, which stays up for the process; everything that
// draws (the 3D view, the interface) draws into its context between frames and the loop calls swap().
//
// Sizes: the window's size is in screen points (what SDL's mouse coordinates use); the drawable
// size is in pixels (what OpenGL draws into). They differ on high-density screens.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/texture.h"

struct SDL_Window;

namespace platform {

struct WindowOptions {
    std::string title = "Mosaic Realm";
    int width = 540;   // points
    int height = 960;  // points; taller than wide: the game is laid out for portrait first
    bool resizable = true;
    bool fullscreen = false;  // desktop-sized, borderless
    bool vsync = true;        // swap on the display's refresh (adaptive when the driver offers it)
    bool hidden = false;      // made but not shown (tests that only read pixels back)
    // Called once SDL's video has started, before the window and its context are made: the earliest
    // moment other threads may start. Starting SDL's video may fork (its D-Bus connection launches a
    // helper), and a thread running meanwhile can leave the forked child stuck on a lock it held.
    std::function<void()> video_started;
};

class Window {
    struct Key {
        explicit Key() = default;
    };

public:
    struct OpenResult {
        std::unique_ptr<Window> window;
        std::string error;  // why there is no window: SDL's or OpenGL's own words
    };
    // Opens the window and its context. Fails cleanly, with the reason, when there is no display or
    // no OpenGL 3.3 core context to be had.
    static OpenResult open(const WindowOptions& options);
    static OpenResult open() { return open(WindowOptions{}); }

    Window(Key, SDL_Window* window, void* context, bool vsync);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdl_window() const { return window_; }
    void* gl_context() const { return context_; }  // SDL_GLContext
    std::uint32_t id() const;                      // SDL's window id, as events carry it

    int width() const;  // points
    int height() const;
    int drawable_width() const;  // pixels
    int drawable_height() const;

    // The game's screen: the drawable area counted in logical pixels whose shorter side is
    // `pixels` long, so that an interface laid out for one resolution looks the same in a window of
    // any size; 0 (the default) counts drawable pixels. The engine's screen, its pointer positions
    // and the interface use this unit; the 3D view and read_pixels() the drawable's own.
    void set_logical_short_side(int pixels) { logical_short_side_ = pixels > 0 ? pixels : 0; }
    int logical_short_side() const { return logical_short_side_; }
    float screen_scale() const;  // drawable pixels per screen pixel
    int screen_width() const;    // screen pixels
    int screen_height() const;

    bool fullscreen() const;
    // Full screen at the desktop's resolution, or back to the window as it was.
    void set_fullscreen(bool on);
    void toggle_fullscreen() { set_fullscreen(!fullscreen()); }
    bool vsync() const { return vsync_; }
    void set_title(const std::string& title);
    void show();

    // Makes the context current on the calling thread (it is after open()).
    void make_current() const;
    // Shows what was drawn this frame.
    void swap();

    // The back buffer as it is now (call before swap()), rows from the top, RGBA with opaque alpha.
    Texture read_pixels() const;
    // The GL_RENDERER string of the context ("llvmpipe ..." under Xvfb).
    std::string renderer_name() const;

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = false;
    int logical_short_side_ = 0;
};

// Writes an RGBA or RGB texture as a PNG file; false with the reason in `error`.
bool write_png(const Texture& image, const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace platform
