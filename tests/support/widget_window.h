#pragma once
// A hidden window on the tests' private X display with its texture cache and interface layer, and
// an engine on the simulated clock whose screen is the window's drawable: the widgets of every
// canvas drawn and read back frame by frame, as the program's loop draws them.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL_opengl.h>

#include <memory>
#include <string>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/imgui/imgui_layer.h"
#include "platform/ui/event_system.h"
#include "platform/window/gl_texture_cache.h"
#include "platform/window/window.h"
#include "support/hidden_window.h"

namespace test_support {

class WidgetWindow {
protected:
    // Empty when the window opened, else why not.
    std::string open_widget_window(int width, int height, double frame_seconds) {
        platform::Log::instance().set_echo_to_stderr(false);
        auto opened = open_hidden_window(width, height);
        if (!opened.window) return opened.error.empty() ? "no window" : opened.error;
        window = std::move(opened.window);
        textures = std::make_unique<platform::GlTextureCache>();
        layer = std::make_unique<platform::ImGuiLayer>(*window, *textures);
        engine = std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(frame_seconds));
        engine->system<platform::EventSystem>().set_screen_size(window->drawable_width(), window->drawable_height());
        return {};
    }
    // The engine first: its objects may hold textures the cache has uploaded.
    void close_widget_window() {
        engine.reset();
        layer.reset();
        textures.reset();
        window.reset();
    }
    // One whole frame on a black screen, the engine's step between the layer's begin and the
    // widgets, read back (rows from the top).
    platform::Texture widget_frame() {
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, window->drawable_width(), window->drawable_height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        layer->begin_frame();
        engine->step();
        layer->draw_widgets(*engine);
        layer->end_frame();
        platform::Texture shot = window->read_pixels();
        window->swap();
        return shot;
    }

    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::GlTextureCache> textures;
    std::unique_ptr<platform::ImGuiLayer> layer;
    std::unique_ptr<platform::Engine> engine;
};

}  // namespace test_support
