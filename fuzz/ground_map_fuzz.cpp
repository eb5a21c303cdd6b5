// The ground map (game/track_layout) on any text, with a clock and note start ticks taken from
// the front of the input: one tile per character, each note tile a real tile, in order.
#include <vector>

#include "fuzz/fuzz_input.h"
#include "game/track_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    fuzz::Input in(data, size);
    // the clock: a shipped one mostly, now and then any 16-bit value (0 and negative included)
    static const std::int32_t clocks[] = {96, 480, 4, 1, 0, -96};
    const std::uint8_t c = in.byte();
    const std::int32_t cif = c < 200 ? clocks[c % 6]
                                     : static_cast<std::int16_t>(in.byte() << 8 | in.byte());
    std::vector<std::int32_t> starts(in.below(32));
    std::int32_t tick = 0;
    for (auto& s : starts) {
        tick += static_cast<std::int8_t>(in.byte()) * 6;  // mostly rising, now and then back
        s = tick;
    }
    const track_layout layout = layout_track(in.rest_text(), platform::Vec3{0.5f, -2.0f, 1.0f}, cif, starts);
    std::size_t previous = 0;
    for (std::size_t k = 0; k < layout.note_tiles.size(); ++k) {
        const std::size_t i = layout.note_tiles[k];
        if (i >= layout.tiles.size() || !layout.tiles[i].note) fuzz::broken("a note tile that is no note tile");
        if (k > 0 && i <= previous) fuzz::broken("note tiles out of order");
        previous = i;
    }
    if (layout.tiles.size() > in.rest_text().size()) fuzz::broken("more tiles than map characters");
    return 0;
}
