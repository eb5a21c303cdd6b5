/*
 * Checks how a laid-out map becomes tile objects, both by calling build_track directly and by
 * starting the generate_clone routine on a host component. The direct tests compute a layout and
 * compare the built tiles with it. The tests of a successful routine write a map file first, start
 * the routine, then read the status and result it fills in. Generators have fixed seeds, so the
 * random turns repeat. The failure tests check that a refused build adds no children to the parent
 * and logs one error.
 */
#include "game/track_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "track_fixture.h"

namespace {

using game_testing::marker_probe;
using game_testing::TrackTest;
using platform::GameObject;
using platform::Vec3;

// Owns the build routine, as the level controller does.
struct routine_host : platform::ComponentOf<routine_host> {};

// The pointers refer into `history`, so the caller must keep that vector alive while it reads the
// records. With a temporary, only the count is usable.
std::vector<const platform::LogRecord*> errors(const std::vector<platform::LogRecord>& history) {
    std::vector<const platform::LogRecord*> out;
    for (const auto& r : history)
        if (r.level == platform::LogLevel::error) out.push_back(&r);
    return out;
}

// ASSERT_NE may stand in the lambda because it returns void; a failure leaves only the lambda, not
// the build that called it.
marker_setup probe_setup() {
    return [](GameObject& marker, bool side) {
        auto* probe = marker.get_component<marker_probe>();
        ASSERT_NE(probe, nullptr);
        EXPECT_TRUE(probe->awoke);  // the marker is live before it is given its fields
        probe->_side = side;
        probe->given = true;
    };
}

bool near(const Vec3& a, const Vec3& b) { return glm::all(glm::lessThan(glm::abs(a - b), Vec3(1e-4f))); }

TEST_F(TrackTest, BuildsEveryTileKindUnderTheParent) {
    const std::string map = "!.MJSC..E?";
    const auto layout =
        layout_track(map, plane.transform().local_position(), 96, std::vector<std::int32_t>{0, 48});
    std::mt19937 rng(7);
    const track_build b = build_track(scene, layout, rng, probe_setup());

    // The unknown character '?' is coded 0 like '.', and the checkpoint 'C' is coded 1 like the
    // turn '!'.
    ASSERT_EQ(b._stateEffects, (std::vector<std::int32_t>{1, 0, 3, 4, 5, 1, 0, 0, 9, 0}));
    ASSERT_EQ(b._groundEffects.size(), map.size());
    // tiles in map order, the marker right after its checkpoint tile
    ASSERT_EQ(parent.children().size(), map.size() + 1);
    const GameObject* marker = parent.children()[6].get();
    // The marker sits among the tiles, so the two indices part there: tile 5 is child 5, the
    // marker is child 6 and tile 6 is child 7.
    for (std::size_t k = 0, child = 0; k < map.size(); ++k, ++child) {
        if (child == 6) ++child;
        GameObject* tile = b._groundEffects[k].get();
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile, parent.children()[child].get()) << k;
        EXPECT_EQ(tile->name(), "plane(Clone)");
        EXPECT_EQ(tile->transform().local_scale(), Vec3(1.8f, 1, 1.8f)) << k;
        EXPECT_EQ(tile->transform().local_position(), layout.tiles[k].position) << k;
        ASSERT_EQ(tile->transform().child_count(), 1);
        const auto* ground = tile->transform().child(0).game_object().get_component<state_ground>();
        ASSERT_NE(ground, nullptr);
        // The fixture gives the template's piece (9, 9, 9), so a tile without a target of its own
        // must still show that value. This tells a field left alone from one overwritten with
        // zero.
        EXPECT_EQ(ground->_posTo, layout.tiles[k].sets_pos_to ? layout.tiles[k].pos_to : Vec3(9, 9, 9)) << k;
    }
    // the stray tile stays at the template tile's local position
    EXPECT_EQ(b._groundEffects[9]->transform().local_position(), Vec3(0, 5, -40));
    // the second tile after the slide tile is displaced, even with a checkpoint between them
    EXPECT_EQ(b._groundEffects[6]->transform().local_position(), Vec3(6, -2, 2));
    // Both points are reckoned from the slide tile at (4, -2, 0), not from the checkpoint at (5,
    // -2, 0): two steps along +z give the target (4, -2, 2), and the start lies 2 further along x.
    EXPECT_EQ(b._groundEffects[6]->transform().child(0).game_object().get_component<state_ground>()->_posTo,
              Vec3(4, -2, 2));

