// The game in its window, as a player sees it: the menu drawn, a card chosen by a swipe and the
// play button pressed with the mouse (SDL events through the window's input), the level played by
// the bot, and the end-of-run panel, each checked on a screenshot read back from the window.
// Frames run on the simulated clock, so the run is the same on any machine.
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "frontend/alert_panel.h"
#include "frontend/localizator.h"
#include "platform/base/settings.h"
#include "platform/window/gl_texture_cache.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_dump.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/analytics/statlane_menu.h"
#include "sdk/events/ad.h"
#include "sdk/events/sdk_menu.h"
#include "sdk/events/vox_events.h"
#include "sdk/foundation/vox_logger_console.h"
#include "window_fixture.h"

namespace {

using window_testing::GameObject;
using window_testing::Texture;
using WindowGame = window_testing::WindowFixture<scenario::ScenarioTest>;

// A full-screen picture that is blue until its first frame makes it green.
struct GreenOnStart : platform::ComponentOf<GreenOnStart> {
    void start() override { game_object().get_component<platform::Image>()->set_color({0, 1, 0, 1}); }
};
// Asks for the probe scene during a frame, as a scene loader does.
struct OpensProbe : platform::ComponentOf<OpensProbe> {
    void update() override {
        if (!asked) engine().load_scene("probe");
        asked = true;
    }
    bool asked = false;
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
    EXPECT_GT(ink(menu, box_of(object("Canvas/menuPanel/playBtn/playBtn label"), menu), true), 0.01);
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
    ASSERT_TRUE(frames_until(
        [&] { return level()._isDoneCreateMap && level()._inGame && !level()._FirstClick; }, 600));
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
    EXPECT_GT(ink(play, box_of(object("Canvas/gamePanel/progressDisplay"), play)), 0.01)
        << "no progress shown";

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

namespace {

using window_testing::Texture;

// A Gui rectangle's centre (top-left pixels) as a screen point (lower-left pixels).
platform::Vec2 gui_centre(const platform::Rect& r) {
    return {r.x + r.width / 2, 1920 - (r.y + r.height / 2)};
}

TEST_F(WindowGame, TheDebugMenuAndTheLogConsoleWorkWithTheMouseAndKeys) {
    platform::settings::set("console_access_code", "w1ndow:Test");
    open_window(false);
    ASSERT_TRUE(game);
    frames(3);

    // F1: the VoxEvents developer menu, drawn and clicked through Dear ImGui
    key(SDLK_F1);
    frames(2);
    auto& menu = VoxEvents::VoxEvents::GetMenu();
    ASSERT_NE(menu.Current(), nullptr);
    ASSERT_EQ(menu.Current()->name, "Main");
    const Texture shown = screenshot("debug_menu");
    const auto& title = menu.Current()->MenuRect;
    EXPECT_GT(ink(shown, {static_cast<int>(title.x / 3), static_cast<int>(title.y / 3),
                          static_cast<int>((title.x + title.width) / 3),
                          static_cast<int>((title.y + title.height) / 3)}),
              0.005)
        << "the menu's title box shows no text";
    const auto& buttons = menu.Current()->buttons;
    const auto ad =
        std::find_if(buttons.begin(), buttons.end(), [](const auto& b) { return b.text == "AD API"; });
    ASSERT_NE(ad, buttons.end());
    mouse_click(gui_centre(ad->rect));
    frames(1);
    EXPECT_EQ(menu.Current()->name, "AD API");
    EXPECT_EQ(reCenter_cards::_currentScene, 0) << "the click went through the menu to the carousel";
    key(SDLK_F1);
    frames(2);

    // F2: the Statlane developer menu, laid out for the window's screen
    key(SDLK_F2);
    frames(2);
    const Texture analytics = screenshot("analytics_menu");
    const auto* folder = Statlane::EventManager::GetMenu().Current();
    ASSERT_NE(folder, nullptr);
    const auto& box = folder->MenuRect;
    EXPECT_GT(box.width, 100);
    EXPECT_GT(ink(analytics,
                  {static_cast<int>(box.x / 3), static_cast<int>(box.y / 3),
                   static_cast<int>((box.x + box.width) / 3), static_cast<int>((box.y + box.height) / 3)}),
              0.002)
        << "the analytics menu's box shows no text";
    key(SDLK_F2);
    frames(2);

    // six taps on the menu's hidden corner button ask for the console; the access code opens it
    for (int i = 0; i < 6; ++i) mouse_click(object("Canvas/menuPanel/consoleButton"));
    frames(1);
    ASSERT_TRUE(VoxLoggerConsole::Instance);
    VoxLoggerConsole& console = *VoxLoggerConsole::Instance;
    ASSERT_TRUE(console.password) << "no access-code prompt";
    // the prompt's field, as the console lays it out; a click gives it the keyboard
    mouse_click(gui_centre({1080 / 150, 1920 / 100, 1080 / 7.0f, 1920 / 20.0f}));
    // the interface sees one button change a frame: let it catch up with the quick clicks above,
    // whose late double click would select what is typed next
    frames(16);
    for (const char* typed : {"w", "1nd"}) {
        type_text(typed);
        frames(2);
    }
    EXPECT_EQ(console.passwordForConsole, "w1nd");
    screenshot("console_prompt");  // the field shows four stars, its label beside it
    type_text("ow:Test");
    frames(2);
    EXPECT_FALSE(console.password);
    EXPECT_TRUE(console.visible);
    platform::Log::instance().info("a line for the console");
    frames(2);
    const Texture with_console = screenshot("console");
    // the console window covers the card: far fewer of the card's colours show where it was
    EXPECT_LT(colours(with_console), colours(shown));
    platform::settings::unset("console_access_code");
}

TEST_F(WindowGame, TheInterfaceDumpHoldsWhatTheDebugMenuAndTheConsoleDrewLast) {
    using json = nlohmann::ordered_json;
    platform::settings::set("console_access_code", "w1ndow:Test");
    const auto file = std::filesystem::path("window_test_ui_dump.json");
    std::filesystem::remove(file);
    open_window(false, [&](app::window_options& o) { o.ui_dump = file; });
    ASSERT_TRUE(game);
    frames(3);
    auto drawn = [](const json& dump, const std::string& kind, const std::string& text) {
        for (const auto& item : dump["gui"])
            if (item["kind"] == kind && item["text"] == text) return item;
        return json();
    };

    // F1: the developer menu's buttons, where Dear ImGui drew them
    key(SDLK_F1);
    frames(2);
    const auto& buttons = VoxEvents::VoxEvents::GetMenu().Current()->buttons;
    const auto ad =
        std::find_if(buttons.begin(), buttons.end(), [](const auto& b) { return b.text == "AD API"; });
    ASSERT_NE(ad, buttons.end());
    json dump = platform::ui_dump(engine);
    EXPECT_EQ(drawn(dump, "button", "AD API")["rect"],
              (json{ad->rect.x, ad->rect.y, ad->rect.width, ad->rect.height}));
    EXPECT_EQ(dump["scenes"][0], "menu");
    key(SDLK_F1);
    frames(2);

    // the console, opened with its access code; the dump is written when the game ends
    for (int i = 0; i < 6; ++i) mouse_click(object("Canvas/menuPanel/consoleButton"));
    frames(1);
    ASSERT_TRUE(VoxLoggerConsole::Instance && VoxLoggerConsole::Instance->password);
    EXPECT_FALSE(drawn(platform::ui_dump(engine), "text field", "").is_null()) << "no access-code field";
    mouse_click(gui_centre({1080 / 150, 1920 / 100, 1080 / 7.0f, 1920 / 20.0f}));  // the field
    type_text("w1ndow:Test");
    frames(2);
    ASSERT_TRUE(VoxLoggerConsole::Instance->visible);
    engine.request_quit();
    EXPECT_EQ(game->run(), 0);
    std::ifstream in(file);
    dump = json::parse(in, nullptr, false);
    ASSERT_TRUE(dump.is_object()) << "no dump written at the end";
    EXPECT_FALSE(drawn(dump, "window", VoxLoggerConsole::Instance->windowTitle).is_null())
        << dump["gui"].dump();
    EXPECT_FALSE(drawn(dump, "button", "Clear").is_null());
    EXPECT_FALSE(drawn(dump, "button", "Close").is_null());
    EXPECT_TRUE(drawn(dump, "button", "AD API").is_null()) << "the closed menu is still listed";
    platform::settings::unset("console_access_code");
}

using JvmWindowGame = window_testing::WindowFixture<scenario::JvmScenarioTest>;
namespace svc = scenario::event_service;

TEST_F(JvmWindowGame, ARewardedVideoOfTheHostCoversTheGameForItsDuration) {
    write_card_level(0, "!" + scenario::plain(40));
    open_window(false);
    ASSERT_TRUE(game);
    ASSERT_TRUE(wait_until([] { return bool(VoxEvents::VoxEvents::Instance); }, 5));
    click("Canvas/menuPanel/playBtn");
    lose_the_run();
    const Texture before = screenshot("before_video");

    svc::script_rewarded_video(true, 0, 500, 3, true);
    answers();
    ASSERT_TRUE(VoxEvents::Ad::RewardedVideo::IsReady());
    mouse_click(object("Canvas/_winnerPanel/normalSet/_btnRewardVideo"));
    answers();  // on screen
    frames(2);
    const Texture during = screenshot("video");
    // the cover: dark over the whole picture, with its caption in the middle
    long dark = 0;
    for (std::size_t i = 0; i + 3 < during.pixels.size(); i += 4)
        dark += (during.pixels[i] + during.pixels[i + 1] + during.pixels[i + 2]) < 3 * 40;
    EXPECT_GT(static_cast<double>(dark) / (during.width * during.height), 0.85);
    EXPECT_GT(ink(during, {40, 280, 320, 360}), 0.01) << "no caption on the cover";
    EXPECT_LT(colours(during), colours(before));

    answers(500);  // the video's end
    frames(30);
    const Texture after = screenshot("after_video");
    long dark_after = 0;
    for (std::size_t i = 0; i + 3 < after.pixels.size(); i += 4)
        dark_after += (after.pixels[i] + after.pixels[i + 1] + after.pixels[i + 2]) < 3 * 40;
    EXPECT_LT(dark_after, dark) << "the cover stayed after the video";
}

}  // namespace

namespace {

TEST_F(WindowGame, ALostRunShowsTheLosePicturesOnTheEndPanel) {
    write_card_level(0, "!" + scenario::plain(40));
    open_window(false);
    ASSERT_TRUE(game);
    frames(3);
    mouse_click(object("Canvas/menuPanel/playBtn"));
    lose_the_run();
    const Texture shot = screenshot("lose");
    const auto shades = [&](const Box& b) {
        std::set<int> seen;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) {
                const auto* p = pixel(shot, x, y);
                seen.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
            }
        return seen.size();
    };
    // the turning picture is the broken card, not a plain square
    const AlertPanel& alert = *AlertPanel::Instance();
    EXPECT_GT(shades(box_of(alert.rotateImage->game_object(), shot)), 12u);
    // the home badge is the grey one: no channel stands out as the win badge's green does
    const Box badge = box_of(alert.homeImage->game_object(), shot);
    long r = 0, g = 0, b = 0;
    for (int y = badge.y0; y <= badge.y1; ++y)
        for (int x = badge.x0; x <= badge.x1; ++x) {
            const auto* p = pixel(shot, x, y);
            r += p[0], g += p[1], b += p[2];
        }
    EXPECT_LT(g, r * 11 / 10) << "a green badge after a lost run";
    EXPECT_LT(g, b * 11 / 10) << "a green badge after a lost run";
}

// Everything a level and its end panel show is on the card from the menu's first frame: starting the
// level, playing it and losing it upload no texture, so none of those frames stops for one.
TEST_F(WindowGame, ALevelAndItsEndPanelUploadNothingOnceTheMenuIsOpen) {
    write_card_level(0, "!" + scenario::plain(40));
    open_window(false);
    ASSERT_TRUE(game);
    frames(3);
    // what the menu's first frame did not draw follows in the next frames, a few pictures a frame
    for (int i = 0; i < 120 && !game->scene_prepared(); ++i) frames(1);
    ASSERT_TRUE(game->scene_prepared());
    const auto log = platform::Log::instance().history();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const auto& r) { return r.message.find("of the scene menu prepared") != std::string::npos; }),
              1);
    const std::uint64_t uploads = game->textures().uploads();
    EXPECT_GT(uploads, 10u);
    mouse_click(object("Canvas/menuPanel/playBtn"));
    lose_the_run();
    frames(30);
    EXPECT_TRUE(AlertPanel::Instance()->homeImage->game_object().active_in_hierarchy());
    EXPECT_EQ(game->textures().uploads(), uploads);
}

