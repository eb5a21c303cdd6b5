// The carousel cards, 512 x 768, one per level, their skies in the level's own colours (the table
// of app/level_looks.h), and the grey card of levels to come. No text: titles are drawn over them.
#include "app/level_looks.h"
#include "tools/pictures/kit.h"
#include "tools/pictures/pictures.h"

namespace pictures {

using namespace sdf;
using namespace kit;

namespace {

// Card width, used where things are scattered across the card. The height, 768, is written out
// where it is needed.
constexpr float W = 512;

Rgba rgba(platform::Color c) { return {c.r, c.g, c.b, c.a}; }

// The card's sky in its level's colours, overhead to the horizon at `horizon_y`.
void level_sky(Canvas& c, int level, float horizon_y) {
    // The index is not checked. The cards below pass 0 to 7, so the table needs at least eight
    // entries, in the same order as the cards.
    const auto& look = app::level_looks[static_cast<std::size_t>(level)];
    sky(c, rgba(look.sky), rgba(look.horizon), horizon_y);
}

}  // namespace

// Like the other cards, this one is painted back to front: the sky first, later fills over earlier
// ones, and finish_card last. A shape is a function of a point that is below zero inside the
// shape, and y grows downwards.
void draw_card_spring(Canvas& c) {
    level_sky(c, 0, 540);
    glow(c, {390, 150}, 150, hex(0xfff6c8, 0.8f));
    c.fill([](Vec p) { return circle(p, {390, 150}, 46); }, hex(0xfff3b0));
    cloud(c, {140, 170}, 0.9f, hex(0xffffff, 0.95f));
    cloud(c, {330, 300}, 0.6f, hex(0xffffff, 0.9f));
    hills(c, 520, 22, 1.0f, hex(0xa9dc8e), hex(0x86c66e));
    hills(c, 610, 30, 4.0f, hex(0x8cd973), hex(0x4f9c3c));
    // a cherry branch reaching in from the left, in bloom
    const Rgba bark = hex(0x6b4331);
    const std::vector<std::pair<Vec, Vec>> limbs{{{-10, 300}, {150, 340}}, {{150, 340}, {300, 318}},
                                                 {{300, 318}, {420, 350}}, {{150, 340}, {230, 420}},
                                                 {{300, 318}, {360, 260}}, {{60, 320}, {110, 250}}};
    for (std::size_t i = 0; i < limbs.size(); ++i) {
        // The order of limbs sets their thickness: the first is the main bough at 11, the next two
        // get 7 and the side twigs 4.5.
        const float r = i == 0 ? 11.0f : (i < 3 ? 7.0f : 4.5f);
        const auto [a, b] = limbs[i];
        // One roomy box, centred on the limb's middle, serves all six limbs; the longest spans
        // just 160 by 40.
        c.fill([=](Vec p) { return segment(p, a, b, r); }, bark, around((a + b) * 0.5f, {260, 120}));
    }
    // The fixed seed repeats the same scatter on each run, which the promise of identical bytes
    // rests on. Blossoms and petals share this generator, so one more draw in the first loop would
    // move everything drawn after it.
    Random rnd(7);
    const Vec blossoms[] = {{150, 328}, {200, 352}, {250, 322}, {300, 305}, {340, 340}, {395, 338},
                            {425, 360}, {228, 410}, {195, 388}, {360, 262}, {335, 290}, {110, 252},
                            {90, 290},  {40, 305},  {270, 345}, {380, 310}, {440, 335}};
    for (Vec b : blossoms) {
        const float r = rnd.range(10, 15);
        const Rgba petal = rnd.uniform() < 0.5f ? hex(0xf7a8c4) : hex(0xfbc6d8);
        flower(c, b, r, 5, rnd.range(0, 2 * pi), petal, hex(0xe0557f));
    }
    // petals on the wind
    for (int i = 0; i < 22; ++i) {
        // Braces evaluate their values from left to right, so x is drawn before y with any
        // compiler.
        const Vec at{rnd.range(20, W - 20), rnd.range(380, 700)};
        const float a = rnd.range(0, pi), r = rnd.range(4, 7);
        c.fill(
            [=](Vec p) {
                // The point is moved and turned into the petal's own frame, so an upright ellipse
                // at the origin is enough. Its longer half axis is r, so a box of r either way
                // holds it at any angle.
                return ellipse(rotated(p - at, a), {0, 0}, {r, r * 0.6f});
            },
            hex(0xf9b4cc, 0.9f), around(at, {r, r}));
    }
    finish_card(c);
}

void draw_card_summer(Canvas& c) {
    level_sky(c, 1, 470);
    const Vec sun{256, 330};
    glow(c, sun, 230, hex(0xfff0b0, 0.9f));
    for (int i = 0; i < 16; ++i) {
        // Sixteen rays stand 22.5 degrees apart. Their tips alternate between 170 and 210 from the
        // sun's centre, which is why the box below reaches 215. Their feet at 95 leave a gap of
        // about 13 around the disc of 82.
        const float a = 2 * pi * i / 16;
        const std::vector<Vec> ray{polar(sun, 95, a - 0.07f), polar(sun, 170 + (i % 2) * 40.0f, a),
                                   polar(sun, 95, a + 0.07f)};
        c.fill([&](Vec p) { return polygon(p, ray); }, hex(0xfff2c0, 0.45f), around(sun, {215, 215}));
    }
    // The bright centre sits 20 left of and 20 above the middle. The far edge of the disc is then
    // 82 + 28 = 110 away from it, so the gradient's radius of 110 ends just there.
    c.fill([=](Vec p) { return circle(p, sun, 82); },
           radial(sun - Vec{20, 20}, 110, hex(0xfffbe0), hex(0xffc83c)), around(sun, {85, 85}));
    // the sea, with the sun's path on it and waves
    const auto sea = [](Vec p) { return 470 - p.y; };
    // The shape is the distance to the horizon at y 470: -130 at y 600, so everything below the
    // line is filled. The box starts two pixels higher to leave room for the edge.
    c.fill(sea, linear({0, 470}, {0, 660}, hex(0x2a9ad6), hex(0x0f5f9e)), {0, 468, 512, 768});
    Random rnd(11);
    for (int i = 0; i < 40; ++i) {
        const float y = rnd.range(480, 650);
        // Glints grow towards the viewer. The factor is 40 / 120 at y 480, making 8 to 30 about 3
        // to 10, and 1.75 at y 650, making it 14 to 52.
        const float half = rnd.range(8, 30) * (y - 440) / 120;
        // The path widens as well, from 45 either side of the middle at y 480 to 130 at y 650.
        const float x = 256 + rnd.range(-1, 1) * (40 + (y - 470) * 0.5f);
        c.fill(
            [=](Vec p) {
                return segment(p, {x - half, y}, {x + half, y}, 1.8f);
            },
            hex(0xfff2b0, 0.75f), around({x, y}, {half, 3}));
    }
    for (int i = 0; i < 30; ++i) {
        const float y = rnd.range(485, 650), x = rnd.range(0, W), half = rnd.range(6, 20);
        c.fill(
            [=](Vec p) {
                return segment(p, {x - half, y}, {x + half, y}, 1.4f);
            },
            hex(0xffffff, 0.35f), around({x, y}, {half, 3}));
    }
    // a sail far out
    const std::vector<Vec> sail{{100, 400}, {100, 462}, {70, 462}};
    // Starts at x 104 where the other sail ends at 100, leaving a gap 4 wide between them.
    const std::vector<Vec> sail2{{104, 410}, {104, 462}, {128, 462}};
    c.fill([&](Vec p) { return unite(polygon(p, sail), polygon(p, sail2)); }, hex(0xffffff),
           {60, 395, 135, 470});
    c.fill([](Vec p) { return box(p, {100, 468}, {26, 4}, 3); }, hex(0x7a4a2a), {60, 460, 135, 476});
    // the beach in front
    c.fill([](Vec p) { return (660 - 18 * std::sin(p.x * 0.012f + 0.5f)) - p.y; },
           linear({0, 640}, {0, 768}, hex(0xf7d98a), hex(0xe9bd5c)), {0, 630, 512, 768});
    // Taking the absolute value and subtracting 3 turns the edge of the beach into a band reaching
    // 3 above and below it. The wave formula has to stay the same as the beach's, or the foam
    // leaves the shoreline.
    c.fill([](Vec p) { return std::fabs((660 - 18 * std::sin(p.x * 0.012f + 0.5f)) - p.y) - 3; },
           hex(0xffffff, 0.7f), {0, 630, 512, 690});
    finish_card(c);
}

void draw_card_autumn(Canvas& c) {
    level_sky(c, 2, 560);
    glow(c, {150, 470}, 260, hex(0xffcf7a, 0.75f));
    hills(c, 540, 25, 2.0f, hex(0xc9844a), hex(0xa35f33));
    hills(c, 640, 28, 5.5f, hex(0xb0582a), hex(0x7a3a1c));
    // foot is the point where the trunk meets the ground, and size multiplies the tree's lengths,
    // so one recipe draws all three.
    struct Tree {
        Vec foot;
        float size;
        Rgba crown;
    };
    const Tree trees[] = {{{110, 600}, 1.0f, hex(0xe0662a)},
                          {{400, 585}, 1.2f, hex(0xd9452b)},
                          {{265, 630}, 0.8f, hex(0xf0a030)}};
    for (const auto& t : trees) {
        const float s = t.size;
        const std::vector<Vec> trunk{{t.foot.x - 9 * s, t.foot.y},
                                     {t.foot.x + 9 * s, t.foot.y},
                                     {t.foot.x + 4 * s, t.foot.y - 150 * s},
                                     {t.foot.x - 4 * s, t.foot.y - 150 * s}};
        // One box serves trunk and crown. At size 1 the crown reaches 55 + 46 = 101 sideways,
        // within the 110 allowed; larger circles need a larger box.
        const Bounds b = around(t.foot - Vec{0, 150 * s}, {110 * s, 160 * s});
        c.fill([&](Vec p) { return polygon(p, trunk); }, hex(0x4a2c1d), b);
        // The crown's centre lies 20 * s above the top of the trunk, so its middle circle of 62 *
        // s hides the trunk's end.
        const Vec o = t.foot - Vec{0, 170 * s};
        const auto crown = [=](Vec p) {
            float d = circle(p, o, 62 * s);
            // The 14 * s grows with the tree as the circles do, so the joins between them keep
            // pace with its size.
            d = blend(d, circle(p, o + Vec{-55 * s, 25 * s}, 44 * s), 14 * s);
            d = blend(d, circle(p, o + Vec{55 * s, 20 * s}, 46 * s), 14 * s);
            d = blend(d, circle(p, o + Vec{0, 45 * s}, 50 * s), 14 * s);
            return d;
        };
        c.fill(crown,
               linear(o - Vec{40 * s, 60 * s}, o + Vec{40 * s, 90 * s}, lighter(t.crown, 0.25f),
                      scaled(t.crown, 0.75f)),
               b);
    }
    // falling leaves
    Random rnd(23);
    // The four entries match the % 4 that picks one below; a colour added here needs that number
    // changed too.
    const Rgba colours[] = {hex(0xe8742c), hex(0xd23c25), hex(0xf2b134), hex(0xb5461e)};
    for (int i = 0; i < 20; ++i) {
        const Vec at{rnd.range(20, W - 20), rnd.range(60, 720)};
        leaf(c, at, rnd.range(20, 34), rnd.range(0, 2 * pi), colours[rnd.next() % 4]);
    }
    finish_card(c);
}

void draw_card_winter(Canvas& c) {
    level_sky(c, 3, 560);
    dots(c, {0, 0, 512, 560}, 90, 1.2f, 3.2f, hex(0xffffff, 0.9f), 31);
    hills(c, 545, 20, 3.0f, hex(0xe3edfa), hex(0xc6d6ee));
    // The pines come between the two hill lines: they stand in front of the far one, and the near
    // one covers whatever it overlaps of them.
    pine(c, {70, 585}, 190, hex(0x2f5d6e), hex(0xf7fbff));
    pine(c, {140, 600}, 140, hex(0x356a7a), hex(0xf7fbff));
    pine(c, {440, 590}, 210, hex(0x2b5566), hex(0xf7fbff));
    hills(c, 650, 24, 0.5f, hex(0xffffff), hex(0xd6e3f5));
    snowflake(c, {280, 250}, 90, 0.2f, hex(0xffffff, 0.95f));
    snowflake(c, {110, 130}, 42, 0.5f, hex(0xffffff, 0.85f));
    snowflake(c, {420, 130}, 34, 0.1f, hex(0xffffff, 0.85f));
    snowflake(c, {400, 420}, 28, 0.7f, hex(0xffffff, 0.8f));
    snowflake(c, {170, 400}, 22, 0.3f, hex(0xffffff, 0.8f));
    // Painted after the hills so that snow shows against the ground too; the first flakes lie
    // behind the hills.
    dots(c, {0, 560, 512, 768}, 40, 1.0f, 2.5f, hex(0xffffff, 0.9f), 37);
    finish_card(c);
}

void draw_card_france(Canvas& c) {
    level_sky(c, 4, 640);
    dots(c, {0, 0, 512, 330}, 70, 0.8f, 2.2f, hex(0xffffff, 0.9f), 41);
    glow(c, {256, 700}, 330, hex(0xffe0c0, 0.55f));
    // the iron tower: legs with an arch between them, two platforms, a slender top and its mast
    const Rgba iron = hex(0x1c2347);
    // Kept as a named function because the lattice below needs the same outline again.
    const auto tower = [](Vec p) {
        const std::vector<Vec> legs{{130, 700}, {382, 700}, {300, 520}, {212, 520}};
        // The ellipse cut out of the legs is centred at y 705, just under their feet, and reaches
        // up 115, so the arch has its crown at y 590. The middle section is cut in the same way,
        // its arch topping out at y 460.
        float d = cut(polygon(p, legs), ellipse(p, {256, 705}, {78, 115}));
        d = unite(d, box(p, {256, 520}, {62, 8}, 2));
        const std::vector<Vec> middle{{214, 515}, {298, 515}, {276, 390}, {236, 390}};
        d = unite(d, cut(polygon(p, middle), ellipse(p, {256, 520}, {26, 60})));
        d = unite(d, box(p, {256, 390}, {30, 6}, 2));
        const std::vector<Vec> top{{238, 386}, {274, 386}, {260, 170}, {252, 170}};
        d = unite(d, polygon(p, top));
        d = unite(d, box(p, {256, 172}, {9, 6}, 2));
        d = unite(d, segment(p, {256, 170}, {256, 120}, 2));
        return d;
    };
    c.fill(tower, linear({0, 120}, {0, 700}, hex(0x2a3366), iron), {120, 110, 392, 712});
    // the lattice catches the last light
    c.fill(
        [&](Vec p) {
            // Diagonal stripes repeat every 14 in x + y. At (256, 305) the remainder of 1561 is 7,
            // so the value is -0.8, the middle of a stripe; remainders between 6.2 and 7.8 are
            // inside.
            const float lattice = std::fabs(std::fmod(p.x + p.y + 1000, 14.0f) - 7) - 0.8f;
            // Adding 3 shrinks the tower's outline by that much, which keeps the stripes off its
            // edge.
            return meet(tower(p) + 3, lattice);
        },
        hex(0x8090d0, 0.35f), {120, 110, 392, 712});
    // These points repeat the heights of the two platforms, the small top box and the mast's tip
    // in tower, and must move with them.
    for (Vec at : {Vec{256, 520}, Vec{256, 390}, Vec{256, 172}, Vec{256, 120}})
        glow(c, at, 22, hex(0xffd27a, 0.9f));
    // the city's roofs and lights along the lower edge
    c.fill(
        [](Vec p) {
            // floor gives a whole column of 38 pixels the same number and so one flat roof: column
            // 0 stands at y 690, column 1 at about 698. The roofs stay between y 672 and 708.
            const float step = std::floor(p.x / 38);
            const float h = 690 + 18 * std::sin(step * 2.7f);
            return h - p.y;
        },
        hex(0x141a38), {0, 660, 512, 768});
    dots(c, {10, 700, 502, 760}, 45, 1.2f, 2.4f, hex(0xffd27a, 0.9f), 43);
    finish_card(c);
}

void draw_card_england(Canvas& c) {
    level_sky(c, 5, 620);
    cloud(c, {120, 150}, 1.1f, hex(0xb8bec4));
    cloud(c, {400, 230}, 0.9f, hex(0xc8ccd0));
    cloud(c, {300, 90}, 0.7f, hex(0xd0d4d8));
    // the clock tower: shaft, clock stage, belfry, spire
    const Rgba stone = hex(0x6e5f4b);
    const auto tower = [](Vec p) {
        // A box is given by its centre and half sizes, so the shaft runs from y 310 to 730. The
        // parts above overlap a little, such as the belfry ending at 242 below the clock stage's
        // top at 240, so no seam shows between them.
        float d = box(p, {256, 520}, {44, 210});
        d = unite(d, box(p, {256, 300}, {56, 60}, 2));
        d = unite(d, box(p, {256, 226}, {50, 16}, 2));
        const std::vector<Vec> spire{{206, 212}, {306, 212}, {256, 70}};
        d = unite(d, polygon(p, spire));
        for (float x : {204.0f, 308.0f}) d = unite(d, segment(p, {x, 240}, {x, 205}, 4));
        return d;
    };
    c.fill(tower, linear({200, 0}, {312, 0}, hex(0x8a7a62), stone), {190, 60, 322, 740});
    // arched belfry openings and the shaft's long windows
    for (float x : {232.0f, 256.0f, 280.0f})
        c.fill(
            [=](Vec p) {
                // The circle sits on the box's top edge at y 224 and has the box's half width as
                // its radius, which makes a round-headed arch.
                return unite(box(p, {x, 232}, {6, 8}), circle(p, {x, 224}, 6));
            },
            hex(0x2b2620), {200, 210, 312, 245});
    for (float x : {230.0f, 256.0f, 282.0f})
        for (float y : {400.0f, 480.0f, 560.0f, 640.0f})
            c.fill(
                [=](Vec p) {
                    // The corner radius equals the half width, so the windows get fully round
                    // ends.
                    return box(p, {x, y}, {5, 26}, 5);
                },
                hex(0x3c3328, 0.8f), {200, 360, 312, 680});
    // the clock face and its hands
    const Vec clock{256, 300};
    c.fill([=](Vec p) { return circle(p, clock, 42); }, hex(0xd9b65c), around(clock, {44, 44}));
    // Painted over the gold disc of 42, this face of 36 leaves a rim 6 wide showing.
    c.fill([=](Vec p) { return circle(p, clock, 36); }, radial(clock, 40, hex(0xfff8e0), hex(0xeee0b8)),
           around(clock, {44, 44}));
    for (int i = 0; i < 12; ++i) {
        const float a = 2 * pi * i / 12;
        c.fill([=](Vec p) { return segment(p, polar(clock, 28, a), polar(clock, 33, a), 1.5f); },
               hex(0x2b2620), around(clock, {40, 40}));
    }
    c.fill(
        [=](Vec p) {
            // The hands are 26 and 18 long, so both end short of the hour marks, which begin at
            // 28.
            return unite(segment(p, clock, polar(clock, 26, -pi / 2 + 0.3f), 2.2f),
                         segment(p, clock, polar(clock, 18, 0.9f), 3));
        },
        hex(0x2b2620), around(clock, {40, 40}));
    // the long hall at its foot
    c.fill(
        [](Vec p) {
            // Painted after the tower, so the hall hides the shaft from y 640 down and with it the
            // lower half of the last row of windows.
            float d = 640 - p.y;
            // The posts start at y 645, five below the roof line, so that they join the hall
            // without a gap.
            for (float x = 8; x < 512; x += 44) d = unite(d, segment(p, {x, 645}, {x, 610}, 4));
            return d;
        },
        hex(0x5e503f), {0, 600, 512, 768});
    // a red double-decker passing by
    const auto bus = [](Vec p) { return box(p, {330, 690}, {120, 44}, 14); };
    c.fill(bus, linear({0, 646}, {0, 734}, hex(0xd63a44), hex(0xa8232d)), {200, 640, 460, 740});
    for (float y : {672.0f, 708.0f})
        for (float x = 232; x < 440; x += 40)
            c.fill(
                [=](Vec p) {
                    return box(p, {x, y}, {14, 9}, 3);
                },
                hex(0xf4f0e0, 0.9f), {200, 640, 460, 740});
    // The wheels are centred two pixels below the body's lower edge at y 734, so about half of
    // each shows under it.
    for (float x : {262.0f, 400.0f}) {
        c.fill([=](Vec p) { return circle(p, {x, 736}, 16); }, hex(0x222222), around({x, 736}, {17, 17}));
        c.fill([=](Vec p) { return circle(p, {x, 736}, 6); }, hex(0x999999), around({x, 736}, {7, 7}));
    }
    finish_card(c);
}

void draw_card_germany(Canvas& c) {
    level_sky(c, 6, 600);
    dots(c, {0, 0, 512, 300}, 50, 0.8f, 2.0f, hex(0xffffff, 0.8f), 53);
    // a crescent moon
    c.fill(
        [](Vec p) {
            // The second circle is 4 smaller and shifted right and up, so what remains is a
            // crescent whose thick side faces lower left.
            return cut(circle(p, {110, 120}, 40), circle(p, {128, 106}, 36));
        },
        hex(0xfff4d0), {60, 70, 160, 170});
    // mountains with snow on their heads
    const std::vector<Vec> range{{-10, 600}, {90, 380},  {170, 470}, {280, 330}, {390, 460},
                                 {450, 400}, {530, 520}, {530, 620}, {-10, 620}};
    // The outline runs from x -10 to 530, past both sides of the card, so the slopes meet the
    // card's edges without an end showing.
    c.fill([&](Vec p) { return polygon(p, range); }, linear({0, 330}, {0, 600}, hex(0x5a6478), hex(0x3a4052)),
           {0, 320, 512, 630});
    // The snow is the part of the range above a wavy line between y 396 and 424. The line moves
    // with x, so height alone does not decide: at x 450 it lies at about 396, and the peak of 400
    // there stays bare.
    c.fill([&](Vec p) { return meet(polygon(p, range), p.y - (410 + 14 * std::sin(p.x * 0.08f))); },
           hex(0xe6ecf5), {0, 320, 512, 470});
    // the hill and the castle on it
    c.fill(
        [](Vec p) {
            // The centre lies below the card, at y 800, so just the cap of the ellipse shows, with
            // its top at y 590.
            return ellipse(p, {256, 800}, {330, 210});
        },
        linear({0, 590}, {0, 768}, hex(0x2f3d2a), hex(0x1c2619)), {0, 580, 512, 768});
    const Rgba roof = hex(0xcc3326);
    const auto walls = [](Vec p) {
        float d = box(p, {256, 560}, {150, 50});
        d = unite(d, box(p, {256, 470}, {40, 110}));  // the keep
        d = unite(d, box(p, {130, 500}, {24, 90}));   // towers
        d = unite(d, box(p, {382, 510}, {22, 80}));
        d = unite(d, box(p, {190, 520}, {18, 60}));
        // Nineteen teeth, 10 wide with gaps of 6. They reach down to y 512, two below the top of
        // the wall at 510, so they are joined to it.
        for (float x = 110; x <= 402; x += 16) d = unite(d, box(p, {x, 506}, {5, 6}));  // battlements
        return d;
    };
    c.fill(walls, linear({106, 0}, {406, 0}, hex(0xf5efe2), hex(0xc8bea8)), {100, 340, 412, 612});
    // top and base are y values, so top is the smaller one; half is half the width at the base.
    struct Cone {
        float x, top, base, half;
    };
    // The cones are matched to the towers in walls. Their bases lie 2 below the tower tops, as 362
    // against 360 for the keep, and are wider than the towers, 48 against 40, which gives
    // overhanging eaves. Moving a tower means moving its cone.
    for (Cone k : {Cone{256, 290, 362, 48}, Cone{130, 340, 412, 30}, Cone{382, 360, 432, 28},
                   Cone{190, 400, 462, 22}}) {
        const std::vector<Vec> cone{{k.x, k.top}, {k.x + k.half, k.base}, {k.x - k.half, k.base}};
        c.fill([&](Vec p) { return polygon(p, cone); },
               linear({k.x - k.half, 0}, {k.x + k.half, 0}, lighter(roof, 0.2f), scaled(roof, 0.75f)),
               around({k.x, (k.top + k.base) / 2}, {k.half, (k.base - k.top) / 2}));
        c.fill(
            [&](Vec p) {
                return segment(p, {k.x, k.top}, {k.x, k.top - 16}, 1.5f);
            },
            hex(0x333333), around({k.x, k.top - 8}, {3, 10}));
    }
    // lit windows
    for (Vec at : {Vec{256, 400}, Vec{240, 440}, Vec{272, 440}, Vec{130, 450}, Vec{382, 470}, Vec{190, 500},
                   Vec{300, 550}, Vec{330, 550}, Vec{210, 560}, Vec{360, 570}})
        c.fill(
            [=](Vec p) {
                // The box spans 3 above to 9 below the given point, and the circle caps it with
                // the same width, reaching 7 above.
                return unite(box(p, at + Vec{0, 3}, {4, 6}), circle(p, at - Vec{0, 3}, 4));
            },
            hex(0xffd45a), around(at, {6, 10}));
    c.fill(
        [](Vec p) {
            return unite(box(p, {256, 596}, {16, 16}), circle(p, {256, 580}, 16));
        },
        hex(0x3a2a1c), {236, 560, 276, 614});
    finish_card(c);
}

void draw_card_japan(Canvas& c) {
    level_sky(c, 7, 560);
    glow(c, {330, 230}, 150, hex(0xffe6e0, 0.8f));
    c.fill([](Vec p) { return circle(p, {330, 230}, 70); }, hex(0xe8506a), {255, 155, 405, 305});
    // the mountain, its slopes curving out to the plain, and its snow cap
    const auto mountain = [](Vec p) {
        const float x = std::fabs(p.x - 256);
        const float top = 300, plain = 560;
        // Near the axis the slope is gentle, falling 12 over the first 40 pixels. From there, at
        // the same height, the power curve takes over: 170 from the axis it is at 0.5 to the power
        // 0.75, about 0.59, so y is about 459. min holds the curve at the plain farther out.
        const float h =
            x < 40 ? top + x * 0.3f
                   : top + 12 + (plain - top - 12) * std::pow(std::min((x - 40) / 260.0f, 1.0f), 0.75f);
        // The factor leaves the outline where it is, since zero stays zero; it just makes the
        // value change more slowly across the edge.
        return (h - p.y) * 0.6f;
    };
    c.fill(mountain, linear({0, 300}, {0, 560}, hex(0x7a86b8), hex(0x9aa6cc)), {0, 290, 512, 570});
    // Reuses the mountain's shape above a wavy line between y 358 and 382, so the cap follows the
    // slopes exactly.
    c.fill([&](Vec p) { return meet(mountain(p), p.y - (370 + 12 * std::sin(p.x * 0.11f))); }, hex(0xffffff),
           {100, 290, 412, 400});
    // a still lake with the gate standing before it
    c.fill([](Vec p) { return 560 - p.y; }, linear({0, 560}, {0, 768}, hex(0xc8c0e0), hex(0x8a86c0)),
           {0, 558, 512, 768});
    Random rnd(61);
    for (int i = 0; i < 26; ++i) {
        const float y = rnd.range(570, 740), x = rnd.range(0, W), half = rnd.range(10, 30);
        c.fill(
            [=](Vec p) {
                return segment(p, {x - half, y}, {x + half, y}, 1.2f);
            },
            hex(0xffffff, 0.4f), around({x, y}, {half, 3}));
    }
    const Rgba red = hex(0xe0485a);
    const auto gate = [](Vec p) {
        const std::vector<Vec> left{{168, 700}, {188, 700}, {184, 250}, {172, 250}};
        const std::vector<Vec> right{{324, 700}, {344, 700}, {340, 250}, {328, 250}};
        float d = unite(polygon(p, left), polygon(p, right));
        d = unite(d, box(p, {256, 300}, {122, 9}, 2));  // nuki
        d = unite(d, box(p, {256, 262}, {7, 30}));      // the tablet post
        // kasagi: a beam that sweeps up at both ends
        const float lift = 0.0009f * (p.x - 256) * (p.x - 256);
        // Subtracting the squared offset from the height bends the beam upwards: its middle is at
        // y 238, and 160 out, where lift is 23, at 215. The second term ends it at 160 either
        // side.
        d = unite(d, meet(std::fabs(p.y + lift - 238) - 11, std::fabs(p.x - 256) - 160));
        return d;
    };
    c.fill(gate, linear({0, 200}, {0, 700}, red, scaled(red, 0.8f)), {80, 180, 432, 712});
    c.fill(
        [](Vec p) {
            // The same curve as in the beam below, so the dark cap runs along it. At the middle
            // the cap ends at y 229 and the beam starts at 227, so they overlap, and the cap is 4
            // longer at each end.
            const float lift = 0.0009f * (p.x - 256) * (p.x - 256);
            return meet(std::fabs(p.y + lift - 224) - 5, std::fabs(p.x - 256) - 164);
        },
        hex(0x2a2228), {80, 180, 432, 250});
    // 178 and 334 are the middles of the gate's two feet.
    for (float x : {178.0f, 334.0f})
        c.fill([=](Vec p) { return box(p, {x, 698}, {15, 8}, 2); }, hex(0x2a2228), {150, 680, 362, 712});
    // blossom petals drifting across
    for (int i = 0; i < 24; ++i) {
        const Vec at{rnd.range(20, W - 20), rnd.range(60, 740)};
        const float a = rnd.range(0, pi), r = rnd.range(4, 7);
        c.fill(
            [=](Vec p) {
                return ellipse(rotated(p - at, a), {0, 0}, {r, r * 0.6f});
            },
            hex(0xffd0dc, 0.95f), around(at, {r, r}));
    }
    finish_card(c);
}

void draw_card_coming_soon(Canvas& c) {
    // This card has no entry in the look table, so its greys are given here. The horizon at 768
    // stretches the gradient over the whole card.
    sky(c, hex(0x6b6b78), hex(0x4a4a55), 768);
    // Slanted stripes repeat every 64 and are 28 wide, both measured along x. At the top edge, x
    // 16 makes the remainder 32 and the value -14, the middle of a stripe.
    c.fill([](Vec p) { return std::fabs(std::fmod(p.x + p.y * 0.6f + 2000, 64.0f) - 32) - 14; },
           hex(0xffffff, 0.04f));
    const Vec mid{256, 400};
    glow(c, mid, 260, hex(0x9a9aa8, 0.6f));
    // a padlock: shackle, body, keyhole
    const Rgba steel = hex(0xc9cbd4);
    c.fill(
        [=](Vec p) {
            // The ring is kept above y 380 only. The body's top is at 370 and is painted later, so
            // it hides the ends of the shackle.
            return meet(ring(p, mid - Vec{0, 60}, 70, 14), p.y - (mid.y - 20));
        },
        linear(mid - Vec{80, 0}, mid + Vec{80, 0}, lighter(steel, 0.3f), scaled(steel, 0.7f)),
        around(mid - Vec{0, 60}, {90, 90}));
    const auto body = [=](Vec p) { return box(p, mid + Vec{0, 60}, {110, 90}, 22); };
    const auto hole = [=](Vec p) {
        const std::vector<Vec> slot{{mid.x - 10, mid.y + 60},
                                    {mid.x + 10, mid.y + 60},
                                    {mid.x + 16, mid.y + 110},
                                    {mid.x - 16, mid.y + 110}};
        // The slot starts inside the circle, which reaches down to mid.y + 72, so the two read as
        // one keyhole.
        return unite(circle(p, mid + Vec{0, 50}, 22), polygon(p, slot));
    };
    c.fill([&](Vec p) { return body(p) + 0; }, hex(0x000000, 0.35f), around(mid + Vec{6, 72}, {120, 100}),
           10);
    // The keyhole is cut out of the gold, not painted on it, so the dark layer from the fill just
    // before shows through.
    c.fill([&](Vec p) { return cut(body(p), hole(p)); },
           linear(mid - Vec{0, 30}, mid + Vec{0, 150}, hex(0xe2c56a), hex(0xb0892e)),
           around(mid + Vec{0, 60}, {112, 92}));
    c.fill([&](Vec p) { return std::fabs(body(p) + 6) - 1.5f; }, hex(0xfff0b8, 0.5f),
           around(mid + Vec{0, 60}, {112, 92}));
    finish_card(c);
}

}  // namespace pictures
