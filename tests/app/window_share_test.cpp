// The share panel, the end-of-run panel with its Share button and the settings panel with the
// privacy button, in the window, in English and Russian, upright and turned: nothing of them lies
// off the screen or over another control, the captions are drawn, and the preview shows the
// picture the development server sent. The screenshots stay beside the test run.
#include <chrono>
#include <set>

#include "app/share_panel.h"
#include "frontend/share/share_manager.h"
#include "platform/ui/event_system.h"
#include "support/dev_server.h"
#include "window_fixture.h"

namespace {

using window_testing::GameObject;
using window_testing::Texture;

// One case of the test. The name goes into both the screenshot names and the test's own name, so
// it has to be unique and made of letters, digits and underscores.
struct look {
    platform::Language language;
    bool landscape;
    std::string name;
};

// The window tests' fixture with the geometry helpers added. Positions are in the event system's
// screen units with y growing upwards, while the screenshots and SDL count rows from the top, so
// the helpers flip y where they cross over.
class WindowShare : public window_testing::WindowFixture<scenario::JvmScenarioTest>,
                    public ::testing::WithParamInterface<look> {
protected:
    // Takes the corners 0 and 2, which lie diagonally opposite, as the lower left and the upper
    // right. This holds for widgets that are not rotated.
    platform::UiRect rect(const std::string& path) {
        const auto c = platform::rect_transform_of(object(path)).world_corners();
        return {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }
    // The comparisons are strict, so controls that merely touch count as apart: one from x 0 to
    // 100 and one starting at x 100 give 100 < 100, which is false.
    static bool overlap(const platform::UiRect& a, const platform::UiRect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    }
    // The controls of `paths` lie on the screen and clear of one another.
    void expect_apart(const std::vector<std::string>& paths) {
        const platform::Vec2 screen = engine.system<platform::EventSystem>().screen_size();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const auto r = rect(paths[i]);
            EXPECT_GE(r.x, 0) << paths[i];
            EXPECT_GE(r.y, 0) << paths[i];
            EXPECT_LE(r.x + r.width, screen.x) << paths[i];
            EXPECT_LE(r.y + r.height, screen.y) << paths[i];
            // Starting at i + 1 checks each pair once and keeps a control from being compared with
            // itself.
            for (std::size_t j = i + 1; j < paths.size(); ++j)
                EXPECT_FALSE(overlap(r, rect(paths[j]))) << paths[i] << " and " << paths[j];
        }
    }
    // Different colours inside the widget on the screenshot.
    std::size_t colours_in(const std::string& path, const Texture& shot) {
        const platform::Vec2 screen = engine.system<platform::EventSystem>().screen_size();
        const auto r = rect(path);
        // The screenshot may have another size than the screen the widgets are laid out on, so
        // both axes are scaled separately.
        const float sx = static_cast<float>(shot.width) / screen.x, sy = static_cast<float>(shot.height) / screen.y;
        std::set<int> seen;
        // Rows run from the widget's top edge down. With a screen 1000 high, a scale of 1 and a
        // widget at y 100 that is 50 high, they are 850 to 899.
        for (int y = static_cast<int>((screen.y - r.y - r.height) * sy); y < static_cast<int>((screen.y - r.y) * sy); ++y)
            for (int x = static_cast<int>(r.x * sx); x < static_cast<int>((r.x + r.width) * sx); ++x) {
                // A widget partly off the picture is counted by its visible part instead of
                // reading outside the pixels.
                if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) continue;
                const auto* p = pixel(shot, x, y);
                // Four bits of each channel are kept, so close shades mostly count as one colour:
                // 0x12 and 0x1F both become 1.
                seen.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
            }
        return seen.size();
    }

    // A mouse click on the widget, on a window of either shape (SDL events, as a player's).
    void press(const std::string& path) {
        const GameObject& o = object(path);
        const platform::Vec2 at = centre_of(o);
        // The widget itself must be the topmost hit, so a covered button fails here. The assertion
        // leaves only this helper; the test goes on after it.
        ASSERT_EQ(engine.system<platform::EventSystem>().raycast(at), &o) << path;
        const platform::Vec2 screen = engine.system<platform::EventSystem>().screen_size();
        int w = 0, h = 0;
        SDL_GetWindowSize(game->window().sdl_window(), &w, &h);
        // Button down and button up are both queued before the single frame below is run.
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = game->window().id();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            // SDL wants window coordinates, which can differ in scale from the screen's. With a
            // screen 1080 high, a window 540 high and the widget's centre at y 270, the click
            // lands at (1080 - 270) * 540 / 1080 = 405.
            e.button.x = static_cast<int>(std::lround(at.x * static_cast<float>(w) / screen.x));
            e.button.y = static_cast<int>(std::lround((screen.y - at.y) * static_cast<float>(h) / screen.y));
            // SDL returns 1 only when the event was queued; 0 means a filter dropped it, and a
            // negative value is an error.
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        frames(1);
    }

