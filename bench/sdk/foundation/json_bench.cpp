// VoxJSON against nlohmann::json (parse and dump) on the same texts: a remote configuration of
// about 1 MB with many offers, and a small native message. Each VoxJSON run reports "ratio", its
// time over nlohmann's on the same document and operation, and every run "faults", the page faults
// per iteration (fresh memory touched). The two run one after the other rather than interleaved:
// interleaving large documents makes each pay for the other's freed memory.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/foundation/vox_json.h"
#include "tests/sdk/foundation/json_samples.h"

namespace {

const std::string& config_text() {
    static const std::string text = json_samples::make_config(1 << 20);
    return text;
}

const std::string& message_text() {
    static const std::string text =
        R"({"placement":"menu","type":"interstitial","status":"closed","duration":5.5})";
    return text;
}

const std::string& text_of(const benchmark::State& state) {
    return state.range(0) == 0 ? config_text() : message_text();
}

// Seconds per iteration of the nlohmann runs, by operation and document, for the ratio counters.
std::map<std::string, double>& nlohmann_seconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

// Runs `work` as the benchmark's loop and reports throughput; an nlohmann run records its time
// per iteration, a VoxJSON run reports ratio = its time / nlohmann's time on the same document
// (below 1: VoxJSON is faster) when that run came earlier in this process.
template <class Work>
void measure(benchmark::State& state, const std::string& operation, bool is_nlohmann, Work work) {
    using Clock = std::chrono::steady_clock;
    rusage u0{}, u1{};
    getrusage(RUSAGE_SELF, &u0);
    auto start = Clock::now();
    for (auto _ : state) work();
    getrusage(RUSAGE_SELF, &u1);
    state.counters["faults"] =
        static_cast<double>(u1.ru_minflt - u0.ru_minflt) / static_cast<double>(state.iterations());
    double per_iteration =
        std::chrono::duration<double>(Clock::now() - start).count() / static_cast<double>(state.iterations());
    std::string key = operation + "/" + std::to_string(state.range(0));
    if (is_nlohmann) {
        nlohmann_seconds()[key] = per_iteration;
    } else if (auto it = nlohmann_seconds().find(key); it != nlohmann_seconds().end()) {
        state.counters["ratio"] = per_iteration / it->second;
    }
    state.SetLabel(state.range(0) == 0 ? "config" : "message");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text_of(state).size()));
}

void BM_Decode_Nlohmann(benchmark::State& state) {
    const std::string& text = text_of(state);
    measure(state, "decode", true, [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); });
}

void BM_Decode_VoxJSON(benchmark::State& state) {
    const std::string& text = text_of(state);
    if (!VoxJSON::JsonDecode(text)) state.SkipWithError("the document does not decode");
    measure(state, "decode", false, [&] { benchmark::DoNotOptimize(VoxJSON::JsonDecode(text)); });
}

void BM_Encode_Nlohmann(benchmark::State& state) {
    const auto value = nlohmann::json::parse(text_of(state));
    measure(state, "encode", true, [&] { benchmark::DoNotOptimize(value.dump()); });
}

void BM_Encode_VoxJSON(benchmark::State& state) {
    const auto value = *VoxJSON::JsonDecode(text_of(state));
    measure(state, "encode", false, [&] { benchmark::DoNotOptimize(VoxJSON::JsonEncode(value)); });
}

// Argument 0: the ~1 MB configuration; 1: the native message. nlohmann first, for the ratios.
BENCHMARK(BM_Decode_Nlohmann)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode_VoxJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode_Nlohmann)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode_VoxJSON)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
