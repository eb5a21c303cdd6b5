#pragma once
// An engine on the simulated clock with the scene content a track build needs: a template tile
// (with its visible piece: body, collider, state_ground), an inactive checkpoint marker template
// and the tile parent.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/state_ground.h"
#include "game/track_builder.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace game_testing {

// Stands in for the marker's checkpoint component: records what the builder gave it.
struct marker_probe : platform::ComponentOf<marker_probe> {
    bool _side = true;
    bool given = false;
    bool awoke = false;
    void awake() override { awoke = true; }
};

// Builds a tile tree shaped like the scene's template tile.
inline platform::GameObject& make_template_tile(platform::Engine& engine, const std::string& name) {
    auto& plane = engine.create_object(name);
    auto& piece = engine.create_object("piece", &plane);
    auto& body = piece.add_component<platform::Rigidbody>();
    body.set_kinematic(true);
    body.set_use_gravity(false);
    piece.add_component<platform::BoxCollider>();
    piece.add_component<state_ground>()._posTo = platform::Vec3(9, 9, 9);
    return plane;
}

class TrackTest : public ::testing::Test {
protected:
    TrackTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        plane.transform().set_local_position(platform::Vec3(0, 5, -40));
        marker_template.add_component<marker_probe>();
        marker_template.set_active(false);
        scene = {&plane, &parent, &marker_template};
    }
    ~TrackTest() override {
        std::error_code ec;
        if (!content.empty()) std::filesystem::remove_all(content, ec);
    }

    // Writes a ground map into a content folder of this test's own and adds it to the engine.
    void write_map(const std::string& adress, const std::string& text) {
        if (content.empty()) {
            content = std::filesystem::temp_directory_path() /
                      ("track_test_" + std::to_string(::getpid()) + "_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::create_directories(content / "maps");
            engine.resources().add_folder(content);
        }
        std::ofstream(content / "maps" / ("state_ground" + adress + ".txt"), std::ios::binary) << text;
    }

    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
    platform::GameObject& plane = make_template_tile(engine, "plane");
    platform::GameObject& parent = engine.create_object("tiles");
    platform::GameObject& marker_template = engine.create_object("checkPoint");
    track_scene scene;
    std::filesystem::path content;
};

}  // namespace game_testing