TEST_F(WindowGame, TurningTheWindowToLandscapeLaysTheMenuOutForIt) {
    open_window(false);
    ASSERT_TRUE(game);
    frames(3);
    SDL_SetWindowSize(game->window().sdl_window(), window_h, window_w);
    frames(20);
    // the screen keeps its short side of 1080 pixels
    EXPECT_EQ(engine.system<platform::EventSystem>().screen_size(), platform::Vec2(1920, 1080));
    const auto card =
        platform::rect_transform_of(object("Canvas/menuPanel/carouselArea/strip/card Spring")).rect();
    EXPECT_NEAR(card.width / card.height, 2.0f / 3.0f, 1e-3) << "the card lost its upright shape";
    EXPECT_NEAR(carousel().bttnDistanceWorld, 1920, 1) << "cards are not a screen apart";
    // the rows under the card and the corner buttons stay on the lower screen
    for (const char* path : {"Canvas/menuPanel/playBtn", "Canvas/menuPanel/settingsBtn",
                             "Canvas/menuPanel/catalogue/_panelProgress", "Canvas/menuPanel/_numScene"}) {
        const auto c = platform::rect_transform_of(object(path)).world_corners();
        EXPECT_GE(c[0].y, 0) << path;
        EXPECT_LE(c[2].y, 1080) << path;
    }
    const auto shot = screenshot("landscape");
    ASSERT_EQ(shot.width, window_h);
    // one card in view: the strips left and right of it show the menu's plain background
    for (const int x : {20, shot.width - 20}) {
        std::set<int> seen;
        for (int y = shot.height / 4; y < shot.height * 3 / 4; ++y) {
            const auto* p = pixel(shot, x, y);
            seen.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
        }
        EXPECT_LE(seen.size(), 2u) << "a neighbouring card shows at x = " << x;
    }
}

}  // namespace

