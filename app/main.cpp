// mosaic-realm: the game in a window (the menu; --level NAME starts a level, --card N chooses a card
// without playing it, --autoplay lets a bot play, --screenshot FILE [--after S] writes a picture of
// the window and quits).
// --headless runs the same scenes without a window, on the simulated clock: the menu until
// --seconds S (default 3), or a level with --level NAME [--autoplay] [--report FILE] [--precise-taps]
// [--taps FILE] (the taps of a report played again).
// --ui-dump FILE writes the interface as data (open scenes, widgets, immediate-mode items) when the
// program ends, or at the screenshot, in the window and headless.
// --monkey SECONDS [--seed N] lets a monkey play the shipped levels headless with random input.
// --demo runs the engine's demo scene headless and prints each frame (--frames N, --every N).
// Content commands: --check-config DIR, --localize KEY [--language NAME] [--content DIR].
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/cross_promo_content.h"
#include "app/ad_screen.h"
#include "app/analytics_record.h"
#include "app/boot_scenes.h"
#include "app/check_config_command.h"
#include "app/localize_command.h"
#include "app/tap_script.h"

#include "app/demo_scene.h"
#include "app/level_runner.h"
#include "app/menu_scene.h"
#include "app/large_blocks.h"
#include "app/monkey.h"
#include "app/startup_profile.h"
#include "app/window_game.h"
#include "game/core_level.h"
#include "platform/audio/audio_system.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"
#include "platform/base/plugin.h"
#include "platform/base/settings.h"
#include "platform/gui/recording_gui.h"
#include "platform/java/java_bridge.h"
#include "platform/java/java_messages.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui_dump.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/events/vox_events.h"

