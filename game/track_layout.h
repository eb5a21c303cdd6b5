#pragma once
// The path of a level as its ground map lays it out, without any scene objects: one tile per map
// character, each one unit after the previous one along the current direction, with the tile's
// type code, where it goes, where a slide or the assembling animation later moves it, and whether
// a checkpoint marker or a note belongs to it. The track builder turns this into tiles.
//
// Ground map alphabet: '!' turn, 'E' finish, 'C' checkpoint (all three toggle the direction),
// '.' plain, 'J' jump, 'M' assembling, 'S' slide; anything else is a stray tile that stays where
// its copy was made (the template tile's local position). A character is a Unicode code point;
// bytes that are not valid UTF-8 count one each.
//
// Positions are local under the level's tile parent. Placed tiles lie at y = -2. The direction
// starts along +z and a turn switches it to +x and back, so when the map begins with a turn or
// finish tile, tile k in its regular place has x + z = k: the level loop finds the tile under the
// player's object from that.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/math.h"

// Type codes stored per tile for the level loop and the tile actions.
namespace tile_code {
inline constexpr std::int32_t plain = 0;  // also a stray tile
inline constexpr std::int32_t turn = 1;   // also a checkpoint tile
inline constexpr std::int32_t assembling = 3;
inline constexpr std::int32_t jump = 4;
inline constexpr std::int32_t slide = 5;
inline constexpr std::int32_t finish = 9;
}  // namespace tile_code

struct track_tile {
    std::int32_t code = tile_code::plain;
    char symbol = 0;      // the map character; 0 for one outside ASCII
    bool placed = false;  // false: a stray tile, left at the template tile's local position
    platform::Vec3 position{0};
    // The visible piece's `_posTo` (where a slide or the assembling animation moves the tile);
    // left as the template's when not set.
    bool sets_pos_to = false;
    platform::Vec3 pos_to{0};
    // A checkpoint marker above the tile, and the side the object travels with after turning here
    // (true: along +x).
    bool checkpoint = false;
    platform::Vec3 marker_position{0};
    bool marker_side = false;
    bool note = false;  // a note of the track starts on this tile's grid tick
};

struct track_layout {
    std::vector<track_tile> tiles;
    std::vector<std::size_t> note_tiles;  // indices of the note tiles, in order
};

// Ticks per tile (one sixteenth note) for `cif` ticks per quarter note, truncated toward zero.
inline std::int32_t grid_step(std::int32_t cif) { return cif / 4; }

// Lays out `ground_map`. `template_position` is the template tile's local position (the first
// tile steps from it unless the map starts with a turn or finish tile). `note_starts` are the
// notes' start ticks in track order: a note marks the tile whose grid tick equals its start, and
// matching waits on a note that falls between grid ticks, so no later note matches either.
track_layout layout_track(std::string_view ground_map, const platform::Vec3& template_position,
                          std::int32_t cif, std::span<const std::int32_t> note_starts);
