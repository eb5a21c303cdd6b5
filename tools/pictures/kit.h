#pragma once
// Pieces several pictures share: skies, hills, clouds, flowers, leaves, snowflakes, trees, and the
// finish every carousel card gets.
#include <functional>

#include "tools/pictures/raster.h"
#include "tools/pictures/shapes.h"

namespace pictures::kit {

// The sky from `top` at the top edge to `bottom` at `horizon_y` (pixels), filling the canvas.
void sky(Canvas& c, Rgba top, Rgba bottom, float horizon_y);

// Ground below a rolling line around `base_y` (pixels), `amplitude` pixels up and down; `seed`
// picks the roll. Painted from `top` at its highest to `bottom` at the lower edge.
std::function<float(Vec)> hill_shape(float base_y, float amplitude, float seed);
void hills(Canvas& c, float base_y, float amplitude, float seed, Rgba top, Rgba bottom);

void glow(Canvas& c, Vec center, float radius, Rgba color);  // a soft disc fading out to `radius`
void cloud(Canvas& c, Vec center, float scale, Rgba color);
// A flower of `petals` round petals of `radius` around `center`, turned by `turn` radians.
void flower(Canvas& c, Vec center, float radius, int petals, float turn, Rgba petal, Rgba middle);
// A leaf `length` long pointing along `angle` radians from its stem at `base`.
void leaf(Canvas& c, Vec base, float length, float angle, Rgba color);
void snowflake(Canvas& c, Vec center, float radius, float turn, Rgba color);
// A pine of three tiers standing on `foot`, `height` pixels tall, with snow on its tiers.
void pine(Canvas& c, Vec foot, float height, Rgba needles, Rgba snow);
// Scattered small dots (stars, snow): `count` of them inside `area`, radii from `r0` to `r1`.
void dots(Canvas& c, Bounds area, int count, float r0, float r1, Rgba color, std::uint32_t seed);

// Every card's finish: a light inner frame, darkened edges and rounded corners.
void finish_card(Canvas& c);

}  // namespace pictures::kit
