/*
 * Paints the share pictures and writes them, with a small page for each, into one directory per
 * level folder; it also paints two of the catalogue's pictures. The writer loops over folders and
 * descriptions, draws each picture at two sizes on a fresh canvas and keeps a running count of
 * files and bytes. Positions and sizes are mostly fractions of the canvas, so one drawing function
 * serves both formats.
 */
#include "tools/pictures/share.h"

#include <fstream>
#include <system_error>

#include "tools/pictures/shapes.h"

namespace pictures {

using namespace sdf;

namespace {

// A colour of its own for each folder, round the colour wheel.
Rgba folder_color(int folder) {
    // Since 7 and 19 share no factor, the 19 folders get 19 different hues, and neighbours lie far
    // apart on the wheel. Folder 1 gives h = 7 / 19 * 6 = 2.21, hence x = 0.21 and the colour {0,
    // 1, 0.21}. h stays below 6, so the default case is the sixth segment.
    const float h = static_cast<float>((folder * 7) % 19) / 19.0f * 6;
    const float x = 1 - std::fabs(std::fmod(h, 2.0f) - 1);
    Rgba c{};
    switch (static_cast<int>(h)) {
        case 0: c = {1, x, 0}; break;
        case 1: c = {x, 1, 0}; break;
        case 2: c = {0, 1, x}; break;
        case 3: c = {0, x, 1}; break;
        case 4: c = {x, 0, 1}; break;
        default: c = {1, 0, x}; break;
    }
    // Pulls the pure hue 45% of the way to a greyish blue, which mutes it; alpha stays 1.
    return mix(c, {0.25f, 0.28f, 0.4f, 1}, 0.45f);
}

}  // namespace

void draw_share_picture(Canvas& c, int folder, int n) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    const Rgba base = folder_color(folder);
    // A constant distance of -1 gives full coverage at each pixel, so this paints the whole
    // canvas. The darkened base lets the lighter tiles stand out.
    c.fill([](Vec) { return -1.0f; }, scaled(base, 0.55f), c.all());
    // the path: square tiles stepping up and to the right, turning now and then
    const float tile = h * 0.11f;
    Vec at{w * 0.12f, h * 0.82f};
    for (int i = 0; i < 14; ++i) {
        const Vec centre = at;
        // The half size of 0.46 leaves a gap of 8% of the pitch between neighbouring tiles.
        c.fill([&](Vec p) { return box(p, centre, {tile * 0.46f, tile * 0.46f}, tile * 0.08f); },
               i % 2 ? lighter(base, 0.35f) : lighter(base, 0.55f), around(centre, {tile, tile}));
        // The direction changes after every three tiles, and the folder's parity decides whether
        // the first run goes right or up.
        at += ((i / 3 + folder) % 2 == 0) ? Vec{tile, 0} : Vec{0, -tile};
    }
    // the player's ball on the last tile
    const Vec ball = at;
    c.fill([&](Vec p) { return circle(p, ball, tile * 0.42f); }, hex(0xffffff), around(ball, {tile, tile}));
    // n stars in the top right
    for (int i = 0; i < n; ++i) {
        // Stars are added from right to left. Spacing and size both follow the height, so they
        // keep their proportions in either picture format.
        const Vec centre{w * 0.92f - static_cast<float>(i) * h * 0.14f, h * 0.13f};
        const auto star = star_points(centre, h * 0.055f, h * 0.024f, 5);
        c.fill([&](Vec p) { return polygon(p, star); }, hex(0xffd34d), around(centre, {h * 0.07f, h * 0.07f}));
    }
}

