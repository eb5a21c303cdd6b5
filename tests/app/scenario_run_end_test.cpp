// How a run ends: a fall forgiven once by the extra life (heading the start's way when it puts
// the object back on the start), a second fall that ends it, a win, the end panel's pictures and
// its continue offer for each, and the best result that a weaker run never lowers.
#include "frontend/alert_panel.h"
#include "frontend/localizator.h"
#include "platform/ui/image.h"
#include "scenario_fixture.h"

namespace {

using scenario::plain;
using scenario::ScenarioTest;

class RunEndScenario : public ScenarioTest {
protected:
    // A tap on a plain tile of a straight stretch: the object turns off the path, and its fall is
    // noticed (the level stops at once; a respawn puts the object up in the same frame).
    void turn_off_path() {
        tap();
        ASSERT_TRUE(level()._inGame);
        ASSERT_TRUE(wait_until([&] { return !level()._inGame; }, 5));
    }
    std::string score() { return text_of("Canvas/_winnerPanel/normalSet/score"); }
    std::string title() { return text_of("Canvas/_winnerPanel/winTitle"); }
    std::string card_progress() { return text_of("Canvas/menuPanel/catalogue/_panelProgress/_progressText"); }

    // The first card's level: a turn to +z on tile 4, the finish on tile 12 (in view from tile 8).
    void write_turn_and_finish() {
        write_card_level(0,
                         "!...!......."
                         "E" +
                             plain(4));
    }
    void win_from_start() {
        ASSERT_TRUE(tap_at_tile(4));
        ASSERT_TRUE(wait_end());
        ASSERT_EQ(level()._progressInt, 100);
    }
    // Taps off the path until the run is over (the extra life, if there is one, used on the way).
    void lose() {
        for (;;) {
            engine.run_frames(10);
            const bool last = !level().hasExtraLife;
            turn_off_path();
            if (last) break;
            ASSERT_TRUE(wait_ready());
            tap();
        }
        ASSERT_TRUE(wait_end());
        ASSERT_LT(level()._progressInt, 100);
    }
    void replay() {
        click("Canvas/_winnerPanel/normalSet/replayBtn");
        dismiss_interstitial();
        ASSERT_TRUE(wait_ready());
        tap();
    }
    // The corners of `inner` lie within those of `outer`.
    static bool within(const platform::GameObject& inner, const platform::GameObject& outer) {
        const auto i = platform::rect_transform_of(const_cast<platform::GameObject&>(inner)).world_corners();
        const auto o = platform::rect_transform_of(const_cast<platform::GameObject&>(outer)).world_corners();
        return i[0].x >= o[0].x && i[0].y >= o[0].y && i[2].x <= o[2].x && i[2].y <= o[2].y;
    }
};

TEST_F(RunEndScenario, TheFirstFallRespawnsTheObjectAndTheSecondEndsTheRun) {
    write_card_level(0, "!" + plain(60));
    open_menu();
    play_card(0);
    ASSERT_TRUE(level().hasExtraLife);

    // respawn points are taken on entering tiles 7 and 13 (the tile the probe finds there, 6 or 7);
    // a fall after tile 13 goes back to the first of them
    ASSERT_TRUE(wait_until_tile(16));
    turn_off_path();
    EXPECT_FALSE(shown(panel()._winnerPanel));
    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(level().hasExtraLife);
    EXPECT_NEAR(user().x, std::round(user().x), 1e-3);  // on a tile's centre
    EXPECT_GE(user().x, 6);
    EXPECT_LE(user().x, 7);
    EXPECT_NEAR(user().z, 0, 1e-3);
    EXPECT_FALSE(song().is_playing());
    EXPECT_FLOAT_EQ(song().pitch(), 1);
    const int held = song().time_samples();
    EXPECT_GT(held, 0);  // the song kept its place

    tap();  // song and travel go on
    EXPECT_TRUE(song().is_playing());
    EXPECT_NEAR(song().time_samples(), held, 8000 / 60 + 1);
    ASSERT_TRUE(wait_until_tile(10));
    EXPECT_TRUE(standing());
    EXPECT_TRUE(level()._side);

    turn_off_path();
    ASSERT_TRUE(wait_end());
    const int progress = level()._progressInt;
    EXPECT_GT(progress, 0);
    EXPECT_LT(progress, 100);
    EXPECT_EQ(count_events("LogDeadOnLevel(progress:" + std::to_string(progress) + ";_Spring)"), 1);
    EXPECT_EQ(title(), Localizator::GetString(core_panel::PROGRESS_KEY));
    EXPECT_EQ(title(), "Keep going!");
    EXPECT_EQ(score(), std::to_string(progress) + "%");
    EXPECT_FALSE(shown("Canvas/gamePanel/progressDisplay"));
    EXPECT_FALSE(song().is_playing());
    EXPECT_FLOAT_EQ(song().pitch(), 0);  // slowed down to silence
    EXPECT_FALSE(core_panel::_iRun);
    EXPECT_EQ(engine.prefs().get_int("best_spring", -1), progress);
    EXPECT_EQ(card_progress(), std::to_string(progress) + "%");
    // the end panel covers the corner of the pause button, which would do nothing now
    EXPECT_FALSE(shown(panel().pauseBtn->game_object()));

    click("Canvas/_winnerPanel/normalSet/replayBtn");
    EXPECT_TRUE(shown(panel().pauseBtn->game_object()));
}

TEST_F(RunEndScenario, AWinShowsVictoryAndAFullBest) {
    // turns on tiles 4, 8 and 12; the finish on tile 20 is seen from tile 16
    write_card_level(2,
                     "!...!...!...!......."
                     "E" +
                         plain(4));
    open_menu();
    play_card(2);
    for (const int k : {4, 8, 12}) ASSERT_TRUE(tap_at_tile(k)) << k;
    ASSERT_TRUE(wait_end());
    EXPECT_EQ(tile(), 16);  // it stops where the finish came into view
    EXPECT_EQ(level()._progressInt, 100);
    EXPECT_EQ(count_events("LogCompleteLevel_Autumn"), 1);
    EXPECT_EQ(count_events("LogDeadOnLevel(progress:100;_Autumn)"), 0);
    EXPECT_EQ(title(), Localizator::GetString(core_panel::WIN_KEY));
    EXPECT_EQ(title(), "Victory!");
    EXPECT_EQ(score(), "100%");
    EXPECT_FALSE(shown(panel().pauseBtn->game_object()));
    EXPECT_EQ(engine.prefs().get_int("best_autumn", -1), 100);
    EXPECT_FALSE(song().is_playing());
    AlertPanel& alert = *AlertPanel::Instance();
    EXPECT_EQ(alert.homeImage->picture(), alert.winHomeSprite);
    EXPECT_EQ(alert.rotateImage->picture(), alert.winRotateSprite);
    EXPECT_TRUE(level().hasExtraLife);  // no fall on the way

    const platform::Vec3 stopped = user();
    engine.run_frames(30);
    EXPECT_NEAR(user().x, stopped.x, 1e-4);
    EXPECT_NEAR(user().z, stopped.z, 1e-4);

    click("Canvas/_winnerPanel/normalSet/homeBtn");
    EXPECT_TRUE(shown(panel().menuPanel));
    EXPECT_EQ(card_progress(), "100%");
    EXPECT_FLOAT_EQ(catalogue()._progressImage->fill_amount(), 1.0f);
}

TEST_F(RunEndScenario, AWeakerRunNeverLowersTheBestResult) {
    // a song of 10 s: a tile (1/6 s) is 1.67 % of it; the percent goes on while the object
    // falls (about a second, 10 %), so the run turns off the path 10 % before its result
    write_card_level(0, "!" + plain(90));
    open_menu();
    play_card(0);
    const auto reached = [&](int percent) {
        return [&, percent] { return level()._progressInt >= percent; };
    };

    // first run: out at about 60 % (the extra life, then out again at once)
    ASSERT_TRUE(wait_until(reached(50)));
    turn_off_path();
    ASSERT_TRUE(wait_ready());
    tap();
    engine.run_frames(3);
    turn_off_path();
    ASSERT_TRUE(wait_end());
    const int first = level()._progressInt;
    EXPECT_EQ(score(), std::to_string(first) + "%");
    EXPECT_EQ(engine.prefs().get_int("best_spring", -1), first);

    // second run, without an extra life: out at about 30 %
    click("Canvas/_winnerPanel/normalSet/replayBtn");
    dismiss_interstitial();
    ASSERT_TRUE(wait_ready());
    EXPECT_EQ(text_of("Canvas/gamePanel/progressDisplay/_textProgress"), "0%");
    tap();
    ASSERT_TRUE(wait_until(reached(20)));
    turn_off_path();
    ASSERT_TRUE(wait_end());
    const int second = level()._progressInt;
    EXPECT_EQ(score(), std::to_string(second) + "%");

    EXPECT_NEAR(first, 60, 5);
    EXPECT_NEAR(second, 30, 5);
    EXPECT_EQ(engine.prefs().get_int("best_spring", -1), first);
    click("Canvas/_winnerPanel/normalSet/homeBtn");
    EXPECT_EQ(card_progress(), std::to_string(first) + "%");
    EXPECT_NEAR(catalogue()._progressImage->fill_amount(), first / 100.0f, 1e-6);
}

TEST_F(RunEndScenario, AnEarlyFallAfterARunThatEndedAlongZRespawnsHeadingAlongX) {
    write_turn_and_finish();
    open_menu();
    play_card(0);
    win_from_start();
    ASSERT_FALSE(level()._side);  // the run ended travelling along +z

    click("Canvas/_winnerPanel/normalSet/homeBtn");
    dismiss_interstitial();
    click("Canvas/menuPanel/playBtn");
    ASSERT_TRUE(wait_ready());
    ASSERT_TRUE(level().hasExtraLife);
    tap();
    ASSERT_TRUE(wait_until_tile(2));
    turn_off_path();  // in the first tiles: back to the start
    ASSERT_TRUE(wait_ready());
    EXPECT_FALSE(level().hasExtraLife);
    EXPECT_NEAR(user().x, 0, 1e-3);
    EXPECT_NEAR(user().z, 0, 1e-3);
    EXPECT_TRUE(level()._side);
    tap();
    ASSERT_TRUE(wait_until_tile(3, 2));
    EXPECT_TRUE(standing());
    EXPECT_NEAR(user().z, 0, 1e-3);
    EXPECT_TRUE(level()._inGame);
}

TEST_F(RunEndScenario, TheEndPanelShowsTheLosePicturesAfterALossAndTheWinPicturesAfterAWin) {
    write_turn_and_finish();
    open_menu();
    AlertPanel& alert = *AlertPanel::Instance();
    const auto pictures = [&] { return std::pair(alert.homeImage->picture(), alert.rotateImage->picture()); };
    const auto lost = std::pair(alert.loseHomeSprite, alert.loseRotateSprite);
    const auto won = std::pair(alert.winHomeSprite, alert.winRotateSprite);
    ASSERT_TRUE(alert.loseRotateSprite && alert.winRotateSprite);
    ASSERT_NE(alert.loseRotateSprite, alert.winRotateSprite);
    play_card(0);
    lose();
    EXPECT_TRUE(pictures() == lost);
    replay();
    win_from_start();
    EXPECT_TRUE(pictures() == won);
    replay();
    lose();  // a loss after a win shows the lose pictures again
    EXPECT_TRUE(pictures() == lost);
    // the badge lies on its button, and the turning picture on the panel
    EXPECT_TRUE(within(alert.homeImage->game_object(), object("Canvas/_winnerPanel/normalSet/homeBtn")));
    EXPECT_TRUE(within(alert.rotateImage->game_object(), object("Canvas/_winnerPanel/normalSet")));
}

TEST_F(RunEndScenario, AWinOffersNoContinueAndALossDoes) {
    write_turn_and_finish();
    open_menu();
    play_card(0);
    win_from_start();
    EXPECT_EQ(title(), "Victory!");
    EXPECT_FALSE(shown(panel()._btnRewardVideo));
    EXPECT_TRUE(shown("Canvas/_winnerPanel/normalSet/replayBtn"));
    EXPECT_TRUE(shown("Canvas/_winnerPanel/normalSet/homeBtn"));
    replay();
    lose();
    EXPECT_EQ(title(), "Keep going!");
    EXPECT_TRUE(shown(panel()._btnRewardVideo));
}

}  // namespace
