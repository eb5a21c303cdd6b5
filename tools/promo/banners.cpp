/*
 * Renders a short video advert for each listed level and a JSON list that points at the videos.
 * Building the art for a banner does the costly work once: it loads the font, paints the level's
 * card into a pixel buffer and renders the excerpt of the song. The encoder then asks for frames
 * by index, and each frame is worked out from that index and the prepared data alone, painted from
 * back to front. The JSON is written last, after all the videos have succeeded.
 */
#include "tools/promo/banners.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/level_looks.h"
#include "tools/charting/audio_renderer.h"
#include "tools/charting/composer.h"
#include "tools/charting/level_style.h"
#include "tools/pictures/kit.h"
#include "tools/pictures/pictures.h"
#include "tools/pictures/raster.h"

namespace promo {

using pictures::Canvas;
using pictures::Rgba;
using pictures::Vec;
namespace sdf = pictures::sdf;

namespace {

// An absolute path: on a machine without this font the Font constructor throws, and write_banners
// reports it as an error.
constexpr const char* title_font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* game_name = "Mosaic Realm";

Rgba rgba(platform::Color c, float a = 1) { return {c.r, c.g, c.b, a}; }

// Cubic ease: fast at first, then settling, so 0.5 gives 0.875. The clamp holds it at 0 before an
// animation starts and at 1 after it ends, so callers can pass any time.
float ease_out(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

void draw_card(int look, Canvas& c) {
    using Draw = void (*)(Canvas&);
    // The same index also picks the colours in app::level_looks, so both orders must agree. The
    // order differs from share_folders, where France comes third.
    static constexpr Draw cards[] = {pictures::draw_card_spring, pictures::draw_card_summer,
                                     pictures::draw_card_autumn, pictures::draw_card_winter,
                                     pictures::draw_card_france, pictures::draw_card_england,
                                     pictures::draw_card_germany, pictures::draw_card_japan};
    if (look < 0 || look >= static_cast<int>(std::size(cards))) throw std::runtime_error("no card for that level");
    cards[look](c);
}

// The song's excerpt the banner plays: `seconds` from the song's first chorus, faded at both ends.
std::vector<float> banner_sound(const std::string& level, const VideoSpec& spec, double& beat_seconds) {
    const charting::LevelStyle* style = charting::find_level(level);
    if (!style) throw std::runtime_error("no shipped level named " + level);
    const charting::Song song = charting::compose(*style);
    beat_seconds = 60.0 / song.bpm;
    const double seconds = static_cast<double>(spec.frames) / spec.fps;
    const int first = song.preview_tick;
    // Rounded up, so the ticks cover at least the whole clip.
    const int span = static_cast<int>(std::ceil(seconds / song.seconds_per_tick()));
    // Only the notes of the excerpt are put into a new song, so the rest is not rendered.
    charting::Song part;
    part.name = song.name;
    part.bpm = song.bpm;
    part.cif = song.cif;
    part.beats_per_bar = song.beats_per_bar;
    part.voices = song.voices;
    for (const auto& n : song.notes)
        if (n.tick >= first && n.tick < first + span) {
            // Shifts the note so that the excerpt begins at tick 0. A note that started before the
            // excerpt is left out, even if it would still be sounding.
            auto moved = n;
            moved.tick -= first;
            part.notes.push_back(moved);
        }
    part.length_ticks = span + song.bar_ticks();  // room for the last notes to ring out
    charting::RenderOptions options;
    options.sample_rate = spec.sample_rate;
    charting::Audio audio = charting::render_song(part, options);
    // Widened to 64 bits before multiplying, since frames times sample rate can outgrow an int.
    // For example, 240 frames at 30 per second and 48000 samples per second give 384000.
    const auto frames = static_cast<std::int64_t>(spec.frames) * spec.sample_rate / spec.fps;
    // Cuts the sound back to the exact length of the video, dropping the extra bar added above.
    audio = charting::excerpt(audio, 0, frames, 0.02, 0.6);
    // Comes after the cut, so the level is set from what the banner plays and not from the dropped
    // tail.
    charting::normalize(audio, 0.8f);
    // A member of a local object is not moved implicitly on return; without the move the samples
    // would be copied.
    return std::move(audio.samples);
}

}  // namespace

const std::vector<Banner>& banners() {
    // The level name selects the song and is printed on the card, while the number selects the
    // card and the colours. The two have to be changed together.
    static const std::vector<Banner> list{
        {"spring_banner.mp4", "Spring", 0, "https://mosaicrealm.example/levels/spring",
         "https://store.mosaicrealm.example/apps/mosaic-realm?level=spring"},
        {"japan_banner.mp4", "Japan", 7, "https://mosaicrealm.example/levels/japan",
         "https://store.mosaicrealm.example/apps/mosaic-realm?level=japan"},
    };
    return list;
}

// Text in one face: glyph coverage from stb_truetype composited into the canvas.
struct BannerArt::Font {
    // The font info keeps pointing into these bytes, so they must stay in place, unchanged, for as
    // long as the font is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};