// On success this writes 19 folders * 3 descriptions * 3 files = 171 files. After a failure the
// returned totals cover only the files finished before it.
ShareSite write_share_site(const std::filesystem::path& share_dir, std::string& error) {
    ShareSite site;
    std::error_code ec;
    const auto add = [&](const std::filesystem::path& file) {
        ++site.files;
        site.bytes += std::filesystem::file_size(file, ec);
    };
    for (int folder = 0; folder < static_cast<int>(share_folders.size()); ++folder) {
        const auto dir = share_dir / share_folders[static_cast<std::size_t>(folder)];
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            error = "cannot make " + dir.string() + ": " + ec.message();
            return site;
        }
        for (int n = 1; n <= 3; ++n) {
            const std::string num = std::to_string(n);
            for (const auto& [name, width, height] :
                 {std::tuple{"icon" + num + ".png", 240, 150}, std::tuple{num + ".png", 480, 252}}) {
                // Each size is drawn from scratch rather than scaled from the other, so edges stay
                // sharp in both.
                Canvas canvas(width, height);
                draw_share_picture(canvas, folder, n);
                if (!canvas.write_png((dir / name).string(), error)) return site;
                add(dir / name);
            }
            const auto page = dir / ("h_" + num + ".html");
            const std::string title = std::string("Mosaic Realm: ") + share_folders[static_cast<std::size_t>(folder)];
            // The stream is a temporary that closes at the end of this statement, so the page is
            // fully on disk before add reads its size. The page names its picture by a relative
            // path, so the two must stay in the same folder. Titles go in unescaped, which works
            // because the folder names are plain letters.
            std::ofstream(page, std::ios::binary)
                << "<!doctype html>\n<html><head><meta charset=\"utf-8\">\n<title>" << title << "</title>\n"
                << "<meta property=\"og:title\" content=\"" << title << "\">\n"
                << "<meta property=\"og:description\" content=\"Follow the line and explore fantastic Mosaic Realm.\">\n"
                << "<meta property=\"og:image\" content=\"" << num << ".png\">\n</head>\n"
                << "<body style=\"background:#222;color:#eee;font-family:sans-serif;text-align:center\">\n"
                << "<h1>" << title << "</h1>\n<img src=\"" << num << ".png\" alt=\"" << title << "\">\n"
                << "<p>Follow the line and explore fantastic Mosaic Realm.</p>\n</body></html>\n";
            add(page);
        }
    }
    return site;
}

}  // namespace pictures

namespace pictures {

void draw_share(Canvas& c) {
    // three dots joined by two lines: the usual sign of sharing, white to be tinted
    const float s = static_cast<float>(c.width());
    const Vec a{s * 0.72f, s * 0.24f}, b{s * 0.28f, s * 0.5f}, d{s * 0.72f, s * 0.76f};
    const auto shape = [&](Vec p) {
        float v = unite(segment(p, a, b, s * 0.045f), segment(p, b, d, s * 0.045f));
        for (const Vec& q : {a, b, d}) v = unite(v, circle(p, q, s * 0.13f));
        return v;
    };
    // The shadow goes first, under the white. Growing the shape by 1.5 with an edge of 3 makes it
    // full at the outline and gone 3 pixels outside.
    c.fill([&](Vec p) { return shape(p) - 1.5f; }, hex(0x000000, 0.25f), c.all(), 3);
    c.fill(shape, hex(0xffffff));
}

void draw_share_no_internet(Canvas& c) {
    // a dim card with a cloud struck through: the preview could not be fetched
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // The inset of 2 pixels keeps the card's smoothed edge inside the canvas.
    c.fill([&](Vec p) { return box(p, {w / 2, h / 2}, {w / 2 - 2, h / 2 - 2}, h * 0.08f); }, hex(0x2a2f45));
    const Vec m{w / 2, h * 0.52f};
    const float r = h * 0.16f;
    const auto cloud = [&](Vec p) {
        float v = circle(p, m + Vec{-r * 1.1f, r * 0.3f}, r * 0.8f);
        v = unite(v, circle(p, m + Vec{0, -r * 0.2f}, r * 1.1f));
        v = unite(v, circle(p, m + Vec{r * 1.1f, r * 0.3f}, r * 0.8f));
        // The box fills the gap between the side circles and ends at 1.1 r below m, level with
        // their lowest points, which gives the cloud a flat base.
        return unite(v, box(p, m + Vec{0, r * 0.65f}, {r * 1.1f, r * 0.45f}));
    };
    c.fill(cloud, hex(0x8a93b8));
    // Drawn last so that it crosses the cloud; its ends at 2 r reach just past the cloud's sides
    // at 1.9 r.
    c.fill([&](Vec p) { return segment(p, m + Vec{-r * 2, r * 1.5f}, m + Vec{r * 2, -r * 1.6f}, h * 0.025f); },
           hex(0xff6b6b));
}

}  // namespace pictures
