// Regex costs that matter for reading note tracks: walking every match of a long text, the price of
// an unbounded look-behind next to the plain pattern, and JIT against the interpreter.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/text/regex.h"

namespace {

std::string note_track(int lines) {
    std::string text = "96 0 120 4\n";
    for (int i = 0; i < lines; ++i) {
        int tick = i * 48, note = 60 + i % 12;
        text += std::to_string(tick) + (i % 2 ? " Off" : " On") + " ch=1 n=" + std::to_string(note) +
                " v=" + (i % 2 ? "0" : "100") + "\n";
    }
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// All note numbers of a track with the match iterator (one match data block, no copies).
void BM_EachMatch(benchmark::State& state) {
    const std::string text = note_track(static_cast<int>(state.range(0)));
    const platform::Regex re("(?<=n=)(\\d+)\\s");
    for (auto _ : state) {
        std::size_t n = 0;
        for (const platform::MatchView& m : re.each(text)) n += m.size();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EachMatch)->Arg(1000)->Arg(8000);

// The same with a search on a copy of the rest of the text after every match.
void BM_SearchOnCopiedRest(benchmark::State& state) {
    const std::string text = note_track(static_cast<int>(state.range(0)));
    const platform::Regex re("(?<=n=)(\\d+)\\s");
    for (auto _ : state) {
        std::size_t n = 0;
        std::string rest = text;
        while (auto m = re.search(rest)) {
            n += m->size();
            rest = rest.substr(m->end());
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchOnCopiedRest)->Arg(1000)->Arg(8000);

// The start marker per line: "(?<=.*)On" runs through the look-behind callout, "On" does not.
void BM_MarkerPerLine(benchmark::State& state, const char* pattern) {
    const auto lines = lines_of(note_track(2000));
    const platform::Regex re(pattern);
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& line : lines) n += re.search(line).has_value();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK_CAPTURE(BM_MarkerPerLine, unbounded_lookbehind, "(?<=.*)On");
BENCHMARK_CAPTURE(BM_MarkerPerLine, plain, "On");

void BM_NoteNumberPerLine(benchmark::State& state) {
    const auto lines = lines_of(note_track(2000));
    platform::RegexOptions options;
    options.jit = state.range(0) != 0;
    const platform::Regex re("(?<=n=)(\\d+)\\s", options);
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& line : lines) n += re.search(line).has_value();
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(re.jit_compiled() ? "jit" : "interpreter");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_NoteNumberPerLine)->Arg(1)->Arg(0);

}  // namespace
