/*
 * Opens an SDL window with an OpenGL context and answers questions about its size, its pixels and
 * its driver. open() takes the steps in the order SDL needs (video, attributes, window, context)
 * and undoes the finished ones when a later one fails, so a Window it returns has both handles.
 * Sizes are asked of SDL at each call instead of being stored, so a resize leaves nothing here to
 * update. The screen size is derived from the drawable size through screen_scale(). read_pixels()
 * makes an image with its top row first, in a form that write_png() accepts.
 */
#include "platform/window/window.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/log.h"

namespace platform {

Window::OpenResult Window::open(const WindowOptions& options) {
    OpenResult result;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        result.error = std::string("cannot start SDL's video: ") + SDL_GetError();
        return result;
    }
    // Runs even when the window or the context then fails, so whatever it starts must cope with
    // open() returning an error.
    if (options.video_started) options.video_started();
    // The attributes must be set before SDL_CreateWindow(): the window's pixel format is picked
    // from them, and a window already made keeps its own.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    if (!window) {
        result.error = std::string("cannot open the window: ") + SDL_GetError();
        // SDL counts its subsystem starts; this gives back the one taken above, leaving video up
        // if somebody else still uses it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return result;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        // The message is copied before the clean-up below, whose own SDL calls could replace it.
        result.error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return result;
    }
    // The swap interval and the glGetString() calls below act on the current context, so this
    // comes first.
    SDL_GL_MakeCurrent(window, context);
    bool vsync = false;
    // SDL_GL_SetSwapInterval() returns 0 when accepted. The plain interval 1 is tried only after
    // -1 is refused; if both are refused, vsync() reports false although it was asked for.
    if (options.vsync) {
        // adaptive sync tears instead of stalling when a frame is late; plain vsync otherwise
        vsync = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    // The constructor is public for make_unique, but Key is private to Window, so outside code
    // cannot name it and has to go through open().
    result.window = std::make_unique<Window>(Key{}, window, context, vsync);
    Log::instance().info("window: " + std::to_string(result.window->drawable_width()) + " x " +
                         std::to_string(result.window->drawable_height()) + " pixels, OpenGL " +
                         reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
                         result.window->renderer_name() + (vsync ? ", vsync" : ", no vsync"));
    return result;
}

Window::Window(Key, SDL_Window* window, void* context, bool vsync)
    : window_(window), context_(context), vsync_(vsync) {}

// The context goes before the window it draws into. GL objects that others made in it must be
// freed earlier, while it is still current.
Window::~Window() {
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(window_);
    // SDL's video stays up for the rest of the process: closing it would unload the OpenGL driver,
    // which the next window would load again (and the driver's own allocations could no longer be
    // told apart from ours by the leak checker).
}

std::uint32_t Window::id() const { return SDL_GetWindowID(window_); }

namespace {
struct Size {
    int w = 0, h = 0;
};
Size window_size(SDL_Window* window) {
    Size s;
    SDL_GetWindowSize(window, &s.w, &s.h);
    return s;
}
Size drawable_size(SDL_Window* window) {
    Size s;
    SDL_GL_GetDrawableSize(window, &s.w, &s.h);
    return s;
}
}  // namespace

int Window::width() const { return window_size(window_).w; }
int Window::height() const { return window_size(window_).h; }
int Window::drawable_width() const { return drawable_size(window_).w; }
int Window::drawable_height() const { return drawable_size(window_).h; }

// With a logical short side of 540, a drawable of 1080 x 1920 gives 2, and the screen counts 540 x
// 960. An unset short side or an empty drawable gives 1, which keeps the divisions in
// screen_width() and screen_height() defined.
float Window::screen_scale() const {
    const int shorter = std::min(drawable_width(), drawable_height());
    if (logical_short_side_ <= 0 || shorter <= 0) return 1.0f;
    return static_cast<float>(shorter) / static_cast<float>(logical_short_side_);
}

int Window::screen_width() const {
    return static_cast<int>(std::lround(static_cast<float>(drawable_width()) / screen_scale()));
}

int Window::screen_height() const {
    return static_cast<int>(std::lround(static_cast<float>(drawable_height()) / screen_scale()));
}

bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

// A refusal is only logged. fullscreen() reads SDL's flags, not a stored wish, so it keeps telling
// the real state.
void Window::set_fullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::instance().warning(std::string("cannot change to ") + (on ? "full screen" : "a window") + ": " +
                                SDL_GetError());
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::show() { SDL_ShowWindow(window_); }

void Window::make_current() const { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

void Window::swap() { SDL_GL_SwapWindow(window_); }

Texture Window::read_pixels() const {
    Texture image;
    image.name = "window";
    image.width = drawable_width();
    image.height = drawable_height();
    image.format = PixelFormat::rgba8;
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> bottom_up(row * static_cast<std::size_t>(image.height));
    // Rows are written without padding, as the `row` stride below assumes. The setting stays in
    // the context afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    image.pixels.resize(bottom_up.size());
    for (int y = 0; y < image.height; ++y)  // OpenGL's rows start at the bottom
        std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * row,
                    bottom_up.data() + static_cast<std::size_t>(image.height - 1 - y) * row, row);
    // Byte 3 of each pixel is its alpha. Blending leaves arbitrary values there, which would make
    // a saved picture partly see-through.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    return image;
}

// glGetString() returns null when no context is current, and a std::string must not be built from
// null.
std::string Window::renderer_name() const {
    const auto* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "an unknown renderer";
}

// Expects tightly packed rows, top row first: the stride given is width times channels, 4 for
// RGBA. `error` may be null and is left alone on success.
bool write_png(const Texture& image, const std::filesystem::path& file, std::string* error) {
    const int channels = bytes_per_pixel(image.format);
    if (!image.has_pixels() || image.format == PixelFormat::alpha8) {
        if (error) *error = "no RGB or RGBA pixels to write";
        return false;
    }
    if (!stbi_write_png(file.string().c_str(), image.width, image.height, channels, image.pixels.data(),
                        image.width * channels)) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

}  // namespace platform
