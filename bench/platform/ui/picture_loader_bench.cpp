// Reading a shipped card by its header only (headless runs) against decoding its pixels (a
// window), with the cache dropped before every read so each iteration reads the file.
#include <benchmark/benchmark.h>

#include "platform/ui/picture_loader.h"

namespace {

void read_card(benchmark::State& state, platform::PicturePixels mode) {
    platform::Resources resources;
    for (auto _ : state) {
        auto texture = platform::load_texture(resources, "card_0", mode);
        if (!texture) state.SkipWithError("content/pictures/card_0.png missing (make pictures)");
        benchmark::DoNotOptimize(texture);
        texture.reset();
        resources.assets().release_unused();
    }
}

void BM_CardSizeOnly(benchmark::State& state) { read_card(state, platform::PicturePixels::size_only); }
void BM_CardDecode(benchmark::State& state) { read_card(state, platform::PicturePixels::decode); }
BENCHMARK(BM_CardSizeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardDecode)->Unit(benchmark::kMicrosecond);

}  // namespace