int main(int argc, char** argv) {
    app::startup::mark("main entered");
    app::map_large_blocks_apart();  // songs and pictures freed go back to the system
    if (platform::plugins_eager_from_environment()) {
        // the earlier way, for comparisons: FFmpeg and the importer loaded at start, as when linked
        platform::plugin_symbol("mr_video_ffmpeg", "mr_open_video_file");
        platform::plugin_symbol("mr_importer", "mr_import_file");
    }
    CLI::App cli{"Mosaic Realm"};
    bool headless = false;
    long frames = 360;
    double fps = 60;
    int every = 1;
    bool demo = false;
    cli.add_flag("--headless", headless, "run without a window, on the simulated clock");
    cli.add_flag("--demo", demo, "run the engine's demo scene without a window and print its frames");
    cli.add_option("--frames", frames, "with --demo: frames to run")->check(CLI::PositiveNumber);
    cli.add_option(
           "--fps", fps,
           "frames per second: simulated ones headless; in the window the most it draws (default: the "
           "display's refresh, 60 when it reports none)")
        ->check(CLI::Range(1.0, 1000.0));
    cli.add_option("--every", every, "with --demo: print every Nth frame (frames with an event always print)")
        ->check(CLI::PositiveNumber);
    std::string check_config_dir;
    cli.add_option("--check-config", check_config_dir,
                   "check vox_builds.txt and vox_project.txt in DIR (a folder or a file:// address) with the "
                   "game's reader; exit 0 when both load, 1 on a fatal error")
        ->option_text("DIR");
    std::string localize_key;
    std::optional<std::string> language;
    std::vector<std::string> content_dirs;
    cli.add_option("--localize", localize_key, "print the localized text of KEY")->option_text("KEY");
    cli.add_option("--language", language, "with --localize: the device language, e.g. Russian")
        ->option_text("NAME");
    cli.add_option("--content", content_dirs, "a content folder searched before the shipped one (repeatable)")
        ->option_text("DIR");
    std::string native_host, native_log;
    cli.add_option(
           "--native-host", native_host,
           "the host application's services: 'jvm' (our Java services in an embedded JVM; the window's "
           "default) or 'mock' (the default without a window)")
        ->check(CLI::IsMember({"mock", "jvm"}));
    cli.add_option("--native-log", native_log,
                   "file in which the Java services record every call they receive")
        ->option_text("FILE");
    bool realtime = false;
    cli.add_flag("--realtime", realtime,
                 "run frames on the real clock at --fps (the host's Java services answer in real time)");
    app::run_options run;
    std::optional<double> seconds;
    std::string report_file;
    auto* level_option =
        cli.add_option(
               "--level", run.level,
               "play this level: Spring, Summer, Autumn, Winter, France, England, Germany, Japan, or a level "
               "of a --content folder (midi/NAME.txt, maps/state_groundNAME.txt, audio/NAME.ogg)")
            ->option_text("NAME");
    int card = 0;
    cli.add_option("--card", card,
                   "choose card N on the menu's carousel (1 to 9, as its number shows; 9 is the card for "
                   "levels to come) without playing it")
        ->check(CLI::Range(1, app::card_count))
        ->excludes(level_option)
        ->option_text("N");
    std::string ui_dump;
    cli.add_option("--ui-dump", ui_dump,
                   "write the interface as JSON to FILE when the program ends (with --screenshot: at the "
                   "screenshot): the open scenes, every widget, the immediate-mode items of the last frame")
        ->option_text("FILE");
    app::boot_options boot;
    cli.add_option("--asset-bundles", boot.asset_bundles_next_scene,
                   "load the content package of the raw-files folder at start, then open SCENE (e.g. menu)")
        ->option_text("SCENE");
    cli.add_flag("--autoplay", run.autoplay, "with --level: a bot taps as a perfect player");
    cli.add_option("--seconds", seconds,
                   "headless: game seconds to run at most (default: the menu 3, a level until its run ends)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--report", report_file, "with --level: write the run's report (JSON) to FILE")
        ->option_text("FILE");
    bool precise_taps = false;
    cli.add_flag("--precise-taps", precise_taps,
                 "headless: taps act at the moment they were made, not at the next frame (the window's "
                 "default, switched in its settings)");
    std::string taps_file;
    cli.add_option("--taps", taps_file,
                   "headless, with --level: tap at the game-clock times of FILE (seconds, one a line, as a "
                   "report's taps give them), so a report is a replay")
        ->option_text("FILE");
    app::window_options window;
    cli.add_option("--screenshot", window.screenshot,
                   "in the window: write a PNG of it after --after seconds, then quit")
        ->option_text("FILE");
    cli.add_option("--after", window.screenshot_after, "with --screenshot: seconds after start (default 3)")
        ->check(CLI::NonNegativeNumber);
    cli.add_flag("--fullscreen", window.window.fullscreen, "in the window: start full screen (F11 toggles)");
    std::string window_size;
    cli.add_option("--window-size", window_size,
                   "in the window: its size in points, WIDTHxHEIGHT (default 540x960)")
        ->option_text("WxH");
    cli.add_flag(
        "--no-vsync", [&](std::int64_t) { window.window.vsync = false; },
        "in the window: do not wait for the display's refresh (frames paced to --fps)");
    std::string show_window;
    cli.add_option("--show-window", show_window,
                   "once the menu is open, show the scheduler's window ID (a record id such as cross_promo, "
                   "or a window id), as a place button does")
        ->option_text("ID");
    std::optional<double> monkey_seconds;
    std::uint64_t monkey_seed = 1;
    cli.add_option("--monkey", monkey_seconds,
                   "headless: a monkey plays the shipped levels with random input for SECONDS of game time "
                   "and fails on a crash or the resident memory growing after the first level")
        ->option_text("SECONDS")->check(CLI::PositiveNumber);
    cli.add_option("--seed", monkey_seed, "with --monkey: the seed of its random input (default 1)");
    double monkey_growth = 5;
    cli.add_option("--max-growth", monkey_growth,
                   "with --monkey: the percent the resident memory may grow after the first level (default 5)");
    bool monkey_trace = false;
    cli.add_flag("--trace-memory", monkey_trace,
                 "with --monkey: print each reading of the memory with the mappings that changed since the last");
    bool offline = false;
    cli.add_flag("--offline", offline,
                 "pose as a device in flight mode: no network reachable (as MR_REACHABILITY=none)");
    cli.add_option("--startup-profile", window.startup_profile,
                   "in the window: write the start's breakdown (each phase's time since the process began "
                   "and the CPU time used) to FILE ('-': standard output) once the menu's first frame is "
                   "shown and the loading left for after it is done, then quit")
        ->option_text("FILE");
    CLI11_PARSE(cli, argc, argv);
    if (offline) platform::settings::set("reachability", "none");
    boot.asset_bundles = cli.count("--asset-bundles") > 0;
    run.seconds = seconds;
    if (demo) headless = true;                                    // the demo has no window
    const int chosen_card = cli.count("--card") ? card - 1 : -1;  // from 0
    // the bridges read these as settings, so the environment (MR_NATIVE_HOST, MR_NATIVE_LOG) works too
    // In the window the host's services are our Java ones by default, so a player sees their ads and
    // can continue a run with a rewarded video; headless runs and tests keep the mock unless asked.
    if (native_host.empty() && !headless && check_config_dir.empty() && localize_key.empty() &&
        platform::settings::get_or("native_host", "").empty()) {
        std::string why;
        if (platform::jvm_available(&why))
            native_host = "jvm";
        else
            std::cerr << "the host's Java services are not available (" << why
                      << "); ads are simulated without them\n";
        app::startup::mark("the host's JVM started");
    }
    if (!native_host.empty()) platform::settings::set("native_host", native_host);
    if (!native_log.empty()) platform::settings::set("native_log", native_log);

    if (!check_config_dir.empty()) return run_check_config(check_config_dir);
    if (!localize_key.empty())
        return app::run_localize({localize_key, language, content_dirs}, std::cout, std::cerr);

    auto& log = platform::Log::instance();
    log.open_file((platform::user_data_dir() / "mosaic-realm.log").string());

    if (!taps_file.empty()) {
        if (!headless || run.level.empty()) {
            std::cerr << "--taps: plays a level headless; give --headless and --level too\n";
            return 2;
        }
        std::ifstream in(taps_file, std::ios::binary);
        std::string error = "cannot read the file";
        if (in) run.taps = app::tap_script::read(in, error);
        if (!run.taps) {
            std::cerr << "--taps " << taps_file << ": " << error << '\n';
            return 2;
        }
    }

    if (!headless) {
        if (!window_size.empty()) {
            int w = 0, h = 0;
            if (std::sscanf(window_size.c_str(), "%dx%d", &w, &h) != 2 || w < 160 || h < 160 || w > 16384 ||
                h > 16384) {
                std::cerr << "--window-size: expected WIDTHxHEIGHT, each 160 to 16384, as in 540x960\n";
                return 2;
            }
            window.window.width = w;
            window.window.height = h;
        }
        window.autoplay = run.autoplay;
        window.level = run.level;
        window.card = chosen_card;
        window.ui_dump = ui_dump;
        window.fps = fps;
        window.fps_from_display = cli.count("--fps") == 0;
        platform::Engine engine(std::make_unique<platform::RealClock>());
        platform::route_java_messages(engine);
        app::startup::mark("engine and preferences");
        // a player's taps act when they were made, unless they switched it off in the settings
        core_level::_preciseTaps = engine.prefs().get_int(core_level::precise_taps_key, 1) != 0;
        try {
            for (const auto& dir : content_dirs) engine.resources().add_folder(dir);
        } catch (const platform::ResourceError& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
        app::record_analytics();
        // the window first: the plug-ins lay their menus out for the screen they find at start
        window.load_menu = false;
        auto opened = app::window_game::open(engine, window);
        if (!opened.game) {
            std::cerr
                << "cannot open the game's window: " << opened.error
                << "\n(no display? `mosaic-realm --headless --level Spring --autoplay` plays without one)\n";
            return 1;
        }
        if (platform::settings::get_or("native_host", "") == "jvm") {
            app::script_desktop_ad_network();
            app::startup::mark("the host's ad network scripted");
        }
        if (!show_window.empty()) app::show_window_on_menu(engine, show_window);
        opened.game->start(boot);
        return opened.game->run();
    }

    std::unique_ptr<platform::Clock> clock;
    if (realtime)
        clock = std::make_unique<platform::RealClock>();
    else
        clock = std::make_unique<platform::SimClock>(1.0 / fps);
    // the interface pass runs as in the window, into a back end that only keeps what was drawn
    platform::RecordingGui gui_recorder;
    platform::Gui gui(gui_recorder);
    platform::Engine engine(std::move(clock));
    if (realtime) engine.set_target_frame_rate(fps);
    core_level::_preciseTaps = precise_taps;  // not the window's preference: runs repeat as asked
    engine.system<platform::AudioSystem>();   // the null device: no window, no sound card needed
    platform::route_java_messages(engine);    // the host's Java services answer through this engine
    engine.set_gui(&gui);
    // the interface dump, when asked for, as the program ends with `status`
    auto write_dump = [&](int status) {
        std::string error;
        if (!ui_dump.empty() && !platform::write_ui_dump(engine, ui_dump, &error)) {
            std::cerr << "cannot write the interface dump: " << error << '\n';
            status = 1;
        }
        engine.set_gui(nullptr);
        return status;
    };

    if (!demo) {
        try {
            for (const auto& dir : content_dirs) engine.resources().add_folder(dir);
        } catch (const platform::ResourceError& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
        auto& record = app::record_analytics();  // before the plug-ins start, so it sees every event
        const bool jvm = platform::settings::get_or("native_host", "") == "jvm";
        const bool host_time = jvm && monkey_seconds && app::put_host_on_manual_time();
        if (jvm) app::script_desktop_ad_network();
        if (!show_window.empty()) app::show_window_on_menu(engine, show_window);
        // the boot scene starts the plug-ins and passes through "loading" to the menu
        app::start_game(engine, boot);
        if (!app::run_until_menu(engine)) {
            std::cerr << "the start did not reach the menu\n";
            return write_dump(1);
        }
        int status = 0;
        if (monkey_seconds) {
            status = app::run_monkey(engine, &record,
                                     {.seconds = *monkey_seconds, .seed = monkey_seed,
                                      .growth_limit = monkey_growth / 100,
                                      .jvm_time = host_time, .trace = monkey_trace},
                                     std::cout);
        } else if (!run.level.empty()) {
            auto result = app::run_level(engine, &record, run, std::cout);
            status = result.exit_code;
            if (!report_file.empty()) {
                std::ofstream file(report_file, std::ios::binary);
                file << result.report.dump(2) << '\n';
                if (!file) {
                    std::cerr << "cannot write the report to " << report_file << '\n';
                    status = 1;
                }
            }
        } else {
            status = app::run_menu(
                engine, {.card = std::max(chosen_card, 0), .seconds = seconds.value_or(3.0)}, std::cout);
        }
        return write_dump(status);
    }
    app::DemoFrame last{};
    int entries = 0;
    app::register_demo_scene(engine, [&](const app::DemoFrame& f) {
        if (!f.event.empty() || f.frame % every == 0)
            std::printf("frame %4ld  t=%6.3f s  ball x=%5.2f y=%6.3f  song %5.3f s%s%s\n", f.frame, f.time,
                        f.ball_x, f.ball_y, f.audio_seconds, f.event.empty() ? "" : "  | ", f.event.c_str());
        if (f.event.rfind("trigger entered", 0) == 0) ++entries;
        last = f;
    });
    // Until the plug-in bootstrap exists, the program starts the two SDK plug-ins itself; they wait
    // for the configuration, live across scenes, and talk to the host's services (mock or JVM).
    for (const char* name : {"VoxEvents", "Statlane", "AdScreen"}) {
        auto& o = engine.create_object(name);
        engine.dont_destroy_on_load(o);
        if (std::string(name) == "VoxEvents") o.add_component<VoxEvents::VoxEvents>();
        if (std::string(name) == "Statlane") o.add_component<Statlane::EventManager>();
        if (std::string(name) == "AdScreen") o.add_component<app::AdScreen>();
    }
    if (platform::settings::get_or("native_host", "") == "jvm") app::script_desktop_ad_network();
    engine.load_scene("demo");
    engine.run_frames(frames);

    const bool resting = std::fabs(last.ball_y - (-1.5f + 0.25f)) < 1e-3f;  // a half-size ball on a tile top
    std::printf("demo finished: ball %s on tile %d, %d trigger entr%s after %ld frames\n",
                resting ? "resting" : "not resting", static_cast<int>(std::lround(last.ball_x)), entries,
                entries == 1 ? "y" : "ies", last.frame);
    return write_dump(resting ? 0 : 1);
}
