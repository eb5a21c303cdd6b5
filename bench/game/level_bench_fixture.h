#pragma once
// One level in an engine on the simulated clock, put together the way the level scene does it: a
// content folder of its own with a note track (a note on every tile) and a ground map that runs
// straight with a turn every `turn_every` tiles, a few of the turns checkpoints and the last tile
// the finish; the template tile (visible piece with mesh, kinematic body, box collider and
// state_ground); the checkpoint marker template (checkPoint, trigger box, two particle systems);
// the player's object "_user" (dynamic body, box, mesh); a camera looking down with its sky; effect
// templates that burst and remove themselves; a progress text; and one core_level with a generated
// song on the engine's (null) audio device.
//
// The bench drives it as a player would: `start()` waits for the ready state and gives the starting
// tap; before each frame `tap_if_due()` taps when the object is at the centre of the next turn
// tile, so the object stays on the path; `restart()` replays the level from tile 0.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
#include "platform/prefs/preference_store.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/skybox.h"
#include "platform/ui/text.h"

namespace level_bench {

struct map_shape {
    int tiles = 100;
    int turn_every = 8;   // tiles from one turn to the next (the shipped maps turn every 8 or so)
    int checkpoints = 4;  // turns that are checkpoints, spread evenly (the shipped maps have 4 to 8)
};

// "!......!......C..." ending in "E": tile 0 is a turn (the starting tap does not turn, so the path
// begins along +x), every `turn_every`-th tile turns, `checkpoints` of those are checkpoint tiles.
inline std::string make_map(const map_shape& s) {
    std::string map(static_cast<std::size_t>(s.tiles), '.');
    const int turns = (s.tiles - 2) / s.turn_every;
    for (int k = 0; k < s.tiles - 1; k += s.turn_every) map[static_cast<std::size_t>(k)] = '!';
    for (int i = 1; i <= s.checkpoints && turns > 0; ++i) {
        const int turn = std::max(1, i * turns / (s.checkpoints + 1));
        map[static_cast<std::size_t>(turn * s.turn_every)] = 'C';
    }
    map.back() = 'E';
    return map;
}

// 96 ticks per quarter note, `bpm`, a note on each of the first `notes` sixteenth notes.
inline std::string note_track_text(int notes, int bpm) {
    std::string out = "96 0 " + std::to_string(bpm) + " 4\n";
    for (int i = 0; i < notes; ++i) {
        out += std::to_string(i * 24) + " On ch=1 n=60 v=90\n";
        out += std::to_string(i * 24 + 12) + " Off ch=1 n=60 v=0\n";
    }
    return out;
}

class Level {
public:
    static constexpr const char* adress = "BenchLevel";
    static constexpr int bpm = 120;
    static constexpr int sample_rate = 8000;

