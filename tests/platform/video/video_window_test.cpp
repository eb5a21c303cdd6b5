// The video player in a window on a private X display: its pictures drawn by the interface layer
// as the program draws them, on the simulated clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/video/video_player.h"
#include "support/widget_window.h"
#include "video_fixture.h"

namespace platform {
namespace {

constexpr int W = 320, H = 240;
// Where the video widget is, in window pixels from the top-left.
constexpr int X0 = 40, Y0 = 60, X1 = 280, Y1 = 195;

class VideoWindowTest : public ::testing::Test, protected test_support::WidgetWindow {
protected:
    void SetUp() override {
        const std::string error = open_widget_window(W, H, 1.0 / 30.0);
        ASSERT_TRUE(error.empty()) << error;
        GameObject& canvas = create_ui_object(*engine, "Canvas");
        canvas.add_component<Canvas>();
        GameObject& video = create_ui_object(*engine, "video", &canvas);
        auto& rt = rect_transform_of(video);
        rt.set_anchors({0, 0}, {0, 0});
        rt.set_pivot({0, 0});
        rt.set_size_delta({X1 - X0, Y1 - Y0});
        rt.set_anchored_position({X0, H - Y1});  // from the lower-left
        video.add_component<RawImage>();
        player = &video.add_component<VideoPlayer>();
    }
    void TearDown() override { close_widget_window(); }

    // One frame of the window's loop, read back.
    Texture frame() { return widget_frame(); }

    static const std::uint8_t* at(const Texture& shot, int x, int y) {
        return shot.pixels.data() + (static_cast<std::size_t>(y) * shot.width + x) * 4;
    }
    // Pixels that differ between two screenshots, inside the video's rectangle and outside it.
    static std::pair<int, int> differences(const Texture& a, const Texture& b) {
        int inside = 0, outside = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const auto *p = at(a, x, y), *q = at(b, x, y);
                const bool differ = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 12;
                if (!differ) continue;
                (x >= X0 && x < X1 && y >= Y0 && y < Y1 ? inside : outside)++;
            }
        return {inside, outside};
    }

    VideoPlayer* player = nullptr;
};

TEST_F(VideoWindowTest, ThePicturesFillTheWidgetAndMoveOnASecondLater) {
    player->set_path(video_testing::make_video("window.mp4"));
    const Texture before = frame();  // nothing playing: nothing drawn, not even a white box
    EXPECT_EQ(differences(before, before).first, 0);
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 7) ASSERT_LT(at(before, x, y)[1], 10) << x << "," << y;

    ASSERT_TRUE(player->play());
    Texture first;
    for (int i = 0; i < 4; ++i) first = frame();  // 0.1 s in: picture 1
    Texture later;
    for (int i = 0; i < 30; ++i) later = frame();  // a second later: picture 11
    write_png(first, "video_window_test_first.png");
    write_png(later, "video_window_test_later.png");
    const auto [inside, outside] = differences(first, later);
    EXPECT_GT(inside, (X1 - X0 - 4) * (Y1 - Y0 - 4));  // the whole widget changed
    EXPECT_EQ(outside, 0);
    const auto* p = at(first, (X0 + X1) / 2, (Y0 + Y1) / 2);
    const auto* q = at(later, (X0 + X1) / 2, (Y0 + Y1) / 2);
    EXPECT_EQ(video_testing::index_of_red(p[0]), 1);
    EXPECT_EQ(video_testing::index_of_red(q[0]), 11);
    EXPECT_NEAR(p[1], 128, 6);
    EXPECT_EQ(at(first, X0 - 3, Y0 - 3)[1], 0);  // just outside the widget: the clear colour

    player->stop();
    const Texture stopped = frame();
    EXPECT_EQ(differences(before, stopped), std::make_pair(0, 0));
}

TEST_F(VideoWindowTest, AShippedBannerPlaysInTheWindow) {
    player->set_path(std::string(MR_CONTENT_DIR) + "/promo/spring_banner.mp4");
    player->set_direct_audio_mute(0, true);
    ASSERT_TRUE(player->play());
    Texture first;
    for (int i = 0; i < 16; ++i) first = frame();  // half a second in
    Texture later;
    for (int i = 0; i < 30; ++i) later = frame();
    write_png(first, "video_window_test_banner_first.png");
    write_png(later, "video_window_test_banner_later.png");
    const auto [inside, outside] = differences(first, later);
    EXPECT_GT(inside, (X1 - X0) * (Y1 - Y0) / 20);  // the path and the ball have moved on
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(player->frame(), 45);
}

}  // namespace
}  // namespace platform
