// The rewarded-video continue: a video watched to the end prepares the level again from its last
// checkpoint; a video closed early reports the death and reopens the end-of-run panel.
#include "game/rewards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "panel_fixture.h"
#include "sdk/events/ad.h"

namespace {

using panel_testing::PanelTest;
using platform::Vec3;
using VoxEvents::Ad;

// Tile 5 is a checkpoint: the path turns there from +x to +z, with the marker above it.
const std::string with_checkpoint = "!....C" + std::string(30, '.');

class RewardsTest : public PanelTest {
protected:
    // Chooses card 3, turns on the checkpoint tile, then taps off the path on tile 9 and waits
    // for the end of the run (the extra life used up beforehand).
    void pass_checkpoint_and_fall() {
        write_level(with_checkpoint);
        ASSERT_TRUE(choose(3));
        level->hasExtraLife = false;
        // Three taps drive the run: the first starts it along +x, the second turns it to +z at
        // tile 5, and the third turns it off the straight path at tile 9.
        press_tap_area();
        ASSERT_TRUE(run_until_tile_centre(5));
        press_tap_area();
        ASSERT_TRUE(run_until_tile_centre(9));
        ASSERT_TRUE(level->_stateCP._isGoToCheckPoint) << "the marker was passed";
        press_tap_area();
        ASSERT_TRUE(engine.run_until([&] { return active(panel->_winnerPanel); }, 300));
        // The end of the run hands the level to the continue; without one, a closed video does
        // nothing.
        ASSERT_EQ(rewards->_cLevel.get(), level);
    }
    // Reads the progress at the time of the call, so a test that compares against the fall's
    // report takes the string before the video plays.
    std::string death_event() const {
        return "LogDeadOnLevel(progress:" + std::to_string(level->_progressInt) + ";_Winter)";
    }
};

TEST_F(RewardsTest, ACompletedVideoContinuesTheLevelFromTheLastCheckpoint) {
    pass_checkpoint_and_fall();
    // Copied before the video, so the checks below compare with the checkpoint as it was at the
    // fall, whatever the new preparation stores.
    const Vec3 marker_at = level->_stateCP._checkPoint_position;
    const float song_at = level->_stateCP._timePlayerCheckPoint;
    // Five tiles at 0.0625 * 2 = 0.125 s each put the checkpoint at 0.625 s of the song.
    EXPECT_FLOAT_EQ(song_at, 0.0625f * 5 * 2);

    Ad::RewardedVideo::OnImpressionEvent();
    Ad::RewardedVideo::OnSuccessEvent(25);
    Ad::RewardedVideo::OnClosedEvent();
    EXPECT_TRUE(rewards->_isSuccess);
    // The close starts a short wait instead of deciding at once: after 10 frames nothing has
    // changed, after 14 the decision has been made.
    engine.run_frames(10);
    EXPECT_EQ(rewards_object->transform().local_scale(), Vec3(1)) << "still deciding after 10 frames";

    engine.run_frames(4);  // about 0.2 s after the close
    EXPECT_EQ(rewards_object->transform().local_scale(), Vec3(0)) << "the continue view is hidden";
    // Hiding the view opens the end panel once more, so the panel is checked only when the map is
    // ready and the preparation has hidden it.
    ASSERT_TRUE(engine.run_until([&] { return level->_isDoneCreateMap; }, 120));
    EXPECT_FALSE(active(panel->_winnerPanel)) << "the new preparation hides the end panel again";
    EXPECT_TRUE(display->active_self());
    EXPECT_NEAR(user_pos().x, marker_at.x, 1e-4);
    EXPECT_NEAR(user_pos().z, marker_at.z, 1e-4);
    EXPECT_FALSE(level->_side) << "travelling on the marker's side";
    EXPECT_NEAR(level->_player->time(), song_at, 1e-3);

    const std::vector<std::string> sent = events();
    // Matches by prefix, so a second death report would be counted whatever progress it carried.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& e) { return e.rfind("LogDeadOnLevel(", 0) == 0; }),
              1)
        << "only the fall's own report";

    // This tap starts the waiting run without turning it: x stays at the marker while z grows by
    // 2.
    press_tap_area();
    engine.run_frames(15);  // two tiles along +z
    EXPECT_NEAR(user_pos().x, marker_at.x, 1e-3);
    EXPECT_NEAR(user_pos().z, marker_at.z + 2, 0.05);
    EXPECT_TRUE(level->_player->is_playing());
}

TEST_F(RewardsTest, AVideoClosedEarlyEndsWithTheDeathEventAndTheEndPanel) {
    pass_checkpoint_and_fall();
    const std::string death = death_event();
    ASSERT_EQ(events().back(), death);
    panel->_winnerPanel->set_active(false);  // to see it open again

    Ad::RewardedVideo::OnImpressionEvent();
    // No success event comes before this close, which is all that separates it from a completed
    // video.
    Ad::RewardedVideo::OnClosedEvent();
    engine.run_frames(14);
    EXPECT_FALSE(rewards->_isSuccess);
    const std::vector<std::string> sent = events();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), death), 2) << "the fall's and the decision's";
    EXPECT_EQ(rewards_object->transform().local_scale(), Vec3(0));
    EXPECT_TRUE(active(panel->_winnerPanel));
    EXPECT_EQ(title->text(), "Progress hunting");
    EXPECT_EQ(carousel->changeLevel, 3) << "the fall, the hidden view and the decision each open the panel";
    engine.run_frames(60);
    EXPECT_FALSE(level->_inGame) << "the run stays over";
}

TEST_F(RewardsTest, AClosedVideoBeforeAnyFallDoesNothing) {
    write_level(with_checkpoint);
    ASSERT_TRUE(choose(3));
    Ad::RewardedVideo::OnSuccessEvent(1);
    Ad::RewardedVideo::OnClosedEvent();
    // Longer than the 14 frames in which the other tests see a decision, so a late one would still
    // show up.
    engine.run_frames(30);
    EXPECT_EQ(rewards_object->transform().local_scale(), Vec3(1));
    EXPECT_FALSE(active(panel->_winnerPanel));
    EXPECT_EQ(carousel->changeLevel, 0);
    EXPECT_EQ(events(), std::vector<std::string>{"LogStartScene_Winter"});
}

TEST_F(RewardsTest, ADestroyedContinueIsNoLongerCalled) {
    EXPECT_EQ(Ad::RewardedVideo::Success.Count(), 1u);
    EXPECT_EQ(Ad::RewardedVideo::Closed.Count(), 1u);
    // Set by hand, because without a level the continue ignores a closed video and the checks
    // below would pass even if it still listened.
    rewards->_cLevel = level;
    engine.destroy(*rewards_object);
    engine.step();
    EXPECT_TRUE(Ad::RewardedVideo::Success.IsEmpty());
    EXPECT_TRUE(Ad::RewardedVideo::Closed.IsEmpty());
    Ad::RewardedVideo::OnSuccessEvent(1);
    Ad::RewardedVideo::OnClosedEvent();
    engine.run_frames(20);
    EXPECT_FALSE(active(panel->_winnerPanel));
}

}  // namespace