    explicit Level(const map_shape& shape)
        : shape_(shape),
          map_(make_map(shape)),
          engine_(std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(1.0 / 60.0))) {
        static int counter = 0;
        platform::Log::instance().set_echo_to_stderr(false);
        content_ = std::filesystem::temp_directory_path() /
                   ("mr-level-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(content_);
        std::filesystem::create_directories(content_ / "midi");
        std::filesystem::create_directories(content_ / "maps");
        std::ofstream(content_ / "midi" / (std::string(adress) + ".txt"), std::ios::binary)
            << note_track_text(shape.tiles, bpm);
        std::ofstream(content_ / "maps" / ("state_ground" + std::string(adress) + ".txt"), std::ios::binary)
            << map_;
        platform::settings::set("prefs_file", (content_ / "prefs.sqlite3").string());
        engine().resources().add_folder(content_);
        // A level won before: the measured frames never write a new best. Each new best is one
        // durable store commit, a one-off per percent rather than a per-frame cost.
        engine().prefs().set_int(best_key, 100);
        core_panel::_setLevel = true;  // taps are accepted
        core_panel::_setVibrate = false;
        build_scene();
    }
    ~Level() {
        engine_.reset();
        core_panel::_setLevel = false;
        core_panel::_iRun = false;
        platform::settings::unset("prefs_file");
        std::error_code ec;
        std::filesystem::remove_all(content_, ec);
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    platform::Engine& engine() { return *engine_; }
    core_level& level() { return *level_; }
    const std::string& map() const { return map_; }
    int tiles() const { return shape_.tiles; }

    // Activates the controller (its start runs the preparation), waits for the ready state and for
    // the spawn effect to finish, then gives the starting tap. False if the level never got ready.
    bool start() {
        level_object_->set_active(true);
        return ready_and_tap();
    }
    // Plays the level again from tile 0, as the panel's replay does.
    bool restart() {
        level_->_stateCP._isGoToCheckPoint = false;
        level_->level_start();
        return ready_and_tap();
    }

    // Taps when the object is within half a frame of travel of the next turn tile's centre (or has
    // passed it: a late tap rather than none). Returns whether it tapped.
    bool tap_if_due() {
        if (next_turn_ >= shape_.tiles) return false;
        const auto p = user_->transform().local_position();
        if (p.x + p.z < static_cast<float>(next_turn_) - half_frame_) return false;
        level_->_click();
        advance_turn();
        return true;
    }

    // The level is running: started, not paused, not fallen, not won.
    bool running() const { return level_->_inGame && !level_->_FirstClick && !level_->_pause; }
    // Highest tile entered in this run.
    int tile() const { return level_->_lostPoint; }

private:
    static constexpr const char* best_key = "best_bench";

    bool ready_and_tap() {
        auto& e = engine();
        if (!e.run_until([&] { return level_->_inGame && level_->_isDoneCreateMap; }, 600)) return false;
        // The spawn effect shows 0.16 s after the preparation and removes itself when done.
        if (!e.run_until([&] { return !user_->children().empty(); }, 60)) return false;
        if (!e.run_until([&] { return user_->children().empty(); }, 600)) return false;
        next_turn_ = 0;
        advance_turn();
        level_->_click();  // the starting tap, on tile 0
        return running();
    }
    void advance_turn() {
        next_turn_ += shape_.turn_every;
        if (next_turn_ >= shape_.tiles - 1) next_turn_ = shape_.tiles;  // no turn on the finish tile
    }

    // A one-shot burst that removes its object when done, like the scene's spawn and win effects.
    static void burst(platform::GameObject& o, int count) {
        auto& ps = o.add_component<platform::ParticleSystem>();
        ps.main.duration = 0.5f;
        ps.main.looping = false;
        ps.main.start_lifetime = platform::MinMax(0.4f, 0.8f);
        ps.main.start_speed = platform::MinMax(2, 4);
        ps.main.start_size = platform::MinMax(0.1f, 0.25f);
        ps.main.stop_action = platform::StopAction::destroy;
        ps.emission.rate_over_time = 0;
        ps.emission.bursts = {platform::ParticleSystem::Burst{0, count, 1, 0.01f}};
    }

    void build_scene() {
        using namespace platform;
        auto& e = engine();
        Engine::AwakeBatch batch(e);

        auto& level_object = e.create_object("Bench");
        auto& templates = e.create_object("templates", &level_object);
        templates.set_active(false);  // templates are never seen or hit; their copies come alive

        // The template tile: a box 1 high at y = -2, one step before tile 0.
        auto& plane = e.create_object("plane", &templates);
        plane.transform().set_local_position(Vec3(0, -2, -1));
        auto& piece = e.create_object("piece", &plane);
        piece.transform().set_local_euler_angles(Vec3(-90, 0, 0));
        auto& body = piece.add_component<Rigidbody>();
        body.set_kinematic(true);
        body.set_use_gravity(false);
        piece.add_component<BoxCollider>();
        piece.add_component<state_ground>();
        auto& look = piece.add_component<MeshRenderer>();
        look.set_mesh(Mesh::cube());
        look.set_shared_material(Material::make("tile", ShaderKind::lit, Color{0.9f, 0.6f, 0.7f, 1}));

        // The checkpoint marker: a tall trigger over the tile with two particle systems.
        auto& marker = e.create_object("checkPoint", &templates);
        marker.add_component<checkPoint>()._color = Color{1, 0.95f, 0.4f, 1};
        auto& trigger = marker.add_component<BoxCollider>();
        trigger.set_size(Vec3(0.6f, 4, 0.6f));
        trigger.set_trigger(true);
        for (const char* part : {"glow", "sparks"}) {
            auto& ps = e.create_object(part, &marker).add_component<ParticleSystem>();
            ps.main.start_lifetime = MinMax(0.5f, 1);
            ps.main.start_speed = MinMax(0.5f, 1.5f);
            ps.main.start_size = MinMax(0.1f, 0.3f);
            ps.emission.rate_over_time = 8;
        }

        auto& spawn = e.create_object("spawnEffect", &templates);
        burst(spawn, 24);
        auto& win = e.create_object("winEffect", &templates);
        burst(win, 80);

        auto& tiles = e.create_object("tiles", &level_object);

        auto& camera = e.create_object("Camera");
        camera.transform().set_local_position(Vec3(0, 14, 0));
        camera.transform().set_local_euler_angles(Vec3(90, 45, 0));  // straight down
        camera.add_component<Camera>();
        auto& sky = camera.add_component<Skybox>();
        sky.set_material(Material::make("menu sky", ShaderKind::sky, Color{0.3f, 0.5f, 0.8f, 1}));

        user_ = &e.create_object("_user");
        user_->transform().set_local_position(Vec3(0, -1, 0));
        user_->add_component<Rigidbody>();  // dynamic, with gravity: it rests on the tiles
        user_->add_component<BoxCollider>();
        auto& user_look = user_->add_component<MeshRenderer>();
        user_look.set_mesh(Mesh::sphere());
        user_look.set_shared_material(Material::make("_user", ShaderKind::lit, Color{1, 1, 1, 1}));

        auto& display = e.create_object("progress");
        auto& progress = e.create_object("text", &display).add_component<Text>();
        display.set_active(false);

        // The song: a quiet tone as long as the path plus a second.
        const double seconds = shape_.tiles * (60.0 / bpm / 4) + 1;
        std::vector<float> samples(static_cast<std::size_t>(seconds * sample_rate));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.1f * std::sin(2 * 3.14159265f * 440.0f * static_cast<float>(i) / sample_rate);
        auto clip = AudioClip::from_samples("bench song", 1, sample_rate, std::move(samples)).clip;

        level_object.set_active(false);  // activated by start()
        level_object_ = &level_object;
        level_ = &level_object.add_component<core_level>();
        level_->_clipLevel = clip;
        level_->_cam = &camera;
        level_->_clonePlane = &plane;
        level_->spawnEffect = &spawn;
        level_->winEffect = &win;
        level_->_parentClones = &tiles;
        level_->_user = user_;
        level_->checkPoint = &marker;
        level_->_adressParse = adress;
        level_->_textProgress = &progress;
        level_->_skyBox_level = Material::make("bench sky", ShaderKind::sky);
        level_->_skyBox_main = &sky;
        level_->_key_bestString = best_key;

        // One frame's travel is frame_time / (2 × time step) tiles.
        half_frame_ = static_cast<float>((1.0 / 60.0) / (2 * 60.0 / bpm * 0.125)) / 2;
    }

    map_shape shape_;
    std::string map_;
    std::filesystem::path content_;
    std::unique_ptr<platform::Engine> engine_;
    platform::GameObject* level_object_ = nullptr;
    platform::GameObject* user_ = nullptr;
    core_level* level_ = nullptr;
    int next_turn_ = 0;
    float half_frame_ = 0;
};

}  // namespace level_bench