namespace {

TEST_F(WindowGame, AScenesObjectsAreNotDrawnBeforeTheirFirstFrame) {
    open_window(false);
    engine.register_scene("probe", [](platform::Engine& e) {
        auto& canvas = platform::create_ui_object(e, "Canvas");
        canvas.add_component<platform::Canvas>();
        auto& back = platform::create_ui_object(e, "back", &canvas);
        platform::rect_transform_of(back).set_anchors({0, 0}, {1, 1});
        back.add_component<platform::Image>().set_color({0, 0, 1, 1});
        back.add_component<GreenOnStart>();
    });
    frames(3);
    engine.create_object("opener").add_component<OpensProbe>();
    int green = 0;
    for (int i = 0; i < 4; ++i) {
        game->capture_next_frame();
        ASSERT_TRUE(game->frame());
        if (!game->captured()) continue;
        const auto& shot = *game->captured();
        const auto* c = pixel(shot, shot.width / 2, shot.height / 2);
        EXPECT_FALSE(c[2] > 200 && c[1] < 50) << "frame " << i << " showed the probe before its start";
        if (c[1] > 200 && c[2] < 50) ++green;
    }
    EXPECT_EQ(engine.active_scene()->name(), "probe");
    EXPECT_GE(green, 2);
}

}  // namespace
