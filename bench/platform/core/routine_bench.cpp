// The cost of one frame's routine pass, per routine waiting on the next frame. Run with 1,000 and
// 10,000 routines: the per-routine figure should not grow with the count.
#include <benchmark/benchmark.h>

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace platform {
namespace {

struct Host : ComponentOf<Host> {};

Routine forever(long& ticks) {
    for (;;) {
        ++ticks;
        co_await next_frame();
    }
}

void BM_RoutinesWaitingOnFrames(benchmark::State& state) {
    Log::instance().set_echo_to_stderr(false);
    Engine engine(std::make_unique<SimClock>(1.0 / 60.0));
    auto& host = engine.create_object("host").add_component<Host>();
    long ticks = 0;
    const auto n = state.range(0);
    for (long i = 0; i < n; ++i) host.start_routine(forever(ticks));
    for (auto _ : state) engine.step();
    state.counters["ns_per_routine"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["resumes"] = static_cast<double>(ticks);
}
BENCHMARK(BM_RoutinesWaitingOnFrames)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
