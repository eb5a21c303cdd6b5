// Streaming a 16 MiB file:// download to a sink with curl's default receive buffer (16 KiB)
// against the 256 KiB one the SDK's file download asks for: what the larger reads save per byte.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/net/web_request.h"

namespace {

// Written on first use, removed when the program ends.
struct SampleFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("mr_net_bench_" + std::to_string(::getpid()))).string();
    SampleFile() { std::ofstream(path, std::ios::binary) << std::string(16 << 20, 'm'); }
    ~SampleFile() { std::filesystem::remove(path); }
};

const std::string& sample_file() {
    static const SampleFile file;
    return file.path;
}

void BM_StreamFile(benchmark::State& state) {
    platform::WebRequest request;
    request.url = "file://" + sample_file();
    request.buffer_bytes = state.range(0);
    std::size_t total = 0;
    for (auto _ : state) {
        std::size_t pieces = 0;
        const auto r = platform::web_request_to(request, [&](const char* data, std::size_t n) {
            benchmark::DoNotOptimize(data);
            total += n;
            ++pieces;
            return true;
        });
        if (!r.ok()) state.SkipWithError(r.error.c_str());
        state.counters["pieces"] = static_cast<double>(pieces);
    }
    state.SetBytesProcessed(static_cast<int64_t>(total));
}
BENCHMARK(BM_StreamFile)->Arg(0)->Arg(262144)->Unit(benchmark::kMillisecond);

}  // namespace