    explicit Font(const char* path) {
        std::ifstream in(path, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(in), {});
        // The empty check has to come first, because the stb calls read the data straight away.
        if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
            throw std::runtime_error(std::string("cannot read the font ") + path);
    }
    // Adds up advances and kerning just as draw does, so text centred by this width lands where it
    // is expected.
    float width(const std::string& text, float px) const {
        const float scale = stbtt_ScaleForPixelHeight(&info, px);
        float w = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info, text[i], &advance, &bearing);
            w += static_cast<float>(advance) * scale;
            if (i + 1 < text.size())
                w += static_cast<float>(stbtt_GetCodepointKernAdvance(&info, text[i], text[i + 1])) * scale;
        }
        return w;
    }
    // ASCII `text` with its baseline starting at `at`.
    void draw(Canvas& c, const std::string& text, Vec at, float px, Rgba color) const {
        const float scale = stbtt_ScaleForPixelHeight(&info, px);
        float x = at.x;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The pen is split into a whole pixel and a remainder: at x = 10.3 the glyph is
            // rasterised with a shift of 0.3 and placed from pixel 10. This keeps letter spacing
            // even and sliding text smooth.
            const float whole = std::floor(x);
            int w = 0, h = 0, ox = 0, oy = 0;
            unsigned char* glyph = stbtt_GetCodepointBitmapSubpixel(&info, scale, scale, x - whole, 0, text[i], &w,
                                                                      &h, &ox, &oy);
            // The offsets lead from the pen to the bitmap's top left corner; oy is usually
            // negative, as glyphs rise above the baseline and y runs down. A space has an empty
            // bitmap, so the loops below do nothing.
            const int gx = static_cast<int>(whole) + ox, gy = static_cast<int>(std::round(at.y)) + oy;
            for (int y = 0; y < h; ++y)
                for (int xx = 0; xx < w; ++xx) {
                    const int px_x = gx + xx, px_y = gy + y;
                    const unsigned char cover = glyph[y * w + xx];
                    // Canvas::blend does not check its coordinates, so pixels outside are dropped
                    // here. This matters for the title, which slides in from above the top edge.
                    if (cover && px_x >= 0 && px_y >= 0 && px_x < c.width() && px_y < c.height())
                        c.blend(px_x, px_y, color, static_cast<float>(cover) / 255.0f);
                }
            stbtt_FreeBitmap(glyph, nullptr);
            int advance = 0, bearing = 0;
            stbtt_GetCodepointHMetrics(&info, text[i], &advance, &bearing);
            x += static_cast<float>(advance) * scale;
            if (i + 1 < text.size())
                x += static_cast<float>(stbtt_GetCodepointKernAdvance(&info, text[i], text[i + 1])) * scale;
        }
    }
    // With a soft dark shadow under it, readable on any sky.
    void draw_shadowed(Canvas& c, const std::string& text, Vec at, float px, Rgba color) const {
        draw(c, text, at + Vec{1.5f, 2}, px, {0, 0, 0, 0.45f});
        draw(c, text, at, px, color);
    }
};

// Throws when the font, the card or the level cannot be found, so a constructed object is ready to
// draw.
BannerArt::BannerArt(const Banner& banner, const VideoSpec& spec)
    : banner_(banner), spec_(spec), font_(std::make_unique<Font>(title_font)) {
    Canvas card(512, 768);
    draw_card(banner.look, card);
    card_w_ = card.width();
    card_h_ = card.height();
    // Kept as straight 8-bit pixels, so a frame only samples the card instead of painting it
    // again.
    card_ = card.rgba8();
    // Also sets beat_, which the timing in draw divides by.
    sound_ = banner_sound(banner.level, spec, beat_);
}

// Defined here because destroying the unique_ptr needs the complete Font type.
BannerArt::~BannerArt() = default;

