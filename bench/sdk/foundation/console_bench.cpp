// The console's record handler: each record scans the stored ones for its twins, so its cost grows
// with the number kept. The same work with 30 and with 300 (the default) stored records.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sdk/foundation/vox_logger.h"
#include "sdk/foundation/vox_logger_console.h"

namespace {

// Lines as the SDK writes them; `distinct` different texts, repeated in turn.
std::vector<std::string> lines(int distinct) {
    std::vector<std::string> out;
    for (int i = 0; i < distinct; ++i)
        out.push_back(
            "Statlane: SendEvent level_start {\"level\":\"japan\",\"attempt\":" + std::to_string(i) + "}");
    return out;
}

void run(benchmark::State& state, int distinct) {
    VoxLoggerConsole::ResetForTests();
    VoxLoggerConsole::lineSize = static_cast<std::int32_t>(state.range(0));
    const auto texts = lines(distinct);
    const std::string noTrace;
    const auto& logger = VoxLogger::Logger();
    std::size_t next = 0;
    for (int i = 0; i < VoxLoggerConsole::lineSize; ++i)  // full lists: every record replaces the oldest
        logger.HandleLog(texts[next++ % texts.size()], noTrace, LogType::Log);
    for (auto _ : state) {
        logger.HandleLog(texts[next++ % texts.size()], noTrace, LogType::Log);
        benchmark::DoNotOptimize(VoxLoggerConsole::logs->back());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["stored"] = static_cast<double>(VoxLoggerConsole::logs->size());
    state.counters["collapsed"] = static_cast<double>(VoxLoggerConsole::collapsedLogs->size());
    VoxLoggerConsole::ResetForTests();
}

// Every line different from the ones stored: the collapsed list is full too.
void BM_HandleLog_DistinctLines(benchmark::State& state) { run(state, 4096); }
// Eight lines over and over, as a chatty plug-in writes: the collapsed list holds eight.
void BM_HandleLog_RepeatedLines(benchmark::State& state) { run(state, 8); }

}  // namespace

BENCHMARK(BM_HandleLog_DistinctLines)->Arg(30)->Arg(300);
BENCHMARK(BM_HandleLog_RepeatedLines)->Arg(30)->Arg(300);
