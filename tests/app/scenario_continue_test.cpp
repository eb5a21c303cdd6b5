// The rewarded continue, through the host's Java service: after a run that ended past a
// checkpoint, the reward button shows a video; watched to the end, the level is prepared again
// with the object on the checkpoint and the song at its time; closed early, the run stays over.
#include "scenario_fixture.h"
#include "sdk/events/ad.h"
#include "sdk/events/vox_events.h"

namespace {

using scenario::JvmScenarioTest;
using scenario::plain;
namespace svc = scenario::event_service;

class ContinueScenario : public JvmScenarioTest {
protected:
    // The service offers a video once the plug-in listens; `watched` says how it ends.
    void offer_video(bool watched) {
        svc::script_rewarded_video(true, 0, 500, 3, watched);
        answers();
        ASSERT_TRUE(VoxEvents::Ad::RewardedVideo::IsReady());
    }
    void watch_video() {
        click("Canvas/_winnerPanel/normalSet/_btnRewardVideo");
        answers();     // on screen
        answers(500);  // its end
    }
    void fall() {
        tap();
        ASSERT_TRUE(wait_until([&] { return !level()._inGame; }, 5));
    }
};

TEST_F(ContinueScenario, AWatchedVideoContinuesFromTheCheckpointAndAClosedOneEndsTheRun) {
    // the checkpoint on tile 4 turns the path to +z; its song time is 4 sixteenths
    write_card_level(0,
                     "!..."
                     "C" +
                         plain(40));
    open_menu();
    ASSERT_TRUE(wait_until([] { return bool(VoxEvents::VoxEvents::Instance); }, 5));
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    tap();
    ASSERT_TRUE(tap_at_tile(4));
    ASSERT_TRUE(level()._stateCP._isGoToCheckPoint);
    ASSERT_TRUE(wait_until_tile(14));  // respawn points on tiles 7 and 13
    fall();  // the extra life: back to the second-to-last point, a tile after the checkpoint
    ASSERT_TRUE(wait_ready());
    EXPECT_NEAR(user().x, 4, 1e-3);
    EXPECT_GT(user().z, 0.5f);
    tap();
    ASSERT_TRUE(wait_until_tile(10));
    fall();  // the end of the run
    ASSERT_TRUE(wait_end());
    const std::string death = "LogDeadOnLevel(progress:" + std::to_string(level()._progressInt) + ";_Spring)";
    EXPECT_EQ(count_events(death), 1);

    // a video closed before its end: the death again, and the end panel
    offer_video(false);
    watch_video();
    engine.run_frames(20);  // the continue is decided 0.2 s after the close
    EXPECT_EQ(count_events(death), 2);
    EXPECT_TRUE(shown(panel()._winnerPanel));
    EXPECT_FALSE(shown(panel().pauseBtn->game_object()));
    EXPECT_FALSE(level()._inGame);
    EXPECT_FALSE(song().is_playing());

    // a video watched to its end: the level again, from the checkpoint
    offer_video(true);
    watch_video();
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(svc::calls_of("showRewardedVideo"), 2);
    EXPECT_FALSE(shown(panel()._winnerPanel));
    EXPECT_TRUE(shown(panel().pauseBtn->game_object()));
    EXPECT_TRUE(shown("Canvas/gamePanel/progressDisplay"));
    EXPECT_NEAR(user().x, 4, 1e-4);  // on the marker
    EXPECT_NEAR(user().z, 0, 1e-4);
    EXPECT_FALSE(level()._side);  // the marker's side: along +z
    const double marker_time = level()._timeStep * 4 * 2;
    EXPECT_NEAR(marker_time, 4 / 6.0, 1e-6);
    EXPECT_NEAR(song().time(), marker_time, 1e-3);
    EXPECT_FALSE(song().is_playing());
    EXPECT_EQ(count_events(death), 2);

    tap();  // song and travel go on from the marker
    EXPECT_TRUE(song().is_playing());
    EXPECT_NEAR(song().time(), marker_time + 1 / 60.0, 1e-3);
    ASSERT_TRUE(wait_until_tile(10));
    EXPECT_NEAR(user().x, 4, 1e-4);
    EXPECT_TRUE(standing());
    EXPECT_TRUE(level()._inGame);
}

// A continue is bought only by the video shown for that end of run: neither a video watched for an
// earlier end nor a success that came before any fall buys one for a video closed early.
class OneContinueScenario : public ContinueScenario {
protected:
    void SetUp() override {
        ContinueScenario::SetUp();
        if (IsSkipped()) return;
        write_card_level(0, "!" + plain(60));
        open_menu();
        ASSERT_TRUE(wait_until([] { return bool(VoxEvents::VoxEvents::Instance); }, 5));
    }
    // From the ready level: falls until the run is over.
    void fall_to_the_end() {
        for (;;) {
            const bool last = !level().hasExtraLife;
            tap();
            engine.run_frames(10);
            fall();
            if (last) break;
            ASSERT_TRUE(wait_ready());
        }
        ASSERT_TRUE(wait_end());
    }
    // A video closed before its end: the death again, the end panel, and the run stays over.
    void expect_an_early_close_to_end_the_run() {
        const std::string death =
            "LogDeadOnLevel(progress:" + std::to_string(level()._progressInt) + ";_Spring)";
        const int deaths = count_events(death);
        offer_video(false);
        watch_video();
        engine.run_frames(60);
        EXPECT_EQ(count_events(death), deaths + 1);
        EXPECT_TRUE(shown(panel()._winnerPanel));
        EXPECT_FALSE(level()._inGame);
        EXPECT_FALSE(level()._FirstClick && level()._isDoneCreateMap && !level()._pause) << "prepared again";
    }
};

TEST_F(OneContinueScenario, AVideoWatchedForAnEarlierEndBuysNoLaterContinue) {
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    fall_to_the_end();
    offer_video(true);
    watch_video();
    ASSERT_TRUE(wait_ready());  // continued, from the start
    fall_to_the_end();
    expect_an_early_close_to_end_the_run();
}

TEST_F(OneContinueScenario, ASuccessBeforeAnyFallBuysNoContinue) {
    engine.post_message("VoxEvents", "onAdEvent",
                        R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":3}})");
    engine.step();
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    fall_to_the_end();
    expect_an_early_close_to_end_the_run();
}

}  // namespace