    // checkpoint marker: active, scale 1, above its tile, given the side after the turn
    ASSERT_EQ(marker->name(), "checkPoint(Clone)");
    EXPECT_TRUE(marker->active_self());
    EXPECT_FALSE(marker_template.active_self());
    EXPECT_EQ(marker->transform().local_scale(), Vec3(1));
    EXPECT_EQ(marker->transform().local_position(), Vec3(5, 0, 0));
    const auto* probe = marker->get_component<marker_probe>();
    EXPECT_TRUE(probe->given);
    // The probe's _side starts out true, so false can only have come from the setup callback.
    EXPECT_FALSE(probe->_side);

    // note tiles: ticks 0 and 48 with a grid step of 24
    ASSERT_EQ(b._planemas.size(), 2u);
    EXPECT_EQ(b._planemas[0].get(), b._groundEffects[0].get());
    EXPECT_EQ(b._planemas[1].get(), b._groundEffects[2].get());
}

TEST_F(TrackTest, AnAssemblingTileGetsARandomTurnOfItsPiece) {
    const auto layout = layout_track("!M.M", Vec3(0), 96, std::vector<std::int32_t>{0});
    // `same` replays the builder's draws: three angles for each assembling tile, in map order, as
    // x, y, z. Another tile that drew a number would put the angles expected for tile 3 out of
    // step.
    std::mt19937 rng(11), same(11);
    const track_build b = build_track(scene, layout, rng);

    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    for (std::size_t k : {1u, 3u}) {
        const float x = angle(same), y = angle(same), z = angle(same);
        const auto& piece = b._groundEffects[k]->transform().child(0);
        // the same rotation (a quaternion and its negation are one turn)
        EXPECT_GT(glm::abs(glm::dot(piece.local_rotation(), platform::quat_from_euler(Vec3(x, y, z)))),
                  0.9999f)
            << k;
        // Angles near zero would let an unturned piece pass the check above.
        EXPECT_FALSE(near(Vec3(x, y, z), Vec3(0))) << k;
        EXPECT_EQ(piece.game_object().get_component<state_ground>()->_posTo, layout.tiles[k].position);
    }
    // other pieces keep the template's rotation
    EXPECT_EQ(b._groundEffects[2]->transform().child(0).local_rotation(), platform::quat_identity());
}

TEST_F(TrackTest, APieceRecordsItsTileWhenItStarts) {
    // Set on the template before the build, so the false expected after the step cannot simply be
    // the template's own value.
    plane.transform().child(0).game_object().get_component<state_ground>()->_isDoneMove = true;
    std::mt19937 rng(1);
    const track_build b =
        build_track(scene, layout_track("!.S..", Vec3(0), 96, std::vector<std::int32_t>{0}), rng);
    engine.step();
    const auto* ground =
        b._groundEffects[3]->transform().child(0).game_object().get_component<state_ground>();
    // The slide tile is at (2, -2, 0), so tile 3 starts displaced by -2 on z. The piece records
    // that displaced place, not its target (3, -2, 0).
    EXPECT_EQ(ground->_posPlatform, Vec3(3, -2, -2));
    EXPECT_FALSE(ground->_isDoneMove);
    EXPECT_EQ(ground->_posTo, Vec3(3, -2, 0));
}

