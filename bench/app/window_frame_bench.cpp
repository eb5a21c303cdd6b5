// The game in its window, as a player's machine runs it: the menu scene in a 540 x 960 window on
// the simulated clock, a level chosen on its card with the mouse and played, frame after frame.
//
// BM_WindowFrame/tiles:100 and /tiles:10000: one frame's work on the CPU while the level is played
// by the autoplay bot (it taps on every turn): SDL's events, the engine's step, the 3D view's draw,
// the widgets and Dear ImGui's end of frame. The swap (with the driver's wait for the picture) and
// the pacing are left out of the timed part: they are the graphics card's time, not the frame's
// submission. A path a hundred times longer leaves the visible part and the per-frame work of the
// level alike, so the 10,000-tile frame should cost at most 1.5 times the 100-tile one. Near the end
// of the path the level is replayed from tile 0 (pause, replay), untimed, so every timed frame is a
// frame of play.
//
// BM_TapToTurn: a click on the tap area pushed through SDL's queue on the frame before the object
// reaches the centre of a turn tile, as the window gets it, and the frames until the level has
// turned in a frame whose picture was drawn after the turn. Only that first frame after the click is
// timed. On the first turns the pictures of the frame before the click and of the frame after it are
// read back: the path must have moved under the ball (the camera follows the ball) along the new
// axis of travel, not the old one.
//
// Counters: `frame_cpu_us` the main thread's CPU time per timed frame (what the CPU column shows);
// `ratio` (on the 10,000-tile run, after a 100-tile run in the same process) its frame_cpu_us over
// that of all 100-tile frames measured; `renderers` and `draw_calls` per frame; `falls` runs that
// ended off the path (expected 0); `missed` turns the bot passed untapped (expected 0); `restarts`
// replays. BM_TapToTurn: `frames_to_shown` (mean and `frames_to_shown_max`, must be 1),
// `turn_frame_cpu_us`, `pictures_checked` and `pictures_showing_turn` (equal when all show it).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/analytics_record.h"
#include "app/autoplay.h"
#include "app/level_runner.h"
#include "app/menu_scene.h"
#include "app/window_game.h"
#include "bench/app/hand_made_start.h"
#include "frontend/carousel/re_center_cards.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "game/press.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/gl/scene_renderer.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/rect_transform.h"
#include "tests/app/program_statics.h"
#include "tests/support/virtual_display.h"

