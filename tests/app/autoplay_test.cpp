// The autoplay bot and the headless runner: the bot taps the tiles a perfect player taps, on the
// frame nearest to their centres, through the tap area, and wins; the report says what happened.
#include "app/autoplay.h"

#include <cmath>

#include "app/menu_scene.h"
#include "game/track_layout.h"
#include "menu_fixture.h"

namespace {

using app::autoplay;
using app_testing::MenuTest;
using json = nlohmann::ordered_json;

TEST(AutoplayRules, TapsTurnsCheckpointsJumpsAndSlidesAfterTheFirstTile) {
    namespace c = tile_code;
    const std::vector<std::int32_t> codes{c::turn,  c::plain, c::turn,       c::jump, c::plain,
                                          c::slide, c::plain, c::assembling, c::turn, c::finish};
    EXPECT_EQ(autoplay::tap_tiles(codes), (std::vector<int>{2, 3, 5, 8}));
    EXPECT_TRUE(autoplay::tap_tiles({}).empty());
}

TEST(AutoplayRules, TapsOnTheFrameNearestTheCentre) {
    struct Case {
        float s, step, target;
        bool now;
    };
    for (const Case& k : {
             Case{4.8f, 0.125f, 5, false},    // 0.2 away, the next frame lands 0.075 away
             Case{4.95f, 0.125f, 5, true},    // 0.05 away, the next frame would be 0.075 past
             Case{4.9375f, 0.125f, 5, true},  // a tie goes to the earlier frame
             Case{5.1f, 0.125f, 5, true},     // already past: now is the nearest left
             Case{3.5f, 1.5f, 5, false},      // a coarse step: 1.5 away now, 0 next
         })
        EXPECT_EQ(autoplay::nearest_now(k.s, k.step, k.target), k.now) << k.s << " " << k.step;
}

class AutoplayRun : public MenuTest {};

// Turns, a checkpoint, a jump, a slide, an assembling tile and the finish.
constexpr const char* every_kind = "!...!..!...C...J...!..S......!...M...!....!......E";

TEST_F(AutoplayRun, WinsASmallLevelOfAContentFolder) {
    write_level("Tiny", every_kind);
    const auto run = this->run("Tiny");
    const json& r = run.report;
    ASSERT_EQ(r["result"], "won") << r.dump(2);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(r["progress"], 100);
    EXPECT_EQ(r["best"], 100);
    EXPECT_EQ(engine.prefs().get_int("best_tiny", -1), 100);
    EXPECT_EQ(r["falls"], 0);
    EXPECT_EQ(r["extra_life_used"], false);
    EXPECT_EQ(r["bpm"], 120);
    EXPECT_EQ(r["cif"], 96);
    EXPECT_DOUBLE_EQ(r["time_step"].get<double>(), 0.0625);
    EXPECT_EQ(r["notes"], 64);
    const auto tiles = std::string(every_kind).size();
    EXPECT_EQ(r["tiles"], tiles);
    EXPECT_EQ(r["tile_positions"].size(), tiles);
    EXPECT_EQ(r["tile_positions"][4], json::array({4.0, -2.0, 0.0}));

    // the starting tap on tile 0, then one tap per tap tile, each within half a frame's travel of
    // the tile's centre along the way and across it (the error of one turn does not carry into the
    // next), all through the pointer input
    const auto& taps = r["taps"];
    const auto expected = autoplay::tap_tiles(r["tile_types"].get<std::vector<std::int32_t>>());
    ASSERT_EQ(taps.size(), expected.size() + 1);
    EXPECT_EQ(taps[0]["tile"], 0);
    EXPECT_EQ(taps[0]["position"], json::array({0.0, -1.0, 0.0}));
    const double half_step = (1.0 / 60) / (2 * 0.0625) / 2;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(taps[i + 1]["tile"], expected[i]);
        const auto& p = taps[i + 1]["position"];
        const auto& centre = r["tile_positions"][static_cast<std::size_t>(expected[i])];
        EXPECT_LE(std::fabs(p[0].get<double>() - centre[0].get<double>()), half_step + 1e-4);
        EXPECT_LE(std::fabs(p[2].get<double>() - centre[2].get<double>()), half_step + 1e-4);
        EXPECT_GT(taps[i + 1]["time"].get<double>(), taps[i]["time"].get<double>());
    }
    EXPECT_EQ(r["bot"]["injected"], taps.size());
    EXPECT_EQ(r["bot"]["missed"], 0);

