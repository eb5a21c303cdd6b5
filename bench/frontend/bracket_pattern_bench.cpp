// Finding the bracketed keys of an interface text: the table's nested pattern against the linear
// one that Localizator::Localize uses (they find the same keys).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/text/regex.h"

namespace {

const platform::Regex nested(R"((?<=\[)(\w*\s*\d*)*(?=\]))");
const platform::Regex linear(R"((?<=\[)[\w\s]*+(?=\]))");

// A panel text with keys, and one with an unclosed bracket before a long word (20 letters: the
// nested pattern gives up past about 24).
const std::string panel = "[victory] 57% / [best] 92% - [tap to start] ([share]) [progress hunting]";
const std::string unclosed = "[" + std::string(20, 'a') + "-and no closing bracket";

void count_keys(benchmark::State& state, const platform::Regex& re, const std::string& text) {
    for (auto _ : state) {
        std::size_t keys = 0;
        for (const auto& m : re.each(text)) keys += m.end() - m.begin() > 0 ? 1 : 0;
        benchmark::DoNotOptimize(keys);
    }
}

void BM_NestedPattern_Panel(benchmark::State& s) { count_keys(s, nested, panel); }
void BM_LinearPattern_Panel(benchmark::State& s) { count_keys(s, linear, panel); }
void BM_NestedPattern_Unclosed(benchmark::State& s) { count_keys(s, nested, unclosed); }
void BM_LinearPattern_Unclosed(benchmark::State& s) { count_keys(s, linear, unclosed); }

BENCHMARK(BM_NestedPattern_Panel);
BENCHMARK(BM_LinearPattern_Panel);
BENCHMARK(BM_NestedPattern_Unclosed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearPattern_Unclosed);

}  // namespace
