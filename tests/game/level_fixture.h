#pragma once
// One level on the simulated clock, wired the way the level scene wires it, without the panel:
// a content folder of its own with a note track and a ground map, a generated song, the template
// tile (visible piece with a kinematic body, a box collider and state_ground), the checkpoint
// marker template (checkPoint, trigger box, two particle-system children), the player's object
// "_user" (body with gravity, box collider), a camera with its sky, effect templates, a progress
// text under its display object, and one core_level named "Spring" with the best key "best_spring".
// Its note track and ground map go by `adress` ("FixtureSpring"), a name the shipped content does
// not use, so that a test's own files (or their absence) decide.
//
//   class MyTest : public level_testing::LevelTest {};
//   TEST_F(MyTest, Runs) {
//       write_level("!.......E");     // ground map; a note on every tile at 120 bpm
//       ASSERT_TRUE(start_level());   // activates the controller and waits for the ready state
//       tap();                        // the starting tap
//       run_until_tile(5);
//   }
//
// Tiles are 1.8 units wide when scaled by the builder; their colliders are made 0.97 wide so that a
// dropped tile leaves a real gap, and the player's box is 0.6 wide.
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frontend/alert_panel.h"
#include "game/check_point.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "game/state_ground.h"
#include "platform/audio/audio_clip.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/particle_system.h"
#include "platform/render/skybox.h"
#include "platform/ui/text.h"
#include "sdk/analytics/event_manager.h"

namespace level_testing {

// A note track at `bpm` with 96 ticks per quarter note and one note on each of the first `notes`
// sixteenth notes.
inline std::string note_track_text(int notes, int bpm = 120) {
    std::string out = "96 0 " + std::to_string(bpm) + " 4\n";
    for (int i = 0; i < notes; ++i) {
        out += std::to_string(i * 24) + " On ch=1 n=60 v=90\n";
        out += std::to_string(i * 24 + 12) + " Off ch=1 n=60 v=0\n";
    }
    return out;
}

class LevelTest : public ::testing::Test {
protected:
    explicit LevelTest(double frame_time = 1.0 / 60.0)
        : engine_(std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(frame_time))) {
        static std::atomic<int> counter{0};
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        content = std::filesystem::temp_directory_path() / ("mr-level-" + std::to_string(::getpid()) + "-" +
                                                            std::to_string(counter++) + "-" + info->name());
        std::filesystem::remove_all(content);
        std::filesystem::create_directories(content / "midi");
        std::filesystem::create_directories(content / "maps");
        platform::settings::set("prefs_file", (content / "prefs.sqlite3").string());
        engine.resources().add_folder(content);
        Statlane::EventManager::ResetForTests();
        core_panel::Instance.reset();
        AlertPanel::instance.reset();
        core_panel::_setLevel = true;
        core_panel::_setVibrate = false;
        core_panel::_iRun = false;
        build_scene();
    }
    ~LevelTest() override {
        engine_.reset();
        Statlane::EventManager::ResetForTests();
        core_panel::Instance.reset();
        AlertPanel::instance.reset();
        core_panel::_setLevel = false;
        core_panel::_iRun = false;
        platform::settings::unset("prefs_file");
        std::error_code ec;
        std::filesystem::remove_all(content, ec);
    }

    // --- content
    void write_text(const std::filesystem::path& relative, const std::string& text) {
        std::ofstream(content / relative, std::ios::binary) << text;
    }
    void write_track(const std::string& text, const std::string& adress = LevelTest::adress) {
        write_text(std::filesystem::path("midi") / (adress + ".txt"), text);
    }
    void write_map(const std::string& text, const std::string& adress = LevelTest::adress) {
        write_text(std::filesystem::path("maps") / ("state_ground" + adress + ".txt"), text);
    }
    // A ground map with a note on every tile at `bpm`.
    void write_level(const std::string& map, int bpm = 120) {
        write_map(map);
        write_track(note_track_text(static_cast<int>(map.size()), bpm));
    }

