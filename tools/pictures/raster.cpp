#include "tools/pictures/raster.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstring>

namespace pictures {

std::vector<std::uint8_t> Canvas::rgba8() const {
    std::vector<std::uint8_t> out(px_.size());
    const auto byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (std::size_t i = 0; i < px_.size(); i += 4) {
        const float a = px_[i + 3];
        // fully transparent pixels keep black, so the file does not carry colour nobody sees
        for (int c = 0; c < 3; ++c) out[i + c] = a > 0 ? byte(px_[i + c] / a) : 0;
        out[i + 3] = byte(a);
    }
    return out;
}

bool Canvas::write_png(const std::string& path, std::string& error) const {
    const auto pixels = rgba8();
    // the strongest compression stb offers: the pictures are committed with the game
    stbi_write_png_compression_level = 9;
    if (stbi_write_png(path.c_str(), width_, height_, 4, pixels.data(), width_ * 4)) return true;
    error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return false;
}

}  // namespace pictures
