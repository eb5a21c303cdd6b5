// VoxJSON against nlohmann::json (parse and dump) on the same texts: a remote configuration of
// about 1 MB with many offers, and a small native message. Each VoxJSON run reports "ratio", its
// time over nlohmann's on the same document and operation. The two run one after the other rather
// than interleaved: interleaving large documents makes each pay for the other's freed memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/foundation/vox_json.h"

namespace {

// Deterministic pseudo-random numbers, so every run measures the same document.
struct Lcg {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

std::string offer_id(int i) { return "offer_" + std::to_string(1000 + i); }

// A configuration like the one the configuration server sends: interstitial offers with button
// texts in ten languages, mark switches, cycles and start interstitials, plus a second provider.
std::string make_config(std::size_t target_bytes) {
    static const char* languages[] = {"EN", "DE", "IT", "ES", "PT", "FR", "ZH", "JA", "RU", "KO"};
    static const char* texts[] = {
        "Play now",           "Jetzt spielen",      "Gioca ora",
        "Juega ya",           "Jogue agora",        "Jouer",
        "\u7acb\u5373\u73a9", "\u4eca\u3059\u3050", "\u0418\u0433\u0440\u0430\u0442\u044c",
        "\\\"Go\\\"\\n"};
    Lcg rng;
    std::string offers;
    std::string keys;
    int count = 0;
    // Cycles and start interstitials add about 7 bytes per offer.
    while (offers.size() + keys.size() + static_cast<std::size_t>(count) * 7 < target_bytes) {
        if (count) offers += ",";
        offers += "\"" + offer_id(count) + "\":{\"interval\":" + std::to_string(10 + rng.below(300)) +
                  ",\"weight\":" + std::to_string(rng.below(10000) / 100.0) +
                  ",\"enabled\":" + (rng.below(2) ? "true" : "false") +
                  ",\"url\":\"https://promo.example/app/" + std::to_string(rng.next()) +
                  "?src=menu&slot=" + std::to_string(rng.below(8)) + "\",\"video\":null,\"size\":[" +
                  std::to_string(rng.below(2000)) + "," + std::to_string(rng.below(2000)) +
                  "],\"button_text\":{";
        for (int l = 0; l < 10; ++l) {
            if (l) offers += ",";
            offers += std::string("\"") + languages[l] + "\":\"" + texts[(l + rng.below(3)) % 10] + "\"";
        }
        offers += "},\"schedule\":{\"from\":" + std::to_string(1700000000 + rng.below(1000000)) +
                  ",\"days\":[1,2,3,4,5],\"scale\":-1.25e-3}}";
        if (count) keys += ",";
        keys += "\"mark_" + std::to_string(count) + "\":" + (rng.below(3) ? "true" : "false");
        ++count;
    }
    std::string cycles;
    for (int c = 0; c < count / 20; ++c) {
        if (c) cycles += ",";
        cycles += "[";
        for (int k = 0; k < 8; ++k) cycles += (k ? ",\"" : "\"") + offer_id(rng.below(count)) + "\"";
        cycles += "]";
    }
    std::string starts;
    for (int s = 0; s < count / 10; ++s) starts += (s ? ",\"" : "\"") + offer_id(rng.below(count)) + "\"";
    return "{\"offers\":{\"version\":42,\"config\":{\"Interstitial\":{" + offers +
           "},\"InterstitialKeys\":{" + keys + "},\"Cycles\":[" + cycles + "],\"StartInterstitial\":[" +
           starts +
           "],\"InterstitialOnSessions\":[{\"Cycles\":1,\"StartInterstitial\":0},{\"Cycles\":2}]}},"
           "\"balancer\":{\"version\":7,\"config\":{\"timeout\":10.5,\"hosts\":[\"a\",\"b\"]}}}";
}

const std::string& config_text() {
    static const std::string text = make_config(1 << 20);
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
    auto start = Clock::now();
    for (auto _ : state) work();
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