void BannerArt::draw(int index, std::vector<std::uint8_t>& rgba8) const {
    const auto& look = app::level_looks[static_cast<std::size_t>(banner_.look)];
    const float W = static_cast<float>(spec_.width), H = static_cast<float>(spec_.height);
    const float k = H / 270.0f;  // the layout is made for 480 × 270 and scales with the height
    const float t = static_cast<float>(index) / static_cast<float>(spec_.fps);
    const float beat = static_cast<float>(beat_);
    // Runs from 0 to just under 1 within each beat; the glow and the button both pulse with it.
    const float beat_phase = std::fmod(t, beat) / beat;
    Canvas c(spec_.width, spec_.height);

    // sky and water, the water's light lines drifting towards the viewer
    const float horizon = 112 * k;
    pictures::kit::sky(c, rgba(look.sky), rgba(look.horizon), horizon);
    // A half-plane: the distance is negative below the horizon. The bounds start one row higher to
    // leave room for the smoothed edge.
    c.fill([=](Vec p) { return horizon - p.y; },
           pictures::linear({0, horizon}, {0, H}, pictures::lighter(rgba(look.water), 0.25f), rgba(look.water)),
           {0, static_cast<int>(horizon) - 1, spec_.width, spec_.height});
    for (int line = 0; line < 7; ++line) {
        const float y = horizon + std::fmod(static_cast<float>(line) * 26 * k + t * 18 * k, H - horizon);
        const float half = (40 + 12 * static_cast<float>(line % 3)) * k;
        const float x = std::fmod(static_cast<float>(line) * 137 * k, W * 0.6f) + 20 * k;
        c.fill([=](Vec p) { return sdf::segment(p, {x, y}, {x + 2 * half, y}, 1.2f * k); },
               pictures::with_alpha(pictures::lighter(rgba(look.water), 0.6f), 0.35f));
    }
    pictures::kit::glow(c, {W * 0.55f, horizon * 0.45f}, (70 + 8 * (1 - beat_phase)) * k, {1, 1, 0.9f, 0.55f});

    // the path: diamonds along turns left and right, the ball hopping one tile an eighth note
    const float step = 28 * k;
    // The path is rebuilt for each frame, so the seed must depend on the banner alone; a seed that
    // varied would make the tiles jump between frames.
    pictures::Random random(0x5eedu + static_cast<std::uint32_t>(banner_.look));
    std::vector<Vec> tiles{{0, 0}};
    float dir = 1;
    // The interpolation below reads tile at + 1, so the path must be longer than the clip's hops.
    // 80 tiles are enough for up to 79 hops, which is 19.75 seconds at 120 beats per minute.
    while (tiles.size() < 80) {
        const int run = 2 + static_cast<int>(random.next() % 4);
        // Moving 0.7071 of a step on each axis makes the diagonal one step long. A run has 2 to 5
        // tiles before the path turns.
        for (int i = 0; i < run; ++i) tiles.push_back(tiles.back() + Vec{dir * step * 0.7071f, -step * 0.7071f});
        dir = -dir;
    }
    // Two hops per beat. At 120 beats per minute and t = 0.6 this is 2.4: the ball has left tile 2
    // and is 0.4 of the way to tile 3.
    const float hops = t / (beat / 2);
    const int at = static_cast<int>(hops);
    const float frac = hops - static_cast<float>(at);
    const Vec here = tiles[at] + (tiles[at + 1] - tiles[at]) * frac;
    const Vec ball_screen{150 * k, 200 * k};
    const Rgba tile = rgba(look.tile);
    // Three tiles back is enough, because a tile has faded out completely once the ball is 2.5
    // hops past it.
    for (int j = std::max(0, at - 3); j < std::min(static_cast<int>(tiles.size()), at + 10); ++j) {
        // The ball keeps its place on screen and the path moves beneath it.
        const Vec s = ball_screen + (tiles[j] - here);
        // tiles behind the ball sink and fade
        const float behind = std::clamp(hops - static_cast<float>(j) - 0.5f, 0.0f, 2.0f) / 2;
        // With hops at 2.4, tile 1 has behind = (2.4 - 1 - 0.5) / 2 = 0.45, so it has sunk by 7.2
        // k and lost 45% of its opacity.
        const Vec pos = s + Vec{0, behind * 16 * k};
        // and the far ones fade into the sky under the title
        const float alpha = (1 - behind) * std::clamp((pos.y - 40 * k) / (60 * k), 0.0f, 1.0f);
        if (alpha <= 0) continue;
        const float r = step * 0.5f;
        const auto diamond = [=](Vec p) {
            // The factor turns the sum of the axis distances into the true distance to a slanted
            // side, so the smoothed edge stays one pixel wide.
            return (std::abs(p.x - pos.x) + std::abs(p.y - pos.y) - r) * 0.7071f;
        };
        // The same diamond 5 k lower. Painted first and darker, it shows below the top face as the
        // tile's thickness; the bounds are made taller to include it.
        const auto side = [=](Vec p) {
            const Vec q = p - Vec{0, 5 * k};
            return (std::abs(q.x - pos.x) + std::abs(q.y - pos.y) - r) * 0.7071f;
        };
        const pictures::Bounds box = pictures::around(pos, {r, r + 6 * k});
        c.fill(side, pictures::with_alpha(pictures::scaled(tile, 0.62f), alpha), box);
        c.fill(diamond, pictures::with_alpha(tile, alpha), box);
        // Adding to the distance shrinks the shape, which leaves a rim of the plain tile colour
        // around a lighter face.
        c.fill([=](Vec p) { return diamond(p) + 3 * k; }, pictures::with_alpha(pictures::lighter(tile, 0.3f), alpha),
               box);
    }
    // Zero at the start and end of a hop and 14 k halfway. The shadow stays on the ground while
    // the ball rises.
    const float lift = 14 * k * std::sin(3.14159265f * frac);
    c.fill([=](Vec p) { return sdf::ellipse(p, ball_screen, Vec{9, 4} * k); }, Rgba{0, 0, 0, 0.3f},
           pictures::around(ball_screen, Vec{10, 5} * k));
    // The 8 k is the ball's radius, so at zero lift its lowest point touches the tile's centre.
    const Vec ball = ball_screen - Vec{0, 8 * k + lift};
    c.fill([=](Vec p) { return sdf::circle(p, ball, 8 * k); },
           pictures::radial(ball - Vec{3, 3} * k, 11 * k, {1, 1, 1, 1}, {0.82f, 0.86f, 0.95f, 1}),
           pictures::around(ball, Vec{8, 8} * k));

    // the level's card slides in from the right and sways a little
    const float card_h = 222 * k, card_w = card_h * static_cast<float>(card_w_) / static_cast<float>(card_h_);
    // At t = 0 the card's left edge is 18 k beyond the right side of the frame, so it starts out
    // of sight; it arrives after 0.7 seconds.
    const Vec card_center{W - card_w / 2 - 22 * k + (1 - ease_out(t / 0.7f)) * (card_w + 40 * k),
                          H / 2 + 3 * k * std::sin(t * 2.1f)};
    const Vec half{card_w / 2, card_h / 2};
    // An edge 8 k wide blurs the shadow, and the larger margin keeps that blur from being cut off.
    c.fill([=](Vec p) { return sdf::box(p, card_center + Vec{4, 6} * k, half, 10 * k); }, Rgba{0, 0, 0, 0.35f},
           pictures::around(card_center + Vec{4, 6} * k, half, 10 * k), 8 * k);
    c.fill([=](Vec p) { return sdf::box(p, card_center, half + Vec{3, 3} * k, 12 * k); }, Rgba{1, 1, 1, 1},
           pictures::around(card_center, half + Vec{3, 3} * k));
    const Vec corner = card_center - half;
    const float texel = static_cast<float>(card_w_) / card_w;
    c.fill([=](Vec p) { return sdf::box(p, card_center, half, 10 * k); },
           [&, corner, texel](Vec p) {
               // bilinear from the card's pixels
               const float u = std::clamp((p.x - corner.x) * texel - 0.5f, 0.0f, static_cast<float>(card_w_ - 1));
               // Half a pixel is taken off because samples sit at pixel centres; the clamp repeats
               // the border pixels instead of reading outside the card.
               const float v = std::clamp((p.y - corner.y) * texel - 0.5f, 0.0f, static_cast<float>(card_h_ - 1));
               const int x0 = static_cast<int>(u), y0 = static_cast<int>(v);
               // In the last column or row the neighbour is the pixel itself, so the read stays
               // inside the buffer.
               const int x1 = std::min(x0 + 1, card_w_ - 1), y1 = std::min(y0 + 1, card_h_ - 1);
               const float fx = u - static_cast<float>(x0), fy = v - static_cast<float>(y0);
               auto texel_at = [&](int x, int y, int ch) {
                   return static_cast<float>(card_[(static_cast<std::size_t>(y) * card_w_ + x) * 4 + ch]) / 255.0f;
               };
               float ch[4];
               for (int i = 0; i < 4; ++i)
                   ch[i] = (texel_at(x0, y0, i) * (1 - fx) + texel_at(x1, y0, i) * fx) * (1 - fy) +
                           (texel_at(x0, y1, i) * (1 - fx) + texel_at(x1, y1, i) * fx) * fy;
               return Rgba{ch[0], ch[1], ch[2], ch[3]};
           },
           pictures::around(card_center, half));
    // the level's name across the card's foot
    const float name_px = 24 * k;
    font_->draw_shadowed(c, banner_.level,
                         {card_center.x - font_->width(banner_.level, name_px) / 2, card_center.y + half.y - 18 * k},
                         name_px, {1, 1, 1, 1});

    // the game's name, and at the end a "play" button beating with the song
    const float title_in = ease_out((t - 0.3f) / 0.6f);
    // Starts with its baseline at -16 k, above the frame, and settles at 44 k by 0.9 seconds. The
    // line below uses the same progress, so the two move as one.
    font_->draw_shadowed(c, game_name, {18 * k, (44 - (1 - title_in) * 60) * k}, 34 * k, {1, 1, 1, 1});
    font_->draw_shadowed(c, "Tap in time with the song", {20 * k, (70 - (1 - title_in) * 60) * k}, 15 * k,
                         {1, 1, 1, 0.95f});
    const float button_in = ease_out((t - 2.0f) / 0.4f);
    // At zero the button would have no height, and its gradient would divide by a length of zero.
    if (button_in > 0) {
        // 7% larger on the beat, back to normal size a third of the way to the next.
        const float pulse = 1 + 0.07f * std::max(0.0f, 1 - beat_phase * 3);
        const Vec center{card_center.x, card_center.y + 40 * k};
        const Vec size = Vec{64, 19} * k * pulse * button_in;
        // A corner radius equal to the half height makes the ends fully round.
        c.fill([=](Vec p) { return sdf::box(p, center + Vec{0, 3} * k, size, size.y); }, Rgba{0, 0, 0, 0.3f},
               pictures::around(center + Vec{0, 3} * k, size, 6 * k), 4 * k);
        c.fill([=](Vec p) { return sdf::box(p, center, size, size.y); },
               pictures::linear(center - Vec{0, size.y}, center + Vec{0, size.y}, pictures::hex(0xffb347),
                                pictures::hex(0xff6a3d)),
               pictures::around(center, size));
        // The label does not grow with the button, so it waits until the button is 60% open, about
        // 0.1 seconds after it appears.
        if (button_in > 0.6f) {
            const float px = 17 * k * pulse;
            const std::string play = "PLAY NOW";
            font_->draw(c, play, {center.x - font_->width(play, px) / 2, center.y + px * 0.36f}, px, {1, 1, 1, 1});
        }
    }
    rgba8 = c.rgba8();
}

