// The cross-promotion window over the menu, drawn in the window: its video moves between two
// pictures a second apart while the countdown shows and the cross does not; once the countdown is
// over the cross is drawn and the countdown is gone (the pictures kept beside the test run).
#include "app/cross_promo_content.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/picture_loader.h"
#include "platform/video/video_player.h"
#include "window_fixture.h"

namespace {

using platform::Texture;

// The window decodes pictures; the scheduler's windows are made before it opens here (as the
// plug-ins start), so their pictures are decoded from the start, as in the program.
struct decoded_pictures {
    decoded_pictures() : before(platform::picture_pixels()) { platform::set_picture_pixels(platform::PicturePixels::decode); }
    ~decoded_pictures() { platform::set_picture_pixels(before); }
    platform::PicturePixels before;
};

class WindowCrossPromo : private decoded_pictures, public window_testing::WindowFixture<scenario::ScenarioTest> {
protected:
    void TearDown() override {
        auto& o = app::cross_promo_assets();
        *o.timer = TimerOptions{};
    }
    static constexpr const char* video = "InterstitialManager/windows/CrossPromoWindow/box/video";
    // The share of the box's pixels that differ between two pictures by more than a few levels.
    static double changed(const Texture& a, const Texture& b, const Box& box) {
        long n = 0, all = 0;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x, ++all) {
                const auto* p = pixel(a, x, y);
                const auto* q = pixel(b, x, y);
                n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
            }
        return all ? static_cast<double>(n) / static_cast<double>(all) : 0;
    }
    // The share of the box's pixels that pass `test`.
    template <class F>
    static double share(const Texture& shot, const Box& box, F test) {
        long n = 0, all = 0;
        for (int y = box.y0; y <= box.y1; ++y)
            for (int x = box.x0; x <= box.x1; ++x, ++all) n += test(pixel(shot, x, y));
        return all ? static_cast<double>(n) / static_cast<double>(all) : 0;
    }
    static double green(const Texture& shot, const Box& box) {  // the countdown's ring
        return share(shot, box, [](const std::uint8_t* p) { return p[1] > p[0] + 60 && p[1] > p[2] + 40; });
    }
    static double dark(const Texture& shot, const Box& box) {  // the cross's disc
        return share(shot, box, [](const std::uint8_t* p) { return luminance(p) < 90; });
    }
};

TEST_F(WindowCrossPromo, TheVideoMovesUnderTheCountdownAndTheCrossComesAfterIt) {
    open_window(false);
    app::cross_promo_assets().timer->crossTime = 3;
    frames(5);
    ASSERT_TRUE(app::show_scheduler_window("cross_promo"));
    frames(3);
    ASSERT_EQ(interstitial_shown(), app::cross_promo_window_id);
    auto& player = *object(video).get_component<platform::VideoPlayer>();
    ASSERT_TRUE(player.is_playing());
    const auto first = screenshot("cross_promo_first");
    const long first_frame = player.frame();
    frames(60);  // a second
    const auto second = screenshot("cross_promo_second");
    EXPECT_GT(player.frame(), first_frame + 10);

    const auto picture = box_of(object(std::string(video)), first);
    const auto timer = box_of(object(std::string(video) + "/timer"), first);
    const auto cross = box_of(object(std::string(video) + "/cross"), first);
    EXPECT_GT(changed(first, second, picture), 0.02) << "the video stands still";
    EXPECT_GT(green(first, timer), 0.4) << "no countdown";
    EXPECT_GT(changed(first, second, timer), 0.01) << "the countdown's digit did not change";
    EXPECT_LT(dark(second, cross), 0.2) << "the cross shows during the countdown";

    ASSERT_TRUE(frames_until([&] { return object(std::string(video) + "/cross").get_component<platform::CanvasGroup>()->alpha() == 1; },
                             150));
    frames(2);
    const auto after = screenshot("cross_promo_cross");
    EXPECT_GT(dark(after, cross), 0.4) << "the cross is not drawn";
    EXPECT_LT(green(after, timer), 0.1) << "the countdown is still drawn";
    mouse_click(object(std::string(video) + "/cross"));
    frames(2);
    EXPECT_EQ(interstitial_shown(), "");
}

}  // namespace
