#include "app/check_config_command.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "sdk/foundation/vox_parse_json_config.h"

int run_check_config(const std::string& dir) { return run_check_config(dir, std::cout); }

int run_check_config(const std::string& dir, std::ostream& out) {
    auto& log = platform::Log::instance();
    // the lines go to `out` once, not also to standard error
    log.set_echo_to_stderr(false);
    const auto listener = log.add_listener([&out](const platform::LogRecord& record) {
        out << platform::log_level_name(record.level) << ": " << record.message << '\n';
    });

    // a fresh reader state, as in a new process; the trace shows every value read
    VoxParseJsonConfig::ResetForTests();
    VoxParseJsonConfig::configFolder = dir;
    VoxParseJsonConfig::printDebug = true;

    bool loaded = false;
    int result = 1;
    {
        platform::Engine engine(std::make_unique<platform::SimClock>(1.0 / 60.0));
        VoxParseJsonConfig::WaitForConfig([&loaded] { loaded = true; });
        // Frames until the reader is done or the game would quit. A fetch runs on a worker thread
        // and ends within its own time limit (10 s), so the frames wait for it in real time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!loaded && !engine.quit_requested() && std::chrono::steady_clock::now() < deadline) {
            engine.step();
            if (!loaded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (loaded && !engine.quit_requested()) {
            out << "configuration in " << dir << ": both files are valid\n";
            result = 0;
        } else if (engine.quit_requested()) {
            out << "configuration in " << dir << ": not valid (the game would quit)\n";
        } else {
            out << "configuration in " << dir << ": the reader did not finish\n";
        }
    }

    VoxParseJsonConfig::ResetForTests();
    log.remove_listener(listener);
    log.set_echo_to_stderr(true);
    return result;
}
