// Resident memory of the game, each figure taken from a process of its own (the game program built
// beside this one, app/mosaic-realm), so one way's pages never count for the other:
//
// BM_ResidentMemory/lean:1   as the game runs: the font atlas on the card at one byte a pixel, no
//                            copy in memory, no font files kept, the glyphs of the device's
//                            language only (WenQuanYi only when a text needs it); pictures decoded
//                            when first drawn or on a worker after the first frame, their pixels
//                            let go once on the card; songs streamed from their files as they
//                            play; FFmpeg and the importer loaded when first used;
//                  /lean:0   the earlier way (MR_FONT_ATLAS=rgba32, MR_TEXTURE_COPIES=keep,
//                            MR_STARTUP=eager, MR_SONGS=decoded, MR_LIBRARIES=eager): RGBA atlas in
//                            memory and on the card, WenQuanYi always merged with every language's
//                            glyphs, the fonts' bytes kept, every picture's pixels kept, mipmaps
//                            made by the driver, each song decoded whole, FFmpeg and the importer
//                            loaded at start.
//   /window:1 /level:0   the window on the virtual display (mock host), sampled 5 s after the start,
//                        on the menu;
//   /window:1 /level:1   the window playing Japan with the bot, sampled 6 s after the start;
//   /window:0 /level:1   headless, Japan with the bot on the simulated clock, sampled every 20 ms,
//                        the largest sample kept (hwm_mb: the kernel's peak for the whole run);
//   /window:0 /level:0   headless, the menu for 3 s of game time, the same way.
//
// Counters, MB: rss (the sample), hwm (the process's peak so far), and the sample by mapping:
// heap (the heap and anonymous memory: the engine's objects, decoded pictures and audio, the font
// atlas, and, under llvmpipe, Mesa's textures and buffers), mesa (the pages of libLLVM and the Mesa
// driver), jvm (libjvm, with --native-host jvm only), libs (other shared libraries), exe (the
// program), other (shared memory, mapped files).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/game_process.h"
#include "tests/support/virtual_display.h"

extern char** environ;

namespace {

struct Sample {
    double rss = 0, hwm = 0;
    std::map<std::string, double> parts;  // MB by group
};

std::string group_of(const std::string& path, const std::string& exe) {
    if (path.empty() || path == "[heap]" || path == "[stack]" || path.rfind("[anon", 0) == 0) return "heap";
    if (path == exe) return "exe";
    const auto file = std::filesystem::path(path).filename().string();
    if (file.find("LLVM") != std::string::npos || path.find("/dri/") != std::string::npos ||
        file.find("gallium") != std::string::npos || file.find("glapi") != std::string::npos ||
        file.find("GLX_mesa") != std::string::npos)
        return "mesa";
    if (file.find("libjvm") != std::string::npos) return "jvm";
    if (file.find(".so") != std::string::npos) return "libs";
    return "other";
}

bool sample(pid_t pid, const std::string& exe, Sample& out) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    if (!status || !smaps) return false;
    Sample s;
    for (std::string line; std::getline(status, line);) {
        std::istringstream in(line);
        std::string key;
        double kb = 0;
        in >> key >> kb;
        if (key == "VmRSS:") s.rss = kb / 1024;
        if (key == "VmHWM:") s.hwm = kb / 1024;
    }
    std::string group;
    for (std::string line; std::getline(smaps, line);) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.find('-') < line.find(' ')) {
            std::istringstream in(line);
            std::string range, perms, offset, dev, inode, path;
            in >> range >> perms >> offset >> dev >> inode;
            std::getline(in >> std::ws, path);
            group = group_of(path, exe);
        } else if (line.rfind("Rss:", 0) == 0) {
            s.parts[group] += std::stod(line.substr(4)) / 1024;
        }
    }
    if (s.rss <= 0) return false;
    // a process that ends while its mappings are read gives only part of them: not a sample
    double mapped = 0;
    for (const auto& [group, mb] : s.parts) mapped += mb;
    if (mapped < 0.95 * s.rss) return false;
    out = s;
    return true;
}

void BM_ResidentMemory(benchmark::State& state) {
    const bool lean = state.range(0) != 0, window = state.range(1) != 0, level = state.range(2) != 0;
    const auto exe = bench_support::game_program();
    if (window) test_support::VirtualDisplay::ensure();
    const auto folder =
        std::filesystem::temp_directory_path() / ("mr-memory-bench-" + std::to_string(::getpid()));
    const auto shot = folder / "shot.png";

    Sample kept;
    for (auto _ : state) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::vector<std::string> args = {exe.string(), "--native-host", "mock"};
        if (window) {
            args.insert(args.end(), {"--screenshot", shot.string(), "--after", "9"});
        } else {
            args.push_back("--headless");
        }
        if (level) {
            args.insert(args.end(), {"--level", "Japan", "--autoplay"});
        } else if (!window) {
            args.insert(args.end(), {"--seconds", "3"});
        }
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("MR_FONT_ATLAS=", 0) != 0 && v.rfind("MR_TEXTURE_COPIES=", 0) != 0 &&
                v.rfind("MR_STARTUP=", 0) != 0 && v.rfind("MR_DATA_DIR=", 0) != 0 &&
                v.rfind("MR_SONGS=", 0) != 0 && v.rfind("MR_LIBRARIES=", 0) != 0)
                env_text.push_back(v);
        }
        env_text.push_back("MR_DATA_DIR=" + (folder / "data").string());
        env_text.push_back("SDL_AUDIODRIVER=dummy");
        if (!lean) {
            env_text.push_back("MR_FONT_ATLAS=rgba32");
            env_text.push_back("MR_TEXTURE_COPIES=keep");
            env_text.push_back("MR_STARTUP=eager");
            env_text.push_back("MR_SONGS=decoded");
            env_text.push_back("MR_LIBRARIES=eager");
        }
        const pid_t pid = bench_support::start_game(exe, args, env_text);
        if (!pid) {
            state.SkipWithError("cannot start the game");
            break;
        }
        const auto start = std::chrono::steady_clock::now();
        const double at = level ? 6.0 : 5.0;  // seconds, in the window
        kept = {};
        int status = 0;
        for (;;) {
            if (::waitpid(pid, &status, WNOHANG) == pid) break;
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            Sample s;
            if (window) {
                if (t >= at && kept.rss == 0 && sample(pid, exe.string(), s)) kept = s;
            } else if (sample(pid, exe.string(), s) && s.rss > kept.rss) {
                const double hwm = std::max(kept.hwm, s.hwm);
                kept = s;
                kept.hwm = hwm;
            } else if (s.hwm > kept.hwm) {
                kept.hwm = s.hwm;
            }
            if (t > 60) {
                ::kill(pid, SIGTERM);  // our own child, gone astray
                ::waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(window ? 100 : 20));
        }
        if (kept.rss == 0) state.SkipWithError("the game ended before it was sampled");
    }
    std::filesystem::remove_all(folder);
    state.counters["rss_mb"] = kept.rss;
    state.counters["hwm_mb"] = kept.hwm;
    for (const char* part : {"heap", "mesa", "jvm", "libs", "exe", "other"})
        state.counters[std::string(part) + "_mb"] = kept.parts[part];
}

BENCHMARK(BM_ResidentMemory)
    ->ArgNames({"lean", "window", "level"})
    ->ArgsProduct({{0, 1}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
