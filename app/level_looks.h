#pragma once
// The colours of the eight levels, in card order: the one table that the level scene (sky, water,
// tiles, island) and the carousel's card pictures (their sky) are drawn from. Each level's water
// is chosen to set its tiles apart (a contrast of at least 3 to 1), and no two levels share a sky
// or a water.
#include <array>

#include "platform/base/math.h"

namespace app {

struct level_look {
    platform::Color sky;      // overhead, and at the top of the card
    platform::Color horizon;  // the sky at the horizon, and the card's sky lower down
    platform::Color tile;     // the path's tiles; a card without a picture is a plain rectangle of it
    platform::Color water;    // tints the water's light picture
    platform::Color island;   // the rock standing in the water
};

inline constexpr std::array<level_look, 8> level_looks{{
    // Spring: green tiles on a deep teal pond
    {{0.45f, 0.75f, 0.95f, 1},
     {0.85f, 0.95f, 0.80f, 1},
     {0.55f, 0.85f, 0.45f, 1},
     {0.10f, 0.36f, 0.45f, 1},
     {0.45f, 0.55f, 0.35f, 1}},
    // Summer: yellow tiles on a blue sea
    {{0.20f, 0.55f, 0.95f, 1},
     {1.00f, 0.90f, 0.60f, 1},
     {0.95f, 0.80f, 0.35f, 1},
     {0.05f, 0.38f, 0.62f, 1},
     {0.90f, 0.78f, 0.50f, 1}},
    // Autumn: orange tiles on a dusky plum pond
    {{0.55f, 0.45f, 0.40f, 1},
     {0.95f, 0.65f, 0.35f, 1},
     {0.85f, 0.45f, 0.20f, 1},
     {0.22f, 0.12f, 0.18f, 1},
     {0.50f, 0.32f, 0.20f, 1}},
    // Winter: snow-white tiles on a dark icy sea
    {{0.60f, 0.70f, 0.85f, 1},
     {0.95f, 0.97f, 1.00f, 1},
     {0.85f, 0.92f, 1.00f, 1},
     {0.12f, 0.20f, 0.34f, 1},
     {0.93f, 0.96f, 1.00f, 1}},
    // France: blue tiles on the river at night, nearly black and green
    {{0.15f, 0.25f, 0.60f, 1},
     {0.90f, 0.90f, 0.95f, 1},
     {0.30f, 0.40f, 0.85f, 1},
     {0.04f, 0.10f, 0.09f, 1},
     {0.55f, 0.52f, 0.48f, 1}},
    // England: red tiles on dark slate water
    {{0.40f, 0.45f, 0.50f, 1},
     {0.80f, 0.80f, 0.75f, 1},
     {0.75f, 0.20f, 0.25f, 1},
     {0.07f, 0.09f, 0.13f, 1},
     {0.40f, 0.45f, 0.35f, 1}},
    // Germany: red tiles on a dark peat lake
    {{0.25f, 0.25f, 0.30f, 1},
     {0.95f, 0.80f, 0.30f, 1},
     {0.80f, 0.20f, 0.15f, 1},
     {0.12f, 0.10f, 0.06f, 1},
     {0.30f, 0.40f, 0.28f, 1}},
    // Japan: pink-red tiles on a deep indigo sea
    {{0.95f, 0.75f, 0.80f, 1},
     {1.00f, 0.95f, 0.95f, 1},
     {0.90f, 0.35f, 0.45f, 1},
     {0.08f, 0.10f, 0.30f, 1},
     {0.35f, 0.30f, 0.32f, 1}},
}};

}  // namespace app