    // the checkpoint on tile 11 ('C'), reached at 11 sixteenth notes
    ASSERT_FALSE(r["checkpoint"].is_null());
    EXPECT_NEAR(r["checkpoint"]["time"].get<double>(), 11 * 2 * 0.0625, 1e-6);
    // the configuration step's "init balancer" at the start, then the level's own
    EXPECT_EQ(r["events"], json::array({"init balancer", "LogStartScene_Tiny", "LogCompleteLevel_Tiny"}));
    EXPECT_NEAR(r["game_time"].get<double>(), (tiles - 5) * 0.125, 0.5);
}

TEST_F(AutoplayRun, ALevelThatCannotStartFailsWithOneErrorAndLeavesThePlayerAtTheMenu) {
    write_level("Broken", "!...!...E");
    std::ofstream(folder / "midi" / "Broken.txt", std::ios::binary) << "not a header\n0 On ch=1 n=60 v=90\n";
    const auto run = this->run("Broken");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.report["result"], "failed");
    EXPECT_EQ(log_lines_with("midi/Broken.txt"), 1);
    bool named = false;
    for (const auto& e : run.report["errors"])
        named = named || e.get<std::string>().find("\"Broken\"") != std::string::npos;
    EXPECT_TRUE(named) << run.report.dump(2);
    EXPECT_NE(app::summary_line(run.report).find("Broken: failed (core_level: level \"Broken\""),
              std::string::npos);
    auto& p = *core_panel::Instance;
    EXPECT_TRUE(p.menuPanel->active_self());
    EXPECT_FALSE(p.gamePanel->active_self());
    EXPECT_FALSE(p._cLevel[0]->game_object().active_self());

    // every other level stays playable: the next card's level is prepared and waits for its tap
    p._whatLevel(1);
    ASSERT_TRUE(engine.run_until([&] { return p._cLevel[1]->_inGame; }, 600));
    EXPECT_FALSE(p._cLevel[1]->last_prepare_failed());
    EXPECT_GT(p._cLevel[1]->_stateEffects.size(), 100u);
    EXPECT_TRUE(p.gamePanel->active_self());
}

TEST_F(AutoplayRun, TheFirstFallRespawnsAndTheSecondEndsTheRun) {
    write_level("Edge", "!...................");  // no turn, no finish: the path just ends
    const auto run = this->run("Edge");
    const json& r = run.report;
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(r["result"], "lost");
    EXPECT_EQ(r["falls"], 2);
    EXPECT_EQ(r["extra_life_used"], true);
    EXPECT_EQ(r["taps"].size(), 2u);    // the start, and the start again after the respawn
    ASSERT_EQ(r["events"].size(), 3u);  // "init balancer", the start and the death
    EXPECT_EQ(r["events"][2],
              "LogDeadOnLevel(progress:" + std::to_string(r["progress"].get<int>()) + ";_Edge)");
    EXPECT_EQ(r["best"], r["progress"]);
    EXPECT_LT(r["progress"].get<int>(), 100);
}

TEST_F(AutoplayRun, WithoutTheBotNobodyTapsAndTheRunStandsUntilItsTimeIsUp) {
    write_level("Tiny", every_kind);
    app::run_options options;
    options.level = "Tiny";
    options.seconds = 3;
    std::ostringstream out;
    const auto run = app::run_level(engine, record, options, out);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.report["result"], "running");
    EXPECT_TRUE(run.report["taps"].empty());
    EXPECT_EQ(run.report["progress"], 0);
    EXPECT_NEAR(run.report["frames"].get<double>(), 180, 3);
    // a line once a second of game time (the clock runs from the end of the preparation), then the summary
    EXPECT_NE(out.str().find("Tiny 0% t=1.0s taps=0 falls=0\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Tiny: running, 0% (best 0%), 0 taps, 0 falls"), std::string::npos) << out.str();
}

}  // namespace
