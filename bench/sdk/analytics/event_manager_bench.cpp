// The analytics facade's cost per call:
//   - LogEvent(name, data) with 8 entries through the desktop mock bridge and through the Android
//     bridge into the host's Java service (a JVM in this process);
//   - 10,000 events logged before the load, kept, and sent by the load, against the same 10,000
//     sent by a facade that is already loaded.
// Lines go to the engine log (history kept, no echo), as in the game; the bridges' debug mode is off.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/core/engine.h"
#include "platform/java/java_bridge.h"
#include "sdk/analytics/android_bridge.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/analytics/lines_bridges.h"
#include "sdk/analytics/native_bridge.h"
#include "sdk/foundation/vox_parse_json_config.h"

namespace {

using Statlane::Dictionary;
using Statlane::EventManager;
using Statlane::NativeBridge;

Dictionary eight_entries() {
    Dictionary d;
    for (int i = 0; i < 8; ++i) d.set("param_" + std::to_string(i), "value_" + std::to_string(i));
    return d;
}

// A fresh "process" with an engine whose facade has not loaded yet; the configuration is the
// shipped one.
struct Process {
    Process() {
        platform::Log::instance().set_echo_to_stderr(false);
        VoxParseJsonConfig::ResetForTests();
        EventManager::ResetForTests();
        NativeBridge::ResetForTests();
        VoxParseJsonConfig::configFolder = (std::filesystem::path(MR_CONTENT_DIR) / "raw").string();
        engine = std::make_unique<platform::Engine>(std::make_unique<platform::SimClock>(1.0 / 60.0));
    }
    ~Process() {
        engine.reset();
        EventManager::ResetForTests();
        NativeBridge::ResetForTests();
        VoxParseJsonConfig::ResetForTests();
    }
    // The facade's first frame reads the configuration and loads it.
    bool load() {
        engine->create_object("EventManager").add_component<EventManager>();
        engine->step();
        return static_cast<bool>(EventManager::Instance);
    }
    std::unique_ptr<platform::Engine> engine;
};

void BM_LogEventWithData_Mock(benchmark::State& state) {
    Process process;
    NativeBridge::Use(std::make_unique<Statlane::MockBridge>());
    if (!process.load()) return state.SkipWithError("the facade did not load");
    Dictionary data = eight_entries();
    for (auto _ : state) EventManager::LogEvent("level_start", &data);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEventWithData_Mock);

void BM_LogEventWithData_Android(benchmark::State& state) {
    platform::settings::unset("native_log");  // the service keeps its record in memory only
    std::string why;
    if (!platform::jvm_available(&why)) return state.SkipWithError(("no JVM: " + why).c_str());
    const auto service = platform::JavaClass::bind(Statlane::AndroidBridge::EVENT_GENERATOR_CLASS);
    service.call_static_void("reset", "()V");
    service.call_static_void("setRecordFile", "(Ljava/lang/String;)V", {""});

    Process process;
    NativeBridge::Use(std::make_unique<Statlane::AndroidBridge>());
    if (!process.load() || !Statlane::AndroidBridge::eventGenerator)
        return state.SkipWithError("the facade did not load or bind the service");
    Dictionary data = eight_entries();
    long calls = 0;
    for (auto _ : state) {
        EventManager::LogEvent("level_start", &data);
        if (++calls % 10000 == 0) {  // the service's in-memory record would grow without end
            state.PauseTiming();
            service.call_static_void("clearRecord", "()V");
            state.ResumeTiming();
        }
    }
    const auto recorded = service.call_static_int("recordSize", "()I");
    state.counters["recorded"] = static_cast<double>(recorded);
    service.call_static_void("reset", "()V");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEventWithData_Android);

// Events logged before the load are kept, then the load sends them (plus its own start-up: the
// configuration read and the bridge's start).
void BM_KeptThenSentByTheLoad(benchmark::State& state) {
    const auto events = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        {
            Process process;
            NativeBridge::Use(std::make_unique<Statlane::MockBridge>());
            state.ResumeTiming();
            for (long i = 0; i < events; ++i) EventManager::LogEvent("LogOpenMenu");
            if (!process.load()) return state.SkipWithError("the facade did not load");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_KeptThenSentByTheLoad)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same events sent by a facade that has already loaded.
void BM_SentWhileLoaded(benchmark::State& state) {
    const auto events = state.range(0);
    Process process;
    NativeBridge::Use(std::make_unique<Statlane::MockBridge>());
    if (!process.load()) return state.SkipWithError("the facade did not load");
    for (auto _ : state)
        for (long i = 0; i < events; ++i) EventManager::LogEvent("LogOpenMenu");
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_SentWhileLoaded)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
