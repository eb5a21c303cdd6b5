/*
 * Walks the ground map once and computes each tile's type, position and slide target without
 * touching the scene. The text is first split into one entry per character, so tile indices count
 * characters, not bytes. The walk carries the previous position, the direction, the last slide
 * tile's place, the next unmatched note and the tick, so a tile depends on those before it.
 */
#include "game/track_layout.h"

namespace {

using platform::Vec3;

// The map as one entry per character: ASCII kept, any other code point as 0 (a stray tile).
std::vector<char> map_characters(std::string_view text) {
    std::vector<char> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
            continue;
        }
        // a well-formed sequence is one character; a stray byte counts on its own
        const std::size_t len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
        std::size_t n = 1;
        while (n < len && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
        // A sequence cut short uses up only its first byte, and the bytes after it are looked at
        // afresh: E2 82 followed by 'J' gives 0, 0, 'J'.
        i += n == len ? len : 1;
        out.push_back(0);
    }
    return out;
}

// y is set, not taken from `prev`, so the template's height does not carry along the path.
Vec3 one_step(const Vec3& prev, bool along_x) {
    return along_x ? Vec3(prev.x + 1, -2, prev.z) : Vec3(prev.x, -2, prev.z + 1);
}

}  // namespace

track_layout layout_track(std::string_view ground_map, const Vec3& template_position, std::int32_t cif,
                          std::span<const std::int32_t> note_starts) {
    const std::vector<char> chars = map_characters(ground_map);
    const std::size_t n = chars.size();
    track_layout out;
    out.tiles.resize(n);

    const std::int32_t step = grid_step(cif);
    Vec3 prev = template_position;
    Vec3 slide = template_position;  // the last slide tile's place
    bool along_x = false;
    std::uint32_t tick = 0;  // wraps like the 32-bit counter it mirrors
    std::size_t next_note = 0;

    for (std::size_t k = 0; k < n; ++k) {
        track_tile& t = out.tiles[k];
        t.symbol = chars[k];
        t.placed = true;
        switch (chars[k]) {
            case '!':
            case 'E':
                t.position = k == 0 ? Vec3(0, -2, 0) : one_step(prev, along_x);
                t.code = chars[k] == '!' ? tile_code::turn : tile_code::finish;
                // Toggled after the position is taken, so a turn tile still lies along the old
                // direction. The map "!.." gives (0, -2, 0), (1, -2, 0), (2, -2, 0).
                along_x = !along_x;
                break;
            case 'C':
                t.checkpoint = true;
                // Read before the toggle below, so the negation is the direction after this tile.
                t.marker_side = !along_x;
                t.position = one_step(prev, along_x);
                t.marker_position = Vec3(t.position.x, 0, t.position.z);
                t.code = tile_code::turn;
                along_x = !along_x;
                break;
            case 'J':
                t.position = one_step(prev, along_x);
                t.code = tile_code::jump;
                break;
            case 'M':
                t.position = one_step(prev, along_x);
                t.sets_pos_to = true;
                t.pos_to = Vec3(t.position.x, -2, t.position.z);
                t.code = tile_code::assembling;
                break;
            case 'S':
                t.position = one_step(prev, along_x);
                t.code = tile_code::slide;
                slide = t.position;
                break;
            case '.': {
                t.position = one_step(prev, along_x);
                t.code = tile_code::plain;
                // Tiles 0 and 1 take their regular place; leaving here also keeps k - 1 from
                // wrapping at k = 0.
                if (k < 2) break;
                const Vec3& s = slide;
                // the two tiles after a slide tile lie off to either side of their regular
                // places (their `_posTo`); the slide moves them in. Later checks win.
                if (chars[k - 1] == 'S') {
                    t.sets_pos_to = true;
                    // Example along +x with the slide tile at (4, -2, 0): this tile waits at (5,
                    // -2, -2) and its target is (5, -2, 0).
                    if (along_x) {
                        t.position = Vec3(s.x + 1, -2, s.z - 2);
                        t.pos_to = Vec3(s.x + 1, -2, s.z);
                    } else {
                        t.position = Vec3(s.x - 2, -2, s.z + 1);
                        t.pos_to = Vec3(s.x, -2, s.z + 1);
                    }
                }
                // In the same example the second tile waits at (6, -2, 2), on the other side, and
                // its target is (6, -2, 0).
                if (k >= 3 && chars[k - 2] == 'S') {
                    t.sets_pos_to = true;
                    t.position = Vec3(s.x + 2, -2, s.z + 2);
                    t.pos_to = along_x ? Vec3(s.x + 2, -2, s.z) : Vec3(s.x, -2, s.z + 2);
                }
                // The third tile is measured from the slide tile because `prev` is the offset
                // second one: a step from (6, -2, 2) would give (7, -2, 2) instead of (7, -2, 0).
                if (k >= 3 && chars[k - 3] == 'S')
                    t.position = along_x ? Vec3(s.x + 3, -2, s.z) : Vec3(s.x, -2, s.z + 3);
                break;
            }
            default:
                t.placed = false;
                t.position = template_position;
                break;
        }
        prev = t.position;
        // With `cif` 480 a tile spans 120 ticks, so starts 0 and 240 mark tiles 0 and 2. A tile
        // takes at most one note.
        if (next_note < note_starts.size() && static_cast<std::int32_t>(tick) == note_starts[next_note]) {
            t.note = true;
            out.note_tiles.push_back(k);
            ++next_note;
        }
        tick += static_cast<std::uint32_t>(step);
    }
    return out;
}