TEST_F(TrackTest, TheRoutineBuildsAtOnceThenWaitsOneFrame) {
    write_map("Spring", "!..C.!.\n");
    auto& host = engine.create_object("level").add_component<routine_host>();
    track_request request{"level", "Spring", 96, {0, 24}, scene, probe_setup()};
    track_build out;
    auto status = track_status::building;
    std::mt19937 rng(3);
    // The routine runs up to its first wait inside start_routine, so the status and the tiles can
    // be read before any engine step.
    auto handle = host.start_routine(generate_clone(request, out, status, rng));

    EXPECT_EQ(status, track_status::built);
    // The line feed counts as a stray plain tile, which makes eight codes for seven visible
    // characters; with one marker the parent has nine children.
    EXPECT_EQ(out._stateEffects, (std::vector<std::int32_t>{1, 0, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(parent.children().size(), 9u);
    EXPECT_EQ(out._planemas.size(), 2u);
    EXPECT_TRUE(handle.running());
    engine.step();
    EXPECT_FALSE(handle.running());
}

TEST_F(TrackTest, ARebuildReplacesThePreviousTiles) {
    write_map("Spring", "!.C.");
    auto& host = engine.create_object("level").add_component<routine_host>();
    track_request request{"level", "Spring", 96, {0}, scene, probe_setup()};
    track_build out;
    auto status = track_status::building;
    std::mt19937 rng(3);
    host.start_routine(generate_clone(request, out, status, rng));
    engine.step();
    // The second build writes into `out` again, so the old handles are copied here to be checked
    // after the tiles are gone.
    const track_build first = out;
    ASSERT_EQ(parent.children().size(), 5u);

    // The file name stays the same, so the new codes show that the second build reads the map
    // again.
    write_map("Spring", "!.J");
    destroy_track(parent);
    host.start_routine(generate_clone(request, out, status, rng));
    EXPECT_EQ(out._stateEffects, (std::vector<std::int32_t>{1, 0, 4}));
    engine.step();  // the old tiles go at the end of the frame

    EXPECT_EQ(parent.children().size(), 3u);
    for (const auto& tile : first._groundEffects) EXPECT_EQ(tile.get(), nullptr);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(out._groundEffects[k].get(), parent.children()[k].get());
    // the templates are untouched
    EXPECT_EQ(plane.transform().local_position(), Vec3(0, 5, -40));
    EXPECT_FALSE(marker_template.destroy_pending());
}

// `write` says whether the map file exists, and each string in `in_message` must occur in the
// single logged error.
struct FailureCase {
    const char* name;
    bool write;
    std::vector<std::int32_t> notes;
    track_status status;
    std::vector<std::string> in_message;
};

class TrackFailure : public TrackTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TrackFailure, BuildsNothingAndLogsOneError) {
    const auto& c = GetParam();
    if (c.write) write_map("FixtureJapan", "!..");
    auto& host = engine.create_object("level").add_component<routine_host>();
    track_request request{"level_japan", "FixtureJapan", 96, c.notes, scene, {}};
    track_build out;
    // A marker value: a refused build must leave the caller's earlier result as it was.
    out._stateEffects = {7};
    auto status = track_status::building;
    std::mt19937 rng(3);
    platform::Log::instance().clear_history();
    auto handle = host.start_routine(generate_clone(request, out, status, rng));
    const auto history = platform::Log::instance().history();

    EXPECT_EQ(status, c.status);
    // A refused build ends at once, whereas a successful one stays running for one more frame.
    EXPECT_FALSE(handle.running());
    EXPECT_TRUE(parent.children().empty());
    EXPECT_EQ(out._stateEffects, std::vector<std::int32_t>{7});
    const auto errs = errors(history);
    ASSERT_EQ(errs.size(), 1u);
    for (const auto& part : c.in_message) EXPECT_NE(errs[0]->message.find(part), std::string::npos) << part;
}

// Each case breaks one thing only: the first has a note but no map, the second a map but no notes.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackFailure,
    ::testing::Values(FailureCase{"missing_map",
                                  false,
                                  {0},
                                  track_status::missing_map,
                                  {"level_japan", "maps/state_groundFixtureJapan.txt", "not found"}},
                      FailureCase{"no_notes",
                                  true,
                                  {},
                                  track_status::no_notes,
                                  {"level_japan", "maps/state_groundFixtureJapan.txt", "no notes"}}),
    [](const auto& info) { return std::string(info.param.name); });

// No map is written here either, so the missing_scene status also shows that the scene is checked
// before the map is looked for.
TEST_F(TrackTest, WithoutATemplateTileNothingIsBuilt) {
    auto& host = engine.create_object("level").add_component<routine_host>();
    track_request request{"level", "Spring", 96, {0}, {nullptr, &parent, nullptr}, {}};
    track_build out;
    auto status = track_status::building;
    std::mt19937 rng(3);
    platform::Log::instance().clear_history();
    host.start_routine(generate_clone(request, out, status, rng));
    EXPECT_EQ(status, track_status::missing_scene);
    EXPECT_EQ(errors(platform::Log::instance().history()).size(), 1u);
    EXPECT_TRUE(parent.children().empty());
}

}  // namespace
