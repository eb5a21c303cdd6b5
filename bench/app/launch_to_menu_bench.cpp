// The program's start as a player has it: from the moment the game program (app/mosaic-realm, built
// beside this one) is started to its first frame of the menu shown in the window on the virtual
// display, each start a process of its own, started the way the program is and timed by its own
// breakdown (--startup-profile, with MR_LAUNCH_NS, the monotonic time taken here just before the
// program is started).
//
// BM_LaunchToMenu/eager:0   the start as it is: the font atlas holds the device's language and is
//                           built on a worker while the window opens, the scene's pictures are
//                           decoded and put on the card only as they are first needed (those a new
//                           scene's first frame shows decoded side by side on workers, the rest in
//                           the frames after the first one), mipmaps made here, the 3D view's shaders
//                           compiled when it is first drawn, and the paced loop starts a frame when
//                           a scheduled call or a scene's activation is due and a new scene's first
//                           frame at once;
//                /eager:1   the earlier way (MR_STARTUP=eager, MR_LIBRARIES=eager, MR_SONGS=decoded):
//                           every language's glyphs, every picture decoded and on the card in the
//                           frame its scene opens, FFmpeg and the importer loaded at start, the
//                           previews decoded whole, every frame paced to the frame rate.
//   /jvm:0   the mock host; /jvm:1 the host's Java services in the embedded JVM.
//
// Counters, milliseconds, the mean of the starts: `menu_ms` to the menu's first frame, `main_cpu_ms`
// and `cpu_ms` the main thread's and the whole process's CPU time by then (steadier than the wall
// time on a busy machine), and the breakdown by phase (each from the previous phase's end):
// `libraries` (loaded and initialised), `jvm` (the JVM's start, with the JVM host), `window` (SDL,
// the window and the GL context), `renderer` (the scene renderer and the interface layer), `fonts`
// (the atlas: built, or waited for, and put on the card), `sound`, `boot` (the boot scene's bootstrap: configuration and plug-ins), `loading`
// (the loading scene up to the menu's building, its 0.1 s wait included), `menu_build`,
// `menu_prepare` (its pictures and meshes on the card), `menu_frame` (the first frame's drawing);
// `pictures_ms` when the pictures of the menu's panels and nearby cards were all on the card (the
// lazy start puts them there in the frames after the first; the eager one by the first frame).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/game_process.h"
#include "tests/support/virtual_display.h"

extern char** environ;

namespace {

struct Mark {
    double at_ms = 0, cpu_ms = 0, main_cpu_ms = 0;
    std::string phase;
};

std::vector<Mark> read_profile(const std::filesystem::path& file) {
    std::vector<Mark> out;
    std::ifstream in(file);
    static const std::regex line(R"(^\s+([\d.]+)\s+[\d.]+\s+([\d.]+)\s+([\d.]+)\s+(.*)$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        out.push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), m[4]});
    }
    return out;
}

// The counter a mark's phase adds to, by the mark that ends it; marks of workers count for none.
std::string group_of(const std::string& phase) {
    static const std::pair<const char*, const char*> groups[] = {
        {"libraries loaded", "libraries"},
        {"main entered", "libraries"},
        {"the host's JVM started", "jvm"},
        {"engine and preferences", "libraries"},
        {"window and GL context", "window"},
        {"scene renderer", "renderer"},
        {"interface layer", "renderer"},
        {"font atlas", "fonts"},
        {"sound output", "sound"},
        {"window's game objects", "sound"},
        {"the host's ad network scripted", "jvm"},
        {"scene loading built", "boot"},
        {"the menu's building begins", "loading"},
        {"menu: ", "menu_build"},
        {"scene menu built", "menu_build"},
        {"scene menu prepared", "menu_prepare"},
        {"first frame of menu shown", "menu_frame"},
    };
    if (phase.find("(worker)") != std::string::npos) return {};
    for (const auto& [start, group] : groups)
        if (phase.rfind(start, 0) == 0) return group;
    return "loading";  // the loading scene's frames and its wait
}

double monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

void BM_LaunchToMenu(benchmark::State& state) {
    const bool eager = state.range(0) != 0, jvm = state.range(1) != 0;
    const auto exe = bench_support::game_program();
    test_support::VirtualDisplay::ensure();
    const auto folder =
        std::filesystem::temp_directory_path() / ("mr-launch-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto profile = folder / "profile.txt";

    std::map<std::string, double> sums;
    long starts = 0;
    for (auto _ : state) {
        std::filesystem::remove(profile);
        std::vector<std::string> args = {exe.string(), "--native-host", jvm ? "jvm" : "mock", "--startup-profile",
                                         profile.string()};
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("MR_STARTUP=", 0) != 0 && v.rfind("MR_DATA_DIR=", 0) != 0 && v.rfind("MR_LAUNCH_NS=", 0) != 0 &&
                v.rfind("MR_LIBRARIES=", 0) != 0 && v.rfind("MR_SONGS=", 0) != 0)
                env_text.push_back(v);
        }
        // the same preferences every start, as a player's later starts have them
        env_text.push_back("MR_DATA_DIR=" + (folder / "data").string());
        if (eager) {
            env_text.push_back("MR_STARTUP=eager");
            env_text.push_back("MR_LIBRARIES=eager");
            env_text.push_back("MR_SONGS=decoded");
        }
        char launch[64];
        std::snprintf(launch, sizeof launch, "MR_LAUNCH_NS=%.0f", monotonic_ns());
        env_text.push_back(launch);
        const pid_t pid = bench_support::start_game(exe, args, env_text);
        if (!pid) {
            state.SkipWithError("cannot start the game");
            break;
        }
        int status = 0;
        const auto started = std::chrono::steady_clock::now();
        while (::waitpid(pid, &status, WNOHANG) != pid) {
            if (std::chrono::steady_clock::now() - started > std::chrono::seconds(60)) {
                ::kill(pid, SIGTERM);  // our own child, gone astray
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto marks = read_profile(profile);
        const Mark* menu = nullptr;
        for (const auto& m : marks)
            if (m.phase == "first frame of menu shown") menu = &m;
        if (!menu) {
            state.SkipWithError("the game wrote no start-up profile up to the menu");
            break;
        }
        ++starts;
        sums["menu_ms"] += menu->at_ms;
        // the eager start has every picture on the card by the first frame
        double all_pictures = menu->at_ms;
        for (const auto& m : marks)
            if (m.phase == "the menu's other pictures on the card") all_pictures = m.at_ms;
        sums["pictures_ms"] += all_pictures;
        sums["cpu_ms"] += menu->cpu_ms;
        sums["main_cpu_ms"] += menu->main_cpu_ms;
        double last = 0;
        for (const auto& m : marks) {
            const std::string group = group_of(m.phase);
            if (group.empty()) continue;
            sums[group] += m.at_ms - last;
            last = m.at_ms;
            if (&m == menu) break;
        }
    }
    std::filesystem::remove_all(folder);
    for (const char* group : {"libraries", "jvm", "window", "renderer", "fonts", "sound", "boot", "loading",
                              "menu_build", "menu_prepare", "menu_frame", "menu_ms", "main_cpu_ms", "cpu_ms", "pictures_ms"})
        state.counters[group] = starts ? sums[group] / static_cast<double>(starts) : 0;
}

BENCHMARK(BM_LaunchToMenu)
    ->ArgNames({"eager", "jvm"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