// Appends to `written` without clearing it. After a failure it holds the files completed so far,
// which stay on disk, and promo.json is not listed.
bool write_banners(const std::filesystem::path& folder, const VideoSpec& spec, std::vector<WrittenBanner>& written,
                   std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = folder.string() + ": " + ec.message();
        return false;
    }
    // The ordered kind keeps keys as inserted, so the output is the same from run to run.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& banner : banners()) {
        // Building the art reports problems by exception; here they become the error text,
        // prefixed with the banner's file name.
        try {
            const BannerArt art(banner, spec);
            const auto path = folder / banner.file;
            // The callback fills the buffer for one frame index at a time, so the frames need not
            // all be held here.
            if (!encode_video(
                    path.string(), spec, [&](int i, std::vector<std::uint8_t>& rgba) { art.draw(i, rgba); },
                    {art.sound()}, error))
                return false;
            written.push_back({path, std::filesystem::file_size(path, ec)});
        } catch (const std::exception& e) {
            error = banner.file + ": " + e.what();
            return false;
        }
        list.push_back({{"videoClip", banner.file}, {"url", banner.page_url}, {"storeURL", banner.store_url}});
    }
    const auto json_path = folder / "promo.json";
    std::ofstream out(json_path, std::ios::binary | std::ios::trunc);
    out << nlohmann::ordered_json{{"banners", list}}.dump(2) << "\n";
    // Closed before the check, so a failure while flushing the last bytes is noticed too, and the
    // size read below is final.
    out.close();
    if (!out) {
        error = json_path.string() + ": cannot write";
        return false;
    }
    written.push_back({json_path, std::filesystem::file_size(json_path, ec)});
    return true;
}

}  // namespace promo
