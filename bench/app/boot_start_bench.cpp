// The time from the program's start to the menu's first frame, on the simulated clock (so the
// scene loader's 0.1 s wait is simulated time, not waited), with a fresh engine each time:
//
// BM_StartToMenu/boot:1   the program's start: the boot scene's bootstrap reads the configuration,
//                         creates the plug-ins, opens "loading", whose loader releases the unused
//                         assets and, 0.1 s of game time later, opens "menu"; up to the menu's first
//                         frame.
// BM_StartToMenu/boot:0   the baseline, the start the program had before the boot scene: the
//                         configuration reader and the plug-ins made by hand and the menu opened at
//                         once, up to its first frame.
// /window:1 runs both in the game's window on the virtual display (a frame drawn per step),
// /window:0 headless; /eager:1 (in the window) the earlier start (MR_STARTUP=eager: every language's
// glyphs, every picture of a scene decoded and on the card as it opens, the driver's mipmaps),
// /eager:0 as the game starts now. The real time of the boot over that of the baseline is what the boot adds;
// counters: `frames` stepped, `game_ms` of simulated time (the boot's includes the 0.1 s wait),
// `wait_ms` the real time of the frames stepped while the loader waited its 0.1 s (on a real clock
// those frames fill the wait), so what the boot adds beyond the wait is its time minus `wait_ms`
// minus the baseline's time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/analytics_record.h"
#include "app/boot_scenes.h"
#include "app/menu_scene.h"
#include "app/window_game.h"
#include "bench/app/hand_made_start.h"
#include "boot/custom_level_loader.h"
#include "platform/audio/audio_system.h"
#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "platform/gui/recording_gui.h"
#include "tests/app/program_statics.h"
#include "tests/support/virtual_display.h"

namespace {

void BM_StartToMenu(benchmark::State& state) {
    const bool boot = state.range(0) != 0, window = state.range(1) != 0, eager = state.range(2) != 0;
    if (eager) platform::settings::set("startup", "eager");
    platform::Log::instance().set_echo_to_stderr(false);
    if (window) test_support::VirtualDisplay::ensure();
    const auto folder =
        std::filesystem::temp_directory_path() / ("mr-boot-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    long frames = 0;
    double game_time = 0, wait_seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app_testing::reset_program_statics();
        platform::Log::instance().clear_history();
        std::filesystem::remove(folder / "prefs.sqlite3");
        state.ResumeTiming();

        auto engine = std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(1.0 / 60.0));
        engine->prefs().open(folder / "prefs.sqlite3");
        engine->system<platform::AudioSystem>();
        app::record_analytics();
        platform::RecordingGui recorder;
        platform::Gui gui(recorder);
        std::unique_ptr<app::window_game> game;
        if (window) {
            app::window_options options;
            options.window.width = 540;
            options.window.height = 960;
            options.window.vsync = false;
            options.sound = false;
            options.fps = 0;
            options.load_menu = false;
            auto opened = app::window_game::open(*engine, options);
            if (!opened.game) {
                state.SkipWithError(("no window: " + opened.error).c_str());
                break;
            }
            game = std::move(opened.game);
        } else {
            engine->set_gui(&gui);
        }
        auto step = [&] { return game ? game->frame() : (engine->step(), true); };
        if (boot) {
            if (game)
                game->start();
            else
                app::start_game(*engine);
        } else {
            bench_support::hand_made_start(*engine);
            app::open_menu_scene(*engine);
        }
        long n = 0;
        bool in_menu = false;
        while (!in_menu && n < 600) {
            in_menu = engine->active_scene() && engine->active_scene()->name() == "menu";
            auto* loader = CustomLevelLoader::Instance.get();
            const bool waiting = loader && loader->is_invoking("Load");
            const auto before = std::chrono::steady_clock::now();
            if (!step()) break;
            if (waiting)
                wait_seconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
            ++n;
        }
        frames = n;
        game_time = engine->time().time;
        if (!in_menu) state.SkipWithError("the menu was not reached");

        state.PauseTiming();
        game.reset();
        engine->set_gui(nullptr);
        engine.reset();
        state.ResumeTiming();
    }
    app_testing::reset_program_statics();
    platform::settings::unset("startup");
    std::filesystem::remove_all(folder);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["game_ms"] = game_time * 1000;
    state.counters["wait_ms"] = benchmark::Counter(wait_seconds * 1000, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_StartToMenu)
    ->ArgNames({"boot", "window", "eager"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace
