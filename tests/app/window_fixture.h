#pragma once
// The game in its window on a private X display, on the simulated clock: frames of the window's
// loop, the mouse and keys as SDL events through the window's input, screenshots read back from
// the window, and what they show (glyph ink in a text's box, colours). `Base` is the scenario
// fixture that holds the engine and the level files (ScenarioTest, or JvmScenarioTest for the
// host's Java services).
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/window_game.h"
#include "platform/ui/rect_transform.h"
#include "scenario_fixture.h"
#include "support/virtual_display.h"

namespace window_testing {

using platform::GameObject;
using platform::Texture;
using platform::Vec2;

template <class Base>
class WindowFixture : public Base {
protected:
    static constexpr int window_w = 360, window_h = 640;  // a third of the 1080 x 1920 screen

    // `adjust` changes the window's options before it opens (a dump file, a screenshot, ...).
    void open_window(bool autoplay = true, const std::function<void(app::window_options&)>& adjust = {}) {
        test_support::VirtualDisplay::ensure();
        app::window_options options;
        options.window.width = window_w;
        options.window.height = window_h;
        options.window.vsync = false;
        options.autoplay = autoplay;
        options.sound = false;
        options.load_menu = false;
        options.fps = 0;  // the simulated clock sets the pace
        if (adjust) adjust(options);
        auto opened = app::window_game::open(this->engine, options);
        ASSERT_TRUE(opened.game) << opened.error;
        game = std::move(opened.game);
        this->open_menu();
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game->frame());
    }
    bool frames_until(const std::function<bool()>& done, int most) {
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            if (!game->frame()) return false;
        }
        return done();
    }
    Texture screenshot(const std::string& name) {
        game->capture_next_frame();
        game->frame();
        EXPECT_TRUE(game->captured());
        Texture shot = *game->captured();
        // kept beside the test run, to be looked at
        platform::write_png(shot, "window_test_" + name + ".png");
        return shot;
    }

    // From the level just chosen to the end of its run: two turns off the path (the extra life,
    // then the end), and the end panel's entrance.
    void lose_the_run() {
        for (int fall = 0; fall < 2; ++fall) {
            ASSERT_TRUE(this->wait_ready());
            this->tap();
            ASSERT_TRUE(this->wait_until_tile(3));
            this->tap();  // a turn on a straight: off the path
            ASSERT_TRUE(this->wait_until([&] { return !this->level()._inGame; }, 5));
        }
        ASSERT_TRUE(this->wait_end());
        frames(60);
    }

    // --- the mouse, through SDL's queue and the window's input
    SDL_Point to_window(Vec2 screen) const {
        return {static_cast<int>(std::lround(screen.x * window_w / 1080.0f)),
                static_cast<int>(std::lround((1920.0f - screen.y) * window_h / 1920.0f))};
    }
    void key(SDL_Keycode code) {
        for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = game->window().id();
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = code;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
    }
    // Text typed into the item that has the keyboard, in the next frame.
    void type_text(const char* typed) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = game->window().id();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", typed);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void mouse(Uint32 type, Vec2 screen) {
        SDL_Event e{};
        e.type = type;
        const SDL_Point p = to_window(screen);
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = game->window().id();
            e.motion.x = p.x;
            e.motion.y = p.y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = game->window().id();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = p.x;
            e.button.y = p.y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // A click at a point of the screen (pixels from the lower-left), in the next frame.
    void mouse_click(Vec2 at) {
        mouse(SDL_MOUSEBUTTONDOWN, at);
        mouse(SDL_MOUSEBUTTONUP, at);
        frames(1);
    }
    void mouse_click(const GameObject& o) {
        const Vec2 at = Base::centre_of(o);
        ASSERT_EQ(this->engine.template system<platform::EventSystem>().raycast(at), &o) << o.name();
        mouse(SDL_MOUSEBUTTONDOWN, at);
        mouse(SDL_MOUSEBUTTONUP, at);
        frames(1);
    }
    void mouse_swipe(float dx) {
        const Vec2 from{540, 960};
        mouse(SDL_MOUSEBUTTONDOWN, from);
        frames(1);
        for (int i = 1; i <= 3; ++i) {
            mouse(SDL_MOUSEMOTION, {from.x + dx * static_cast<float>(i) / 3, from.y});
            frames(1);
        }
        mouse(SDL_MOUSEBUTTONUP, {from.x + dx, from.y});
        frames(1);
    }

    // --- what the pictures show
    struct Box {
        int x0, y0, x1, y1;  // picture pixels, rows from the top
    };
    Box box_of(const GameObject& o, const Texture& shot) const {
        const auto c = platform::rect_transform_of(const_cast<GameObject&>(o)).world_corners();
        const float sx = static_cast<float>(shot.width) / 1080.0f,
                    sy = static_cast<float>(shot.height) / 1920.0f;
        Box b{static_cast<int>(c[0].x * sx), static_cast<int>((1920.0f - c[2].y) * sy),
              static_cast<int>(c[2].x * sx), static_cast<int>((1920.0f - c[0].y) * sy)};
        b.x0 = std::clamp(b.x0, 0, shot.width - 1);
        b.x1 = std::clamp(b.x1, 0, shot.width - 1);
        b.y0 = std::clamp(b.y0, 0, shot.height - 1);
        b.y1 = std::clamp(b.y1, 0, shot.height - 1);
        return b;
    }
    static const std::uint8_t* pixel(const Texture& shot, int x, int y) {
        return shot.pixels.data() + (static_cast<std::size_t>(y) * shot.width + x) * 4;
    }
    static int luminance(const std::uint8_t* p) { return (p[0] * 3 + p[1] * 6 + p[2]) / 10; }
    // The share of a text's box covered by glyph strokes: bright ones (texts light on the panels), or
    // dark ones (captions on the light buttons).
    static double ink(const Texture& shot, const Box& b, bool dark = false) {
        long lit = 0, all = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x, ++all) {
                const auto l = luminance(pixel(shot, x, y));
                lit += dark ? l < 80 : l > 200;
            }
        return all ? static_cast<double>(lit) / static_cast<double>(all) : 0;
    }
    // Different colours in the picture, in steps of 16 levels a channel.
    static std::size_t colours(const Texture& shot) {
        std::set<int> seen;
        for (std::size_t i = 0; i + 3 < shot.pixels.size(); i += 4)
            seen.insert((shot.pixels[i] >> 4) << 8 | (shot.pixels[i + 1] >> 4) << 4 |
                        (shot.pixels[i + 2] >> 4));
        return seen.size();
    }

    std::unique_ptr<app::window_game> game;
};

}  // namespace window_testing
