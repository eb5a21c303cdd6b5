// Precise taps: the same tap list played at 30, 60, 144 and 240 frames a second takes the same
// tiles and leaves the object at the same places; with frame taps each rate puts the taps on its
// own frames, and the places differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "app/level_runner.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "menu_fixture.h"

namespace {

using json = nlohmann::ordered_json;

// Turns, a checkpoint, a slide and a jump, and the finish, at 120 quarter notes a minute.
constexpr const char* path = "!...!..!...C...!..S......!...J...!....!...!..!......E";
constexpr double tile_seconds = 0.125;
constexpr double start_at = 4.0;  // the starting tap; every rate has the level ready by then

// The tap list: the start, then every tap tile's centre, each a few milliseconds early or late
// (at most a twentieth of a tile's travel, so the sideways errors of the turns stay small).
std::vector<double> scripted_taps() {
    std::vector<double> taps{start_at};
    const std::string map = path;
    const double wobble[] = {0.0041, -0.0023, 0.0017, -0.0038, 0.0029, -0.0012, 0.0033, -0.0046};
    int n = 0;
    for (std::size_t k = 1; k < map.size(); ++k)
        if (std::string_view("!CJS").find(map[k]) != std::string_view::npos)
            taps.push_back(start_at + static_cast<double>(k) * tile_seconds + wobble[n++ % 8]);
    return taps;
}

// The object's local position every sixth of a second of game clock, a moment that is a frame of
// every rate tried here.
struct position_samples : platform::ComponentOf<position_samples> {
    std::map<long, platform::Vec3> at;
    void late_update() override {
        auto* panel = core_panel::Instance.get();
        core_level* level = panel ? panel->_currentLvl.get() : nullptr;
        if (!level || !level->_userTrans || level->_FirstClick || !level->_inGame) return;
        const double sixths = level->_TimeInGame * 6;
        if (std::fabs(sixths - std::round(sixths)) < 1e-3)
            at[std::lround(sixths)] = level->_userTrans->local_position();
    }
};

// One start of the program, at one frame rate.
class game_at : public app_testing::MenuTest {
public:
    // The program started at `fps` from its first frame, so every rate's frames fall on the
    // sixths of a second.
    explicit game_at(double fps) : MenuTest(false) {
        engine.sim_clock()->set_frame_time(1 / fps);
        start_plugins();
    }
    void TestBody() override {}
    struct outcome {
        json report;
        std::map<long, platform::Vec3> positions;
    };
    outcome play(bool precise) {
        core_level::_preciseTaps = precise;
        write_level("Steps", path, 64, 8);
        auto& sampler = engine.create_object("samples");
        engine.dont_destroy_on_load(sampler);  // the run opens the menu scene
        auto& samples = sampler.add_component<position_samples>();
        app::run_options options;
        options.level = "Steps";
        options.taps = scripted_taps();
        options.progress_lines = false;
        std::ostringstream out;
        outcome o{app::run_level(engine, record, options, out).report, {}};
        o.positions = samples.at;
        return o;
    }
};

game_at::outcome play(double fps, bool precise) { return game_at(fps).play(precise); }

// The largest distance between the places of two runs, at their taps and at their common moments.
double largest_difference(const game_at::outcome& a, const game_at::outcome& b) {
    double most = 0;
    auto note = [&](const platform::Vec3& p, const platform::Vec3& q) {
        most = std::max(
            {most, double{std::fabs(p.x - q.x)}, double{std::fabs(p.y - q.y)}, double{std::fabs(p.z - q.z)}});
    };
    const auto& ta = a.report["taps"];
    const auto& tb = b.report["taps"];
    for (std::size_t i = 0; i < std::min(ta.size(), tb.size()); ++i) {
        const auto& p = ta[i]["position"];
        const auto& q = tb[i]["position"];
        note({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()},
             {q[0].get<float>(), q[1].get<float>(), q[2].get<float>()});
    }
    for (const auto& [moment, p] : a.positions)
        if (auto q = b.positions.find(moment); q != b.positions.end()) note(p, q->second);
    return most;
}

std::vector<int> tiles_of(const json& report) {
    std::vector<int> tiles;
    for (const auto& t : report["taps"]) tiles.push_back(t["tile"]);
    return tiles;
}

TEST(PreciseTaps, TheSameTapsMakeTheSameRunAtEveryFrameRate) {
    const auto taps = scripted_taps();
    const auto base = play(60, true);
    ASSERT_EQ(base.report["result"], "won") << base.report.dump(2);
    EXPECT_EQ(base.report["falls"], 0);
    EXPECT_EQ(base.report["taps"].size(), taps.size());
    EXPECT_EQ(base.report["tap_list"]["waited"], 0);
    // each tap at its own moment: the tile it was meant for, a few milliseconds' travel off its centre
    const std::string map = path;
    for (std::size_t i = 1; i < taps.size(); ++i) {
        const int tile = base.report["taps"][i]["tile"];
        SCOPED_TRACE(base.report["taps"][i].dump());
        EXPECT_NE(std::string_view("!CJS").find(map.at(static_cast<std::size_t>(tile))),
                  std::string_view::npos);
        EXPECT_NEAR(base.report["taps"][i]["time"].get<double>(), taps[i], 1e-5);
    }
    ASSERT_GT(base.positions.size(), 30u);  // a sixth of a second apart, from the start to the win
    for (const double fps : {30.0, 144.0, 240.0}) {
        SCOPED_TRACE(fps);
        const auto other = play(fps, true);
        EXPECT_EQ(other.report["result"], "won");
        EXPECT_EQ(other.report["falls"], 0);
        EXPECT_EQ(tiles_of(other.report), tiles_of(base.report));
        EXPECT_EQ(other.report["progress"], base.report["progress"]);
        EXPECT_EQ(other.positions.size(), base.positions.size());
        EXPECT_LT(largest_difference(base, other), 0.001);
    }
}

TEST(PreciseTaps, FrameTapsGoInOnEachRatesOwnFrames) {
    const auto slow = play(30, false), fast = play(240, false);
    EXPECT_EQ(slow.report["precise_taps"], false);
    ASSERT_EQ(slow.report["taps"].size(), fast.report["taps"].size());
    // a tap waits for the frame nearest to it: up to half a frame of 30 a second (0.13 tiles) away
    EXPECT_GT(largest_difference(slow, fast), 0.01);
}

}  // namespace