    // --- scene
    void build_scene() {
        platform::Engine::AwakeBatch batch(engine);
        using platform::Vec3;

        plane = &engine.create_object("plane");
        plane->transform().set_local_position(Vec3(-50, -50, -50));  // far from the path
        auto& piece = engine.create_object("piece", plane);
        auto& piece_body = piece.add_component<platform::Rigidbody>();
        piece_body.set_kinematic(true);
        piece_body.set_use_gravity(false);
        piece.add_component<platform::BoxCollider>().set_size(Vec3(0.54f, 1, 0.54f));
        piece.add_component<state_ground>();

        marker = &engine.create_object("checkPoint");
        marker->add_component<checkPoint>()._color = platform::Color{0.2f, 0.4f, 0.6f, 1};
        auto& trigger = marker->add_component<platform::BoxCollider>();
        trigger.set_trigger(true);
        trigger.set_size(Vec3(1, 3, 1));
        engine.create_object("glow", marker).add_component<platform::ParticleSystem>();
        engine.create_object("sparks", marker).add_component<platform::ParticleSystem>();
        marker->set_active(false);

        tiles = &engine.create_object("tiles");

        user = &engine.create_object("_user");
        user->transform().set_local_position(Vec3(0, -1, 0));
        user->add_component<platform::Rigidbody>();
        user->add_component<platform::BoxCollider>().set_size(Vec3(0.6f, 1, 0.6f));

        camera = &engine.create_object("Main Camera");
        camera->transform().set_local_position(Vec3(0, 8, -6));
        camera->add_component<platform::Camera>();
        sky_main = &camera->add_component<platform::Skybox>();
        sky_level = platform::Material::make("spring sky", platform::ShaderKind::sky);

        spawn_fx = &engine.create_object("spawnFx");
        spawn_fx->set_active(false);
        win_fx = &engine.create_object("winFx");
        win_fx->set_active(false);

        display = &engine.create_object("progress");
        progress = &engine.create_object("text", display).add_component<platform::Text>();
        display->set_active(false);

        clip = platform::AudioClip::from_samples(
                   "spring", 1, sample_rate,
                   std::vector<float>(static_cast<std::size_t>(sample_rate * song_seconds), 0.1f))
                   .clip;

        level_object = &engine.create_object("Spring");
        level_object->set_active(false);  // the panel activates the chosen level
        level = &level_object->add_component<core_level>();
        level->_clipLevel = clip;
        level->_cam = camera;
        level->_clonePlane = plane;
        level->spawnEffect = spawn_fx;
        level->winEffect = win_fx;
        level->_parentClones = tiles;
        level->_user = user;
        level->checkPoint = marker;
        level->_adressParse = adress;
        level->_textProgress = progress;
        level->_skyBox_level = sky_level;
        level->_skyBox_main = sky_main;
        level->_key_bestString = "best_spring";
    }

    // Activates the controller (its start begins the preparation) and runs until it is ready.
    bool start_level(long max_frames = 120) {
        level_object->set_active(true);
        return engine.run_until([&] { return level->_inGame; }, max_frames);
    }

    // --- driving
    void tap() { level->_click(); }
    platform::Vec3 user_pos() const { return user->transform().local_position(); }
    int tile_index() const {
        const auto p = user_pos();
        return core_level::nearest(p.x) + core_level::nearest(p.z);
    }
    // Runs until the object is within half a frame of travel of tile `k`'s centre (the best
    // moment for a tap on that tile).
    bool run_until_tile_centre(int k, long max_frames = 2000) {
        const float step = tile_per_frame() / 2;
        return engine.run_until(
            [&] {
                const auto p = user_pos();
                return std::fabs(p.x + p.z - static_cast<float>(k)) <= step + 1e-4f;
            },
            max_frames);
    }
    bool run_until_tile(int k, long max_frames = 2000) {
        return engine.run_until([&] { return level->_lostPoint >= k; }, max_frames);
    }
    // Tiles travelled in one frame: one tile per two time steps.
    float tile_per_frame() const {
        return static_cast<float>(engine.sim_clock()->frame_time()) / (2 * level->_timeStep);
    }

    // Analytics events sent so far (no facade loaded: the facade keeps them in order).
    static std::vector<std::string> events() {
        std::vector<std::string> out;
        if (Statlane::EventManager::cachedLogEvents)
            for (const auto& e : *Statlane::EventManager::cachedLogEvents) out.push_back(e.name);
        return out;
    }
    static std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& r : platform::Log::instance().history())
            if (r.level == platform::LogLevel::error) out.push_back(r.message);
        return out;
    }
    std::vector<platform::GameObject*> children_named(platform::GameObject& parent,
                                                      const std::string& name) const {
        std::vector<platform::GameObject*> out;
        for (const auto& c : parent.children())
            if (c->name() == name && !c->destroy_pending()) out.push_back(c.get());
        return out;
    }
    platform::GameObject* tile(int k) const {
        return level->_groundEffects.at(static_cast<std::size_t>(k)).get();
    }
    platform::GameObject* piece_of(int k) const { return tile(k)->children().front().get(); }

    static constexpr const char* adress = "FixtureSpring";  // names the note track and the ground map
    static constexpr int sample_rate = 8000;
    static constexpr double song_seconds = 30;

    std::filesystem::path content;
    std::unique_ptr<platform::Engine> engine_;
    platform::Engine& engine = *engine_;
    platform::GameObject* plane = nullptr;
    platform::GameObject* marker = nullptr;
    platform::GameObject* tiles = nullptr;
    platform::GameObject* user = nullptr;
    platform::GameObject* camera = nullptr;
    platform::Skybox* sky_main = nullptr;
    std::shared_ptr<platform::Material> sky_level;
    platform::GameObject* spawn_fx = nullptr;
    platform::GameObject* win_fx = nullptr;
    platform::GameObject* display = nullptr;
    platform::Text* progress = nullptr;
    std::shared_ptr<const platform::AudioClip> clip;
    platform::GameObject* level_object = nullptr;
    core_level* level = nullptr;
};

}  // namespace level_testing