namespace {

using platform::Vec2;
using platform::Vec3;

constexpr int window_w = 540, window_h = 960;
constexpr int card = 1;   // the second card; its note track and ground map come from the bench's folder
constexpr int bpm = 120;  // a tile every 7.5 frames
constexpr int sample_rate = 8000;

// Both paths are played over their first `played_tiles` tiles only, then replayed: the timed frames
// of either show the same stretch of path with the same turns and checkpoints, so what differs is
// the path's length alone.
constexpr int played_tiles = 92;

// "!.......!.......C..." ending in "E": a turn every 8 tiles from tile 0 (the starting tap does not
// turn, so the path begins along +x); checkpoints on the turns at tiles 24, 48 and 72 (in the played
// stretch) and, on a path longer than 200 tiles, on the turns nearest to a quarter, a half and three
// quarters of it, a few in all like the shipped maps.
std::string make_map(int tiles) {
    std::string map(static_cast<std::size_t>(tiles), '.');
    for (int k = 0; k < tiles - 1; k += 8) map[static_cast<std::size_t>(k)] = '!';
    std::vector<int> checkpoints{24, 48, 72};
    if (tiles > 200)
        for (int i = 1; i <= 3; ++i) checkpoints.push_back(tiles * i / 4 / 8 * 8);
    for (const int k : checkpoints)
        if (k < tiles - 1) map[static_cast<std::size_t>(k)] = 'C';
    map.back() = 'E';
    return map;
}

// A note on each of the first `notes` sixteenth notes, at `bpm` (96 ticks to a quarter note).
std::string note_track_text(int notes) {
    std::string out = "96 0 " + std::to_string(bpm) + " 4\n";
    for (int i = 0; i < notes; ++i) {
        out += std::to_string(i * 24) + " On ch=1 n=60 v=90\n";
        out += std::to_string(i * 24 + 12) + " Off ch=1 n=60 v=0\n";
    }
    return out;
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The game in its window with a level of `tiles` tiles on card 1 (turns every 8 tiles, 4 of them
// checkpoints, a note on every tile and a generated song as long as the path), the preferences in
// the bench's own folder.
class Session {
public:
    Session(int tiles, bool autoplay) : tiles_(tiles), autoplay_(autoplay) {
        static int counter = 0;
        platform::Log::instance().set_echo_to_stderr(false);
        app_testing::reset_program_statics();
        folder_ = std::filesystem::temp_directory_path() /
                  ("mr-window-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(folder_);
        for (const char* sub : {"midi", "maps"}) std::filesystem::create_directories(folder_ / sub);
        const std::string name = app::level_names.at(card);
        std::ofstream(folder_ / "midi" / (name + ".txt"), std::ios::binary) << note_track_text(tiles);
        std::ofstream(folder_ / "maps" / ("state_ground" + name + ".txt"), std::ios::binary)
            << make_map(tiles);

        engine_ = std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(1.0 / 60.0));
        engine_->prefs().open(folder_ / "prefs.sqlite3");
        // Won before: the timed frames never store a new best (one durable commit per percent, a
        // one-off rather than a frame's cost).
        engine_->prefs().set_int(app::best_key(name), 100);
        engine_->system<platform::AudioSystem>();  // the null device: no sound card here
        engine_->resources().add_folder(folder_);
        app::record_analytics();
        bench_support::hand_made_start(*engine_);

        test_support::VirtualDisplay::ensure();
        app::window_options options;
        options.window.width = window_w;
        options.window.height = window_h;
        options.window.vsync = false;
        options.autoplay = autoplay;
        options.sound = false;
        options.fps = 0;  // the simulated clock sets the pace
        auto opened = app::window_game::open(*engine_, options);
        if (!opened.game) {
            error_ = "no window: " + opened.error;
            return;
        }
        game_ = std::move(opened.game);
        if (!frames(2)) return;  // the menu laid out

        // The song: a quiet tone as long as the path and a second.
        const double seconds = tiles * (60.0 / bpm / 4) + 1;
        std::vector<float> samples(static_cast<std::size_t>(seconds * sample_rate));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.1f * std::sin(6.2831853f * 440.0f * static_cast<float>(i) / sample_rate);
        panel()._cLevel.at(card)->_clipLevel =
            platform::AudioClip::from_samples("bench song", 1, sample_rate, std::move(samples)).clip;
        if (!choose_card()) return;
    }
    ~Session() {
        game_.reset();  // the window and its GL objects before the engine
        engine_.reset();
        app_testing::reset_program_statics();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool matches(int tiles, bool autoplay) const { return tiles == tiles_ && autoplay == autoplay_; }
    const std::string& error() const { return error_; }
    app::window_game& game() { return *game_; }
    platform::Engine& engine() { return *engine_; }
    core_panel& panel() { return *core_panel::Instance; }
    core_level& level() { return *panel()._currentLvl; }

    // Started, not paused, not fallen, not won.
    bool running() {
        return level()._isDoneCreateMap && level()._inGame && !level()._FirstClick && !level()._pause;
    }
    // Built and waiting for the starting tap, the object standing on its tile.
    bool ready() {
        const core_level& l = level();
        return l._isDoneCreateMap && l._inGame && l._FirstClick && !l._pause && core_panel::_setLevel &&
               l._userTrans && std::fabs(l._userTrans->local_position().y + 1) < 0.02f;
    }

    bool frames(int n) {
        for (int i = 0; i < n; ++i)
            if (!game_->frame()) return fail("the window closed");
        return true;
    }
    bool frames_until(const std::function<bool()>& done, int most, const char* what) {
        for (int i = 0; i < most; ++i) {
            if (done()) return true;
            if (!game_->frame()) return fail("the window closed");
        }
        return done() || fail(what);
    }

    // A click (button down and up) at `screen` (pixels of the 1080 x 1920 screen, y up), pushed into
    // SDL's queue as the window would get it; the next frame reads it.
    void push_click(Vec2 screen) {
        const int x = static_cast<int>(std::lround(screen.x * window_w / 1080.0f));
        const int y = static_cast<int>(std::lround((1920.0f - screen.y) * window_h / 1920.0f));
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = game_->window().id();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
        }
    }
    static Vec2 centre_of(platform::GameObject& o) {
        const auto c = platform::rect_transform_of(o).world_corners();
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    void push_tap() { push_click(centre_of(panel()._press->game_object())); }

    // The starting tap: the bot's, or a click of ours once the level is ready.
    bool start_run() {
        if (!frames_until([&] { return ready() || running(); }, 3600, "the level did not get ready"))
            return false;
        if (!autoplay_ && !running()) {
            push_tap();
            if (!frames(1)) return false;
        }
        return frames_until([&] { return running(); }, 60, "the level did not start");
    }
    // Played again from tile 0, as from the pause panel: pause, replay.
    bool replay() {
        panel().setPause(true);
        if (!frames(1)) return false;
        panel().replayGame();
        return start_run();
    }

private:
    bool fail(const std::string& why) {
        if (error_.empty()) error_ = why;
        return false;
    }
    // As a player chooses it: the carousel moved to the card, then the play button clicked.
    bool choose_card() {
        bool running = true;
        if (!app::move_carousel_to(*engine_, card, [&] { running = running && frames(1); }))
            return fail("no carousel");
        if (!running) return false;
        if (!frames_until([&] { return reCenter_cards::_currentScene == card; }, 120,
                          "the card was not chosen"))
            return false;
        if (!frames(30)) return false;  // the carousel settles
        auto* play = engine_->find("playBtn");
        if (!play) return fail("no play button");
        push_click(centre_of(*play));
        if (!frames(1)) return false;
        if (panel()._currentLvl.get() != panel()._cLevel.at(card).get())
            return fail("the card's level did not open");
        return start_run();
    }

    int tiles_;
    bool autoplay_;
    std::filesystem::path folder_;
    std::unique_ptr<platform::Engine> engine_;
    std::unique_ptr<app::window_game> game_;
    std::string error_;
};

// One game at a time, kept across a benchmark's runs (a 10,000-tile level is prepared once), and
// closed by main() while the program's statics are still there.
std::unique_ptr<Session> g_session;

Session& session(int tiles, bool autoplay) {
    if (!g_session || !g_session->matches(tiles, autoplay)) {
        g_session.reset();
        g_session = std::make_unique<Session>(tiles, autoplay);
    }
    return *g_session;
}

// Frames of the 100-tile runs, pooled over its runs, for the ratio.
double g_cpu_100 = 0;
std::int64_t g_frames_100 = 0;

void BM_WindowFrame(benchmark::State& state) {
    const int tiles = static_cast<int>(state.range(0));
    Session& s = session(tiles, true);
    if (!s.error().empty()) {
        state.SkipWithError(s.error().c_str());
        return;
    }
    const int missed_before = s.game().bot()->missed;
    double cpu = 0, renderers = 0, draw_calls = 0;
    std::int64_t restarts = 0, falls = 0;
    for (auto _ : state) {
        // replayed at the end of the played stretch (before the lookahead, four tiles ahead, can
        // reach the finish of the short path), or after a fall
        if (s.level()._lostPoint >= played_tiles || !s.running()) {
            state.PauseTiming();
            falls += !s.running();
            ++restarts;
            const bool again = s.replay();
            state.ResumeTiming();
            if (!again) {
                state.SkipWithError(s.error().c_str());
                break;
            }
        }
        const double c0 = thread_cpu_seconds();
        const bool submitted = s.game().submit_frame();
        cpu += thread_cpu_seconds() - c0;
        state.PauseTiming();
        const bool shown = submitted && s.game().present_frame();
        renderers += s.game().renderer().stats().renderers;
        draw_calls += s.game().renderer().stats().draw_calls;
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("the window closed");
            break;
        }
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    if (tiles == 100) {
        g_cpu_100 += cpu;
        g_frames_100 += state.iterations();
    } else if (g_frames_100 > 0) {
        state.counters["ratio"] = (cpu / n) / (g_cpu_100 / static_cast<double>(g_frames_100));
    }
    state.counters["frame_cpu_us"] = 1e6 * cpu / n;
    state.counters["renderers"] = renderers / n;
    state.counters["draw_calls"] = draw_calls / n;
    state.counters["falls"] = static_cast<double>(falls);
    state.counters["missed"] = s.game().bot()->missed - missed_before;
    state.counters["restarts"] = static_cast<double>(restarts);
}
// 100 first: the 10,000-tile run compares itself with it.
BENCHMARK(BM_WindowFrame)->ArgName("tiles")->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// --- the tap to turn

struct Shot {
    platform::Texture picture;
    Vec2 reference;  // where the reference point of the ground was drawn, picture pixels (rows from the top)
};

// The ground's shift from picture `a` to picture `b`, in whole pixels: the offset that makes the
// two alike in a box around `at`, leaving out a disc of `ball_radius` around `ball` (the ball stays
// where the camera holds it).
Vec2 measured_shift(const platform::Texture& a, const platform::Texture& b, Vec2 at, Vec2 ball,
                    float ball_radius) {
    constexpr int half = 110, reach = 8;
    long best = std::numeric_limits<long>::max();
    Vec2 shift{0, 0};
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            long sum = 0;
            for (int y = static_cast<int>(at.y) - half; y <= static_cast<int>(at.y) + half; y += 2)
                for (int x = static_cast<int>(at.x) - half; x <= static_cast<int>(at.x) + half; x += 2) {
                    const int ax = x - dx, ay = y - dy;
                    if (x < 0 || y < 0 || x >= b.width || y >= b.height || ax < 0 || ay < 0 ||
                        ax >= a.width || ay >= a.height)
                        continue;
                    if (std::hypot(static_cast<float>(x) - ball.x, static_cast<float>(y) - ball.y) <
                        ball_radius)
                        continue;
                    const auto* pb = b.pixels.data() + (static_cast<std::size_t>(y) * b.width + x) * 4;
                    const auto* pa = a.pixels.data() + (static_cast<std::size_t>(ay) * a.width + ax) * 4;
                    for (int c = 0; c < 3; ++c) sum += std::abs(pb[c] - pa[c]);
                }
            if (sum < best) {
                best = sum;
                shift = {static_cast<float>(dx), static_cast<float>(dy)};
            }
        }
    return shift;
}

void BM_TapToTurn(benchmark::State& state) {
    Session& s = session(100, false);
    if (!s.error().empty()) {
        state.SkipWithError(s.error().c_str());
        return;
    }
    constexpr int checks_wanted = 3;
    const float step = static_cast<float>(1.0 / 60.0) / (2 * s.level()._timeStep);  // tiles a frame
    auto* camera = platform::Camera::main(s.engine());
    const auto on_picture = [&](const Vec3& world) {
        const Vec3 v = camera->world_to_viewport_point(world);
        return Vec2{v.x * window_w, (1 - v.y) * window_h};
    };
    double cpu = 0, frames_total = 0, frames_max = 0;
    std::int64_t restarts = 0, falls = 0, checked = 0, showing = 0;
    std::string failure, picture_note;
    for (auto _ : state) {
        state.PauseTiming();
        // the next turn tile ahead, after a replay when none is left on this run
        core_level* level = &s.level();
        int target = -1;
        for (int attempt = 0; attempt < 2 && target < 0; ++attempt) {
            if (s.running()) {
                const Vec3 p = level->_userTrans->local_position();
                for (const int k : app::autoplay::tap_tiles(level->_stateEffects))
                    if (static_cast<float>(k) > p.x + p.z + 0.5f && k < played_tiles) {
                        target = k;
                        break;
                    }
            }
            if (target < 0) {
                falls += !s.running();
                ++restarts;
                if (!s.replay()) break;
                level = &s.level();
            }
        }
        if (target < 0) {
            failure = s.error().empty() ? "no turn ahead" : s.error();
            state.ResumeTiming();
            break;
        }
        const auto centre = [&] {
            const Vec3 c =
                level->_groundEffects.at(static_cast<std::size_t>(target))->transform().local_position();
            return level->_side ? c.x : c.z;
        };
        const auto along = [&] {
            const Vec3 p = level->_userTrans->local_position();
            return level->_side ? p.x : p.z;
        };
        // To the frame before the tap's: the object nearest to the tile's centre now. On checked
        // turns every frame's picture is kept, with where the turn tile's top was drawn.
        // (not once a checkpoint's burst has begun: its sparks cover the view for the rest of the
        // run; the marker's trigger is entered before the tap on its tile)
        const bool check = checked < checks_wanted && !level->_stateCP._isGoToCheckPoint;
        const auto* look = level->_groundEffects.at(static_cast<std::size_t>(target))
                               ->get_component_in_children<platform::MeshRenderer>();
        const auto tile_top = [&] {
            const platform::Bounds b = look->bounds();
            return b.center + Vec3(0, b.extents.y, 0);
        };
        std::optional<Shot> before_last, last;
        bool reached = false;
        for (int i = 0; i < 600 && s.running(); ++i) {
            if (app::autoplay::nearest_now(along(), step, centre())) {
                reached = true;
                break;
            }
            if (check) s.game().capture_next_frame();
            if (!s.game().frame()) break;
            if (check) {
                before_last = std::move(last);
                last = Shot{*s.game().captured(), on_picture(tile_top())};
            }
        }
        if (!reached || (check && !before_last)) {
            failure = "the object did not reach tile " + std::to_string(target);
            state.ResumeTiming();
            break;
        }
        const bool side_before = level->_side;
        s.push_tap();

        state.ResumeTiming();
        const double c0 = thread_cpu_seconds();
        const bool submitted = s.game().submit_frame();
        cpu += thread_cpu_seconds() - c0;
        state.PauseTiming();

        // The step of that frame ran before its draw: once the level has turned after a frame, the
        // frame's picture shows it.
        int frames = 1;
        if (check) s.game().capture_next_frame();
        bool ok = submitted && s.game().present_frame();
        if (check && ok) {
            // The camera holds the ball in place, so the ground moves under it by the object's
            // step: along the new axis in a picture drawn after the turn, along the old one in a
            // picture of the state before it.
            ++checked;
            const Shot now{*s.game().captured(), on_picture(tile_top())};
            const Vec2 turned = now.reference - last->reference;
            const Vec2 stale = last->reference - before_last->reference;
            const Vec2 ball = on_picture(level->_userTrans->position());
            const Vec2 seen = measured_shift(last->picture, now.picture, now.reference, ball, 45);
            const float off_turned = std::hypot(seen.x - turned.x, seen.y - turned.y);
            const float off_stale = std::hypot(seen.x - stale.x, seen.y - stale.y);
            // the same measure on the two frames before the click finds the old axis: it tells
            // the two apart
            const Vec2 seen_before =
                measured_shift(before_last->picture, last->picture, last->reference, ball, 45);
            const bool before_old_axis = std::hypot(seen_before.x - stale.x, seen_before.y - stale.y) <= 1.5f;
            if (off_turned <= 1.5f && off_turned < off_stale && before_old_axis)
                ++showing;
            else if (picture_note.empty())
                picture_note = "picture at tile " + std::to_string(target) + ": ground moved (" +
                               std::to_string(seen.x) + ", " + std::to_string(seen.y) +
                               ") px, after the turn it moves (" + std::to_string(turned.x) + ", " +
                               std::to_string(turned.y) + "), before it (" + std::to_string(stale.x) + ", " +
                               std::to_string(stale.y) + "); the frame before moved (" +
                               std::to_string(seen_before.x) + ", " + std::to_string(seen_before.y) + ")";
        }
        while (ok && level->_side == side_before && frames < 30) {
            ok = s.game().frame();
            ++frames;
        }
        frames_total += frames;
        frames_max = std::max<double>(frames_max, frames);
        state.ResumeTiming();
        if (!ok) {
            failure = "the window closed";
            break;
        }
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    if (!picture_note.empty()) state.SetLabel(picture_note);
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["frames_to_shown"] = frames_total / n;
    state.counters["frames_to_shown_max"] = frames_max;
    state.counters["turn_frame_cpu_us"] = 1e6 * cpu / n;
    state.counters["pictures_checked"] = static_cast<double>(checked);
    state.counters["pictures_showing_turn"] = static_cast<double>(showing);
    state.counters["falls"] = static_cast<double>(falls);
    state.counters["restarts"] = static_cast<double>(restarts);
}
BENCHMARK(BM_TapToTurn)->Iterations(24)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_session.reset();
    benchmark::Shutdown();
    return 0;
}