    // As a member of the fixture it is made anew for each look and ends with it.
    platform::testing::DevServerProcess server;
};

TEST_P(WindowShare, TheSharePanelTheEndPanelAndTheSettingsPanelAsAPlayerSeesThem) {
    const look& l = GetParam();
    ASSERT_TRUE(server.running()) << server.error();
    engine.device().set_language(l.language);
    write_card_level(0, "!" + scenario::plain(12) + "E");
    open_window(true);
    ASSERT_TRUE(game);
    // Swapping the two sides turns the window. The frames after it let the layout follow before
    // anything is measured.
    if (l.landscape) SDL_SetWindowSize(game->window().sdl_window(), window_h, window_w);
    frames(20);
    // Has to be set before the Share button is pressed, as the download is awaited right after
    // that press.
    object("Canvas/_sharePanel").get_component<share_manager>()->URL = server.url(share_manager::SHARE_PATH);

    press("Canvas/menuPanel/playBtn");
    // The order of the conditions matters: the level is asked about only once there is a current
    // one. The 900 frames bound the wait if the run never ends.
    ASSERT_TRUE(frames_until([&] { return panel()._currentLvl && shown(panel()._winnerPanel) && !level()._inGame; }, 900));
    frames(60);  // the panel's entrance
    const Texture end = screenshot("end_" + l.name);
    expect_apart({"Canvas/_winnerPanel/normalSet/shareBtn", "Canvas/_winnerPanel/winTitle",
                  "Canvas/_winnerPanel/normalSet/replayBtn", "Canvas/_winnerPanel/normalSet/homeBtn",
                  "Canvas/_winnerPanel/normalSet/_btnRewardVideo"});
    // A flat fill gives one colour, so three or more show that something is drawn on it.
    EXPECT_GT(colours_in("Canvas/_winnerPanel/normalSet/shareBtn/shareBtn label", end), 2u);

    press("Canvas/_winnerPanel/normalSet/shareBtn");
    // the download runs in real time: frames go on until it has ended, up to 20 real seconds
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shown("Canvas/_sharePanel/previewFrame/_lockPanel") && std::chrono::steady_clock::now() < until)
        frames(1);
    // The loop above ends on success and on timeout alike; this tells the two apart.
    ASSERT_FALSE(shown("Canvas/_sharePanel/previewFrame/_lockPanel"));
    frames(2);
    const Texture share = screenshot("share_" + l.name);
    expect_apart({"Canvas/_sharePanel/shareTitle", "Canvas/_sharePanel/previewFrame", "Canvas/_sharePanel/_description",
                  "Canvas/_sharePanel/facebookBtn", "Canvas/_sharePanel/twitterBtn",
                  "Canvas/_sharePanel/closeShareBtn"});
    EXPECT_GT(colours_in("Canvas/_sharePanel/previewFrame/shareImage", share), 4u) << "no preview drawn";

    press("Canvas/_sharePanel/closeShareBtn");
    EXPECT_TRUE(shown(panel()._winnerPanel));
    press("Canvas/_winnerPanel/normalSet/homeBtn");
    frames(60);
    // the scheduler may show its window for the home mark first
    if (!interstitial_shown().empty() && interstitial_shown() == "LevelOfferWindow")
        press("InterstitialManager/windows/LevelOfferWindow/box/closeBtn");
    // Both are needed before the settings button is pressed: an offer still open could take the
    // click that press() aims at the button.
    ASSERT_TRUE(frames_until([&] { return interstitial_shown().empty() && shown(panel().menuPanel); }, 600));
    frames(30);
    press("Canvas/menuPanel/settingsBtn");
    frames(30);
    screenshot("settings_" + l.name);
    expect_apart({"Canvas/_settingsPanel/privacyBtn", "Canvas/_settingsPanel/offersBtn",
                  "Canvas/_settingsPanel/closeSettingsBtn", "Canvas/_settingsPanel/calibrateBtn"});
}

// Two languages times two orientations, as longer captions and a turned screen move the controls
// differently.
INSTANTIATE_TEST_SUITE_P(Looks, WindowShare,
                         ::testing::Values(look{platform::Language::english, false, "english_portrait"},
                                           look{platform::Language::russian, false, "russian_portrait"},
                                           look{platform::Language::english, true, "english_landscape"},
                                           look{platform::Language::russian, true, "russian_landscape"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
