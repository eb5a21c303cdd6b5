// The game in its window, as a player sees it: the menu drawn, a card chosen by a swipe and the
// play button pressed with the mouse (SDL events through the window's input), the level played by
// the bot, and the end-of-run panel, each checked on a screenshot read back from the window.
// Frames run on the simulated clock, so the run is the same on any machine.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/window_game.h"
#include "frontend/localizator.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "scenario_fixture.h"
#include "support/virtual_display.h"

namespace {

using platform::GameObject;
using platform::Texture;
using platform::Vec2;

class WindowGame : public scenario::ScenarioTest {
protected:
    static constexpr int window_w = 360, window_h = 640;  // a third of the 1080 x 1920 screen

    void open_window() {
        test_support::VirtualDisplay::ensure();
        app::window_options options;
        options.window.width = window_w;
        options.window.height = window_h;
        options.window.vsync = false;
        options.autoplay = true;
        options.sound = false;
        options.load_menu = false;
        options.fps = 0;  // the simulated clock sets the pace
        auto opened = app::window_game::open(engine, options);
        ASSERT_TRUE(opened.game) << opened.error;
        game = std::move(opened.game);
        open_menu();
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

    // --- the mouse, through SDL's queue and the window's input
    SDL_Point to_window(Vec2 screen) const {
        return {static_cast<int>(std::lround(screen.x * window_w / 1080.0f)),
                static_cast<int>(std::lround((1920.0f - screen.y) * window_h / 1920.0f))};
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
    void mouse_click(const GameObject& o) {
        const Vec2 at = centre_of(o);
        ASSERT_EQ(engine.system<platform::EventSystem>().raycast(at), &o) << o.name();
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
        const float sx = static_cast<float>(shot.width) / 1080.0f, sy = static_cast<float>(shot.height) / 1920.0f;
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
    // The share of a text's box covered by bright glyph strokes (texts are drawn light on the panels).
    static double ink(const Texture& shot, const Box& b) {
        long lit = 0, all = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x, ++all) lit += luminance(pixel(shot, x, y)) > 200;
        return all ? static_cast<double>(lit) / static_cast<double>(all) : 0;
    }
    // Different colours in the picture, in steps of 16 levels a channel.
    static std::size_t colours(const Texture& shot) {
        std::set<int> seen;
        for (std::size_t i = 0; i + 3 < shot.pixels.size(); i += 4)
            seen.insert((shot.pixels[i] >> 4) << 8 | (shot.pixels[i + 1] >> 4) << 4 | (shot.pixels[i + 2] >> 4));
        return seen.size();
    }

    std::unique_ptr<app::window_game> game;
};

TEST_F(WindowGame, AMouseChoosesTheCardTheBotPlaysItAndTheScreenshotsShowIt) {
    // card 2 (Summer): turns on tiles 4, 8 and 12, the finish in view from tile 16
    write_card_level(1, "!...!...!...!.......E" + scenario::plain(4));
    open_window();
    ASSERT_TRUE(game);
    frames(5);

    // the menu: the title over the card, the picture of the card, the play button
    const Texture menu = screenshot("menu");
    ASSERT_EQ(menu.width, window_w);
    ASSERT_EQ(menu.height, window_h);
    EXPECT_GT(colours(menu), 200u) << "the menu is nearly blank";
    const double title_ink = ink(menu, box_of(object("Canvas/menuPanel/catalogue/_sceneName"), menu));
    EXPECT_GT(title_ink, 0.02) << "no title drawn";
    EXPECT_LT(title_ink, 0.6);
    EXPECT_GT(ink(menu, box_of(object("Canvas/menuPanel/playBtn/playBtn label"), menu)), 0.01);
    // the card's picture: many colours where the first card stands
    {
        const Box card = box_of(object("Canvas/menuPanel/carouselArea/strip/card Spring"), menu);
        std::set<int> seen;
        for (int y = card.y0; y <= card.y1; y += 2)
            for (int x = card.x0; x <= card.x1; x += 2) {
                const auto* p = pixel(menu, x, y);
                seen.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
            }
        EXPECT_GT(seen.size(), 40u) << "the card shows no picture";
    }

    // a swipe to the left with the mouse: the second card
    mouse_swipe(-400);
    frames(40);
    EXPECT_EQ(reCenter_cards::_currentScene, 1);
    EXPECT_EQ(text_of("Canvas/menuPanel/catalogue/_sceneName"), Localizator::GetString("Summer"));

    // the play button, clicked; the bot takes over from the starting tap
    mouse_click(object("Canvas/menuPanel/playBtn"));
    ASSERT_TRUE(frames_until([&] { return level()._isDoneCreateMap && level()._inGame && !level()._FirstClick; },
                             600));
    ASSERT_TRUE(frames_until([&] { return tile() >= 6; }, 300));

    // in play: the tiles ahead are drawn in the level's tile colour where the camera puts them
    const Texture play = screenshot("play");
    EXPECT_GT(colours(play), 20u);
    auto* camera = platform::Camera::main(engine);
    ASSERT_NE(camera, nullptr);
    int seen = 0, matched = 0;
    for (int k = 8; k <= 12; ++k) {
        const auto& tile = level()._groundEffects.at(static_cast<std::size_t>(k));
        ASSERT_TRUE(tile);
        const auto* look = tile->get_component_in_children<platform::MeshRenderer>();
        ASSERT_NE(look, nullptr);
        const platform::Bounds b = look->bounds();
        const auto v = camera->world_to_viewport_point(b.center + platform::Vec3(0, b.extents.y, 0));
        if (v.z <= 0 || v.x < 0.05f || v.x > 0.95f || v.y < 0.05f || v.y > 0.85f) continue;  // off screen
        ++seen;
        const auto* p = pixel(play, static_cast<int>(v.x * window_w), static_cast<int>((1 - v.y) * window_h));
        const platform::Color want = look->shared_material()->color;
        const bool near = std::abs(p[0] - want.r * 255) < 40 && std::abs(p[1] - want.g * 255) < 40 &&
                          std::abs(p[2] - want.b * 255) < 40;
        matched += near;
        if (!near)
            ADD_FAILURE() << "tile " << k << " shows " << int(p[0]) << ',' << int(p[1]) << ',' << int(p[2])
                          << ", its colour is " << want.r * 255 << ',' << want.g * 255 << ',' << want.b * 255;
    }
    EXPECT_GE(seen, 3) << "the tiles ahead are not in view";
    EXPECT_EQ(matched, seen);
    EXPECT_GT(ink(play, box_of(object("Canvas/gamePanel/progressDisplay"), play)), 0.01) << "no progress shown";

    // the end of the run: the title and the score on the end-of-run panel
    ASSERT_TRUE(frames_until([&] { return shown(panel()._winnerPanel) && !level()._inGame; }, 900));
    frames(60);  // the panel's entrance
    const Texture end = screenshot("end");
    EXPECT_EQ(text_of("Canvas/_winnerPanel/winTitle"), "Victory!");
    EXPECT_EQ(text_of("Canvas/_winnerPanel/normalSet/score"), "100%");
    EXPECT_GT(ink(end, box_of(object("Canvas/_winnerPanel/winTitle"), end)), 0.02) << "no title drawn";
    EXPECT_GT(ink(end, box_of(object("Canvas/_winnerPanel/normalSet/score"), end)), 0.02) << "no score drawn";
    EXPECT_GT(colours(end), 20u);
    EXPECT_GT(game->bot()->taps.size(), 3u);
    EXPECT_EQ(game->bot()->missed, 0);
}

}  // namespace
