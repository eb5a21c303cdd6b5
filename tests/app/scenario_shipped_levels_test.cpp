// Every shipped level, chosen on the carousel and played by the autoplay bot through the tap area
// on 60 frames a second, is won: no fall, the full song, a best of 100. One test per level, so
// they run side by side.
#include <algorithm>

#include "app/menu_scene.h"
#include "menu_fixture.h"

namespace {

using json = nlohmann::ordered_json;

class ShippedLevel : public app_testing::MenuTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedLevel, IsWonByThePerfectPlayer) {
    const std::string name = GetParam();
    const auto run = this->run(name);
    const json& r = run.report;
    ASSERT_EQ(r["result"], "won") << app::summary_line(r);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(r["falls"], 0);
    EXPECT_EQ(r["extra_life_used"], false);
    EXPECT_EQ(r["progress"], 100);
    EXPECT_EQ(r["best"], 100);
    EXPECT_EQ(engine.prefs().get_int(app::best_key(name), -1), 100);
    EXPECT_EQ(r["bot"]["missed"], 0);
    const auto events = r["events"].get<std::vector<std::string>>();
    EXPECT_EQ(std::count(events.begin(), events.end(), "LogCompleteLevel_" + name), 1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const std::string& e) { return e.rfind("LogDeadOnLevel", 0) == 0; }),
              0);
    // the whole path was travelled: the run stopped where the finish came into view, four tiles
    // before it, one sixteenth note per tile from the starting tap (and the panel 0.1 s later),
    // give or take a tile
    const auto codes = r["tile_types"].get<std::vector<int>>();
    const auto finish = std::find(codes.begin(), codes.end(), 9);
    ASSERT_NE(finish, codes.end());
    const double tiles = static_cast<double>(finish - codes.begin()) - 4.5;
    const double played = r["game_time"].get<double>() - r["taps"][0]["time"].get<double>();
    const double sixteenth = 2 * r["time_step"].get<double>();
    EXPECT_NEAR(played, tiles * sixteenth + 0.1, sixteenth + 1 / 60.0);
}

INSTANTIATE_TEST_SUITE_P(Content, ShippedLevel, ::testing::ValuesIn(app::level_names),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
