// The window puts on the card, as they are first drawn, the pictures of what the menu's first frame
// shows, and the rest (the other cards, the panels) in the frames after it, a few a frame. A player
// quicker than that never sees a picture missing or late: a card swiped into view and the settings
// panel opened in the first frames after the menu appears look exactly as they do once every
// picture is on the card.
#include <cstdlib>

#include "window_fixture.h"

namespace {

using window_testing::Texture;
using WindowPictures = window_testing::WindowFixture<scenario::ScenarioTest>;

// Pixels whose colour differs by more than 2 in a channel.
int differing_pixels(const Texture& a, const Texture& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return -1;
    int n = 0;
    for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > 2) {
                ++n;
                break;
            }
    return n;
}

TEST_F(WindowPictures, ACardAndAPanelShownBeforeEveryPictureIsOnTheCardLookAsAfterwards) {
    open_window(false);
    frames(2);                             // the menu's first frame is shown
    ASSERT_FALSE(game->scene_prepared());  // the cards away from the centre and the panels wait
    mouse_swipe(-600);                     // the second card slides in
    frames(60);
    const Texture early_card = screenshot("early_card");
    mouse_click(object("Canvas/menuPanel/settingsBtn"));
    frames(30);
    const Texture early_settings = screenshot("early_settings");
    mouse_click(object("Canvas/_settingsPanel/closeSettingsBtn"));

    ASSERT_TRUE(frames_until([&] { return game->scene_prepared(); }, 300));
    mouse_swipe(600);  // back to the first card, and again to the second
    frames(60);
    mouse_swipe(-600);
    frames(60);
    EXPECT_EQ(differing_pixels(screenshot("later_card"), early_card), 0);
    mouse_click(object("Canvas/menuPanel/settingsBtn"));
    frames(30);
    EXPECT_EQ(differing_pixels(screenshot("later_settings"), early_settings), 0);
    // and the card's picture is there at all: its middle is not the menu's plain background
    const auto at = [&](const Texture& t, int x, int y) { return t.pixels[(std::size_t(y) * t.width + x) * 4 + 2]; };
    EXPECT_NE(at(early_card, window_w / 2, window_h / 2), at(early_card, 4, window_h / 2));
}

}  // namespace
