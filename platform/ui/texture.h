#pragma once
// A picture's pixels as data: what a widget shows, shared by every widget that shows it. Nothing
// here decodes files or talks to the graphics card; the window's renderer uploads `pixels` and
// uploads again when `revision` moves (a video frame, a picture drawn by code).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class PixelFormat {
    rgba8,   // 4 bytes a pixel: red, green, blue, alpha
    rgb8,    // 3 bytes a pixel
    alpha8,  // 1 byte a pixel: coverage only (font atlases, masks)
};

inline int bytes_per_pixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::rgba8:
            return 4;
        case PixelFormat::rgb8:
            return 3;
        case PixelFormat::alpha8:
            return 1;
    }
    return 4;
}

struct Texture {
    std::string name;
    int width = 0;   // pixels
    int height = 0;  // pixels
    PixelFormat format = PixelFormat::rgba8;
    // Rows from the top, tightly packed; empty while the pixels are not loaded (headless runs
    // only need the size).
    std::vector<std::uint8_t> pixels;
    std::uint64_t revision = 0;  // bumped by whoever rewrites `pixels`
    // Smaller copies for drawing it small; off for pictures rewritten every frame (a video's),
    // which are drawn near their own size and would pay for the copies on every upload.
    bool mipmaps = true;

    bool has_pixels() const {
        return !pixels.empty() &&
               pixels.size() == static_cast<std::size_t>(width) * height * bytes_per_pixel(format);
    }
};

}  // namespace platform
