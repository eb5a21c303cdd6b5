// The remote configuration step against the development server (in this process, on loopback):
// - ConfigStep/PromptServer: one whole step (read app_config.json, POST, store, report versions)
//   against a server that answers at once;
// - SilentServer/*: the CPU time the calling thread spends (getrusage) while a server says nothing
//   until the time limit, waiting on the transfer as the client does, and checking a polled
//   request on every turn of a loop, as a busy wait would. cpu_per_wall is CPU seconds per second
//   waited: near 0 for the first, near 1 (a whole core) for the second.
// Run: build/bench/adsched_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "platform/net/web_request.h"
#include "sdk/adsched/gcc_configs_handler.h"
#include "sdk/analytics/event_manager.h"
#include "tools/server/dev_server.h"

namespace {

namespace fs = std::filesystem;
constexpr double kSilentSeconds = 0.5;  // how long each silent wait lasts

double thread_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A development server on a free port with a configuration at /api/v1/get-config and a silent /silent,
// and an engine whose raw files name it.
struct Stand {
    Stand() {
        platform::Log::instance().set_echo_to_stderr(false);
        write(dir / "site" / "config.json",
              R"({"offers":{"version":"2","config":{}},"balancer":{"version":"2","config":{}}})");
        write(
            dir / "content" / "raw" / "app_config.json",
            R"({"acs":{"options":[{"provider":"offers"},{"provider":"balancer"}],"main_acs_domain":"http://127.0.0.1:)" +
                std::to_string(port()) + R"(","reserve_acs_domain":"r"}})");
        platform::settings::set("prefs_file", (dir / "prefs.sqlite3").string());
        engine.resources().add_folder(dir / "content");
    }
    ~Stand() {
        server.stop();
        runner.join();
        platform::settings::unset("prefs_file");
        fs::remove_all(dir);
    }
    int port() {
        if (port_ == 0) {
            port_ = server.bind();
            runner = std::thread([this] { server.run(); });
        }
        return port_;
    }
    static mosaic_server::Options options(const fs::path& dir) {
        mosaic_server::Options o;
        o.folder = dir / "site";
        o.port = 0;
        std::string error;
        o.faults["/silent"] = *mosaic_server::Fault::parse("hang", error);
        return o;
    }
    platform::WebRequest silent_request() {
        platform::WebRequest r;
        r.method = "POST";
        r.url = "http://127.0.0.1:" + std::to_string(port()) + "/silent";
        r.timeout_ms = static_cast<long>(kSilentSeconds * 1000);
        return r;
    }

    fs::path dir = fs::temp_directory_path() / ("gcc_bench_" + std::to_string(::getpid()));
    mosaic_server::DevServer server{options(dir)};
    int port_ = 0;
    std::thread runner;
    platform::Engine engine;
};

Stand& stand() {
    static Stand s;
    return s;
}

void ConfigStep_PromptServer(benchmark::State& state) {
    stand().port();
    for (auto _ : state) {
        GCCconfigsHandler::ResetForTests();
        Statlane::EventManager::ResetForTests();
        GCCconfigsHandler::GCCConfigs();
        if (GCCconfigsHandler::default_storage_configs_load == "error")
            state.SkipWithError("the request failed");
    }
}
BENCHMARK(ConfigStep_PromptServer)->Unit(benchmark::kMillisecond)->UseRealTime();

template <class Wait>
void measure_silent_wait(benchmark::State& state, Wait wait) {
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const auto request = stand().silent_request();
        const double cpu_before = thread_cpu_seconds();
        const auto begin = std::chrono::steady_clock::now();
        const auto keep = wait(request);  // whatever the wait leaves behind goes after the measurement
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        cpu += thread_cpu_seconds() - cpu_before;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
    state.counters["cpu_per_wall"] = cpu / wall;
}

// The client's way: curl sleeps on the socket until an answer or the time limit.
void SilentServer_WaitOnTheTransfer(benchmark::State& state) {
    measure_silent_wait(state, [](const platform::WebRequest& request) {
        const auto r = platform::web_request(request);
        benchmark::DoNotOptimize(r.timed_out);
        return std::shared_ptr<void>();
    });
}
BENCHMARK(SilentServer_WaitOnTheTransfer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

// A loop that checks the request and the clock on every turn until done or past the limit.
void SilentServer_BusyWait(benchmark::State& state) {
    measure_silent_wait(state, [](platform::WebRequest request) {
        const auto limit = std::chrono::duration<double>(kSilentSeconds);
        request.timeout_ms = 0;  // the loop keeps the time
        const auto r = platform::AsyncWebRequest::start(request);
        const auto begin = std::chrono::steady_clock::now();
        while (!r->is_done())
            if (std::chrono::steady_clock::now() - begin > limit) break;
        benchmark::DoNotOptimize(r->is_done());
        return std::shared_ptr<void>(r);  // its worker is let go after the measurement
    });
}
BENCHMARK(SilentServer_BusyWait)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

}  // namespace
