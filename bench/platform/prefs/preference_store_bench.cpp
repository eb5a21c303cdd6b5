// What a durable set costs next to a read, and how it grows with the size of the text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/base/log.h"
#include "platform/prefs/preference_store.h"

namespace {
namespace fs = std::filesystem;

// A store on a fresh file in the system's temporary folder, removed afterwards.
struct ScratchStore {
    fs::path dir = fs::temp_directory_path() / ("mr_prefs_bench_" + std::to_string(::getpid()));
    platform::PreferenceStore store;
    ScratchStore() {
        platform::Log::instance().set_echo_to_stderr(false);
        fs::remove_all(dir);
        fs::create_directories(dir);
        store.open(dir / "preferences.sqlite3");
    }
    ~ScratchStore() {
        store.close();
        fs::remove_all(dir);
    }
};

void BM_GetInt(benchmark::State& state) {
    ScratchStore s;
    s.store.set_int("best_spring", 42);
    for (auto _ : state) benchmark::DoNotOptimize(s.store.get_int("best_spring"));
}
BENCHMARK(BM_GetInt);

void BM_SetInt(benchmark::State& state) {  // one committed, fsynced transaction each
    ScratchStore s;
    int i = 0;
    for (auto _ : state) s.store.set_int("music_vol", ++i);
}
BENCHMARK(BM_SetInt);

void BM_SetString(benchmark::State& state) {
    ScratchStore s;
    std::string text(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        text[0] = static_cast<char>('a' + state.iterations() % 26);
        s.store.set_string("default_storage_configs", text);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetString)->Arg(16)->Arg(100 * 1024);

}  // namespace
