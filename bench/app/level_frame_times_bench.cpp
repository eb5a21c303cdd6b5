// The frame times of a whole level played in the window: the menu open for half a second, the
// level "Spring" started as its play button starts it, played by the autoplay bot to its end, every
// frame's wall time taken (events, step, 3D view, widgets, swap; the simulated clock sets the game's
// pace). BM_LevelFrameTimes/prepare:0 is the old way, where the first frame that shows a level's
// textures and meshes decodes and uploads them; /prepare:1 puts them on the card in the frame the
// menu opens, as the program does.
//
// Counters: `max_ms` and `p99_ms` of the level's frames (its start included), `first_second_max_ms`
// the longest of its first 60 frames, `over_25ms` frames longer than 25 ms, `frames`; `cpu_max_ms`
// and `cpu_p99_ms` the same of the main thread's CPU time in each frame (the game's own work: the
// step, the draw calls, the uploads; not the software renderer's threads, nor time spent waiting for
// a CPU), which a machine busy with other work stretches far less than the wall time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/menu_scene.h"
#include "app/window_game.h"
#include "bench/app/hand_made_start.h"
#include "game/core_level.h"
#include "game/core_panel.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_decoder.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "tests/app/program_statics.h"
#include "tests/support/virtual_display.h"

namespace {

double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct LevelFrames {
    std::vector<double> ms;
    std::vector<double> cpu_ms;
    std::string error;
};

LevelFrames play_level(bool prepare) {
    LevelFrames out;
    platform::Log::instance().set_echo_to_stderr(false);
    app_testing::reset_program_statics();
    const auto folder =
        std::filesystem::temp_directory_path() / ("mr-level-frames-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        platform::Engine engine(std::make_unique<platform::SimClock>(1.0 / 60.0));
        engine.prefs().open(folder / "prefs.sqlite3");
        // the song decodes on the audio worker, as on the real clock of the window
        engine.system<platform::AudioSystem>().decoder().set_mode(platform::ClipDecoder::Mode::background);
        bench_support::hand_made_start(engine);
        test_support::VirtualDisplay::ensure();
        app::window_options options;
        options.window.width = 540;
        options.window.height = 960;
        options.window.vsync = false;
        options.autoplay = true;
        options.sound = false;
        options.fps = 0;
        options.prepare_scenes = prepare;
        auto opened = app::window_game::open(engine, options);
        if (!opened.game) {
            out.error = "no window: " + opened.error;
            return out;
        }
        auto& game = *opened.game;
        for (int i = 0; i < 30; ++i) game.frame();
        const int card = app::catalogue_index("Spring");
        core_panel::Instance->_whatLevel(card);
        core_level& level = *core_panel::Instance->_currentLvl;
        bool started = false;
        for (int i = 0; i < 60 * 600; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = thread_cpu_ms();
            if (!game.frame()) break;
            out.cpu_ms.push_back(thread_cpu_ms() - c0);
            out.ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            started = started || !level._FirstClick;
            if (started && (!level._inGame || level._progressInt >= 100)) break;
        }
        if (!started) out.error = "the level never started";
    }
    app_testing::reset_program_statics();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return out;
}

void BM_LevelFrameTimes(benchmark::State& state) {
    LevelFrames run;
    for (auto _ : state) run = play_level(state.range(0) != 0);
    if (!run.error.empty() || run.ms.empty()) {
        state.SkipWithError(run.error.empty() ? "no frames" : run.error.c_str());
        return;
    }
    std::vector<double> sorted = run.ms;
    std::sort(sorted.begin(), sorted.end());
    state.counters["frames"] = static_cast<double>(sorted.size());
    state.counters["max_ms"] = sorted.back();
    state.counters["p99_ms"] = sorted[sorted.size() * 99 / 100];
    state.counters["first_second_max_ms"] =
        *std::max_element(run.ms.begin(), run.ms.begin() + std::min<std::ptrdiff_t>(60, std::ssize(run.ms)));
    std::vector<double> cpu = run.cpu_ms;
    std::sort(cpu.begin(), cpu.end());
    state.counters["cpu_max_ms"] = cpu.back();
    state.counters["cpu_p99_ms"] = cpu[cpu.size() * 99 / 100];
    state.counters["over_25ms"] =
        static_cast<double>(std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 25; }));
}
BENCHMARK(BM_LevelFrameTimes)
    ->ArgName("prepare")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
