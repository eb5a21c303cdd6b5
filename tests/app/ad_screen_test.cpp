// The desktop's ad cover: up from an ad's impression to its close, drawn over everything, logged.
#include "app/ad_screen.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/gui/gui.h"
#include "platform/gui/recording_gui.h"
#include "sdk/events/ad.h"
#include "support/log_and_files.h"

namespace {

using platform::LogLevel;
using VoxEvents::Ad;

// The fixture steps a simulated clock at 60 frames a second and records the drawing commands, so
// tests can count time in frames and inspect the cover without a window. Members are built in
// declaration order: the recorder before the gui made from it, the engine before the screen it
// creates.
class AdScreenTest : public ::testing::Test {
protected:
    AdScreenTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        // The log is shared by the whole process; lines kept from an earlier test could satisfy
        // the logged checks below.
        platform::Log::instance().clear_history();
        engine.set_gui(&gui);
        engine.device().set_screen_size(1080, 1920);
    }
    // The ad events are static and outlive the fixture. This body runs before the members are
    // destroyed, so the reset happens while the engine and screen still exist.
    ~AdScreenTest() override { Ad::ResetForTests(); }

    platform::RecordingGui recorder;
    platform::Gui gui{recorder};
    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
    app::AdScreen& screen = engine.create_object("AdScreen").add_component<app::AdScreen>();
};

TEST_F(AdScreenTest, CoversTheGameFromImpressionToCloseAndLogsHowLong) {
    engine.step();
    EXPECT_TRUE(recorder.commands().empty());
    Ad::Interstitial::OnImpressionEvent();
    EXPECT_EQ(screen.showing(), app::AdScreen::Kind::interstitial);
    // 90 frames at 1/60 s give the 1.5 s expected in the closing log line.
    engine.run_frames(90);  // a second and a half
    const auto& cover = recorder.get(platform::GuiKind::box, "Advertisement\nInterstitial");
    EXPECT_EQ(cover.rect, (platform::Rect{0, 0, 1080, 1920}));
    Ad::Interstitial::OnClosedEvent();
    EXPECT_EQ(screen.showing(), app::AdScreen::Kind::none);
    // showing() changes at once, but the recorded commands change only with the next frame.
    engine.step();
    EXPECT_TRUE(recorder.commands().empty());
    EXPECT_TRUE(platform::testing::logged(LogLevel::log, "Ad screen: interstitial on screen"));
    EXPECT_TRUE(platform::testing::logged(LogLevel::log, "Ad screen: interstitial closed after 1.5 s"));
}

// An ad hides the game entirely: the cover is opaque, also while the pointer rests on it (as it
// always does during a full-screen ad).
TEST_F(AdScreenTest, TheCoverIsOpaqueUnderThePointerToo) {
    Ad::RewardedVideo::OnImpressionEvent();
    engine.step();
    const auto& cover = recorder.get(platform::GuiKind::box, "Advertisement\nRewarded video");
    EXPECT_EQ(cover.rect, (platform::Rect{0, 0, 1080, 1920}));
    EXPECT_FLOAT_EQ(cover.style.background.a, 1.0f);
    EXPECT_FLOAT_EQ(cover.style.hover_background.a, 1.0f);
}

TEST_F(AdScreenTest, RewardedVideosToo_AndAStrayCloseChangesNothing) {
    Ad::RewardedVideo::Closed.Invoke();
    // No frame has run yet, so a close wrongly taken for a real one would log 0.0 s.
    EXPECT_FALSE(platform::testing::logged(LogLevel::log, "Ad screen: rewarded video closed after 0.0 s"));
    Ad::RewardedVideo::Impression.Invoke();
    engine.step();
    EXPECT_NO_THROW(recorder.get(platform::GuiKind::box, "Advertisement\nRewarded video"));
    Ad::RewardedVideo::Closed.Invoke();
    EXPECT_EQ(screen.showing(), app::AdScreen::Kind::none);
    screen.game_object().set_active(false);  // no longer listening
    Ad::RewardedVideo::Impression.Invoke();
    EXPECT_EQ(screen.showing(), app::AdScreen::Kind::none);
}

}  // namespace
