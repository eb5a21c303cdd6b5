// Note-track pairing: the forward scan against the one-pass pairing on made-up tracks of 1k, 10k
// and 100k event lines (chords, overlaps, velocity-0 ends, 1% odd lines, 1% of starts never ended).
// Each size is generated once; its set-up checks that both ways give the same result.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "game/note_track.h"
#include "tests/game/note_track_gen.h"

namespace {

struct sample {
    std::string text;
    std::string mismatch;  // why the two ways disagree; empty when they agree
    std::size_t notes = 0;
};

const sample& track(std::size_t lines) {
    static std::map<std::size_t, sample> made;
    auto [it, fresh] = made.try_emplace(lines);
    if (fresh) {
        track_shape shape;
        shape.lines = lines;
        shape.seed = 7;
        shape.crlf = true;
        shape.messy = true;
        shape.lost_end = 0.01;
        shape.tickless = false;
        shape.odd = 0.01;
        it->second.text = generate_track(shape);
        const auto ours = note_track::parse(it->second.text);
        const auto reference = note_track::parse_reference(it->second.text);
        if (!ours.ok())
            it->second.mismatch = "track does not read: " + ours.error;
        else if (ours.error != reference.error || ours.ratio != reference.ratio ||
                 ours._wayNotes != reference._wayNotes)
            it->second.mismatch = "the pairing and the forward scan disagree";
        it->second.notes = ours._wayNotes.size();
    }
    return it->second;
}

template <note_track_result (*Parse)(std::string_view)>
void run(benchmark::State& state) {
    const auto& t = track(static_cast<std::size_t>(state.range(0)));
    if (!t.mismatch.empty()) {
        state.SkipWithError(t.mismatch.c_str());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(Parse(t.text));
    state.counters["notes"] = static_cast<double>(t.notes);
    state.counters["ns_per_line"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_forward_scan(benchmark::State& state) { run<&note_track::parse_reference>(state); }
void BM_pairing(benchmark::State& state) { run<&note_track::parse>(state); }

}  // namespace

BENCHMARK(BM_forward_scan)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_pairing)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
