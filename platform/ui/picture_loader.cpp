#include "platform/ui/picture_loader.h"

#include <stb/stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <fstream>
#include <optional>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/settings.h"

namespace platform {

namespace {

constexpr const char* mode_setting = "picture_pixels";

// Cache keys differ by mode: a size-only texture must never answer a request for pixels.
std::string cache_key(const std::string& name, PicturePixels mode) {
    return "pictures/" + name +
           (mode == PicturePixels::decode ? "" : mode == PicturePixels::on_first_use ? " (on first use)" : " (size only)");
}

// The rest of the stream's bytes, in blocks (a file of any size, however it ends); bad() tells of
// a failed read.
std::vector<std::uint8_t> read_all(std::ifstream& in) {
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t block = 1 << 16;
    while (in) {
        const std::size_t had = bytes.size();
        bytes.resize(had + block);
        in.read(reinterpret_cast<char*>(bytes.data() + had), static_cast<std::streamsize>(block));
        bytes.resize(had + static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

// Whether `bytes` are a PNG file whose chunks all lie within it, each with the right checksum, up
// to its end chunk: what can be told of it without decoding.
bool whole_png(const std::vector<std::uint8_t>& bytes) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin())) return false;
    auto be32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
               std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
    };
    std::size_t at = 8;
    while (bytes.size() - at >= 12) {
        const std::uint32_t length = be32(at);
        if (length > bytes.size() - at - 12) return false;
        // over the chunk's type and data
        const auto crc = ::crc32(0, bytes.data() + at + 4, static_cast<uInt>(length + 4));
        if (crc != be32(at + 8 + length)) return false;
        if (std::equal(bytes.begin() + at + 4, bytes.begin() + at + 8, "IEND")) return true;
        at += 12 + length;
    }
    return false;
}

// Only PNG files are pictures here: stb's readers of its other formats are not for outside
// files (its JPEG reader writes past a table of 257 entries for a header that counts more codes).
bool is_png(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return bytes.size() >= 8 && std::equal(signature, signature + 8, bytes.begin());
}

void report(const std::string& name, const std::string& file, const std::string& reason) {
    Log::instance().error("picture \"" + name + "\" (" + file + "): " + reason);
}

std::shared_ptr<const Texture> read_texture(Resources& resources, const std::string& name,
                                            PicturePixels mode) {
    std::optional<std::filesystem::path> file;
    try {
        file = resources.find_file("pictures/" + name, ".png");
    } catch (const ResourceError& e) {
        report(name, "pictures/" + name + ".png", e.what());
        return nullptr;
    }
    if (!file) {
        report(name, "pictures/" + name + ".png", "not found in the content folders");
        return nullptr;
    }
    const std::string path = file->string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*file, ec)) {
        report(name, path, "not a regular file");
        return nullptr;
    }

    auto texture = std::make_shared<Texture>();
    texture->name = name;
    texture->format = PixelFormat::rgba8;
    int channels = 0;
    if (mode == PicturePixels::size_only) {
        // stb's header readers of the other formats are not for outside files (its JPEG one
        // writes past a table for some headers)
        std::uint8_t head[8] = {};
        std::ifstream(*file, std::ios::binary).read(reinterpret_cast<char*>(head), sizeof head);
        if (!is_png(head)) {
            report(name, path, "not a readable PNG: not a PNG file");
            return nullptr;
        }
        if (!stbi_info(path.c_str(), &texture->width, &texture->height, &channels)) {
            report(name, path, std::string("not a readable PNG: ") + stbi_failure_reason());
            return nullptr;
        }
        if (texture->width <= 0 || texture->height <= 0) {
            report(name, path, "not a readable PNG: a picture of no pixels");
            return nullptr;
        }
        return texture;
    }
    std::ifstream in(*file, std::ios::binary);
    const std::vector<std::uint8_t> bytes = read_all(in);
    std::string error;
    if (in.bad()) {
        report(name, path, "cannot be read");
        return nullptr;
    }
    if (mode == PicturePixels::on_first_use && whole_png(bytes)) {
        // a PNG in one piece: its size now, its pixels when they are first drawn
        if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &texture->width, &texture->height,
                                   &channels) ||
            texture->width <= 0 || texture->height <= 0 || texture->width > max_picture_side ||
            texture->height > max_picture_side) {
            decode_picture(bytes, *texture, error);  // what the decoder says of it
            report(name, path, error);
            return nullptr;
        }
        texture->revision = 1;
    } else if (!decode_picture(bytes, *texture, error)) {
        report(name, path, error);
        return nullptr;
    }
    texture->reload = [path, width = texture->width, height = texture->height]() -> std::vector<std::uint8_t> {
        std::ifstream again_in(path, std::ios::binary);
        const std::vector<std::uint8_t> again_bytes = read_all(again_in);
        Texture again;
        std::string again_error;
        if (!again_in.bad() && decode_picture(again_bytes, again, again_error) && again.width == width &&
            again.height == height)
            return std::move(again.pixels);
        Log::instance().error("picture file " + path + " cannot be decoded again; drawn blank");
        return {};
    };
    return texture;
}

Vec4 read_border(Resources& resources, const std::string& name, const Texture& texture) {
    const std::string path = "pictures/" + name + ".slice";
    std::optional<std::string> text;
    try {
        text = resources.try_load_text(path);
    } catch (const ResourceError& e) {
        Log::instance().error("picture \"" + name + "\": slice file unreadable (" + e.what() +
                              "); drawn without a border");
        return {0, 0, 0, 0};
    }
    if (!text) return {0, 0, 0, 0};
    std::string error;
    if (auto border = parse_picture_border(*text, texture.width, texture.height, error)) return *border;
    Log::instance().error("picture \"" + name + "\": " + path + ".txt " + error + "; drawn without a border");
    return {0, 0, 0, 0};
}

}  // namespace

namespace {

// The length of the PNG chunk at `at` (big-endian, the chunk's first 4 bytes).
std::uint32_t chunk_length(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
}

// A PNG file's chunks walked before stb sees them, up to the end chunk. False with the reason for
// a chunk that claims more bytes than the file still holds: stb reserves an image-data chunk's
// claimed length (up to 2 GiB) before it reads it, and a file cut short never decodes anyway.
// `cleaned` gets the bytes without empty image-data chunks when there are some: such a chunk
// carries no pixels, but stb copies it from a null buffer when it comes first.
bool check_png_chunks(std::span<const std::uint8_t> bytes, std::optional<std::vector<std::uint8_t>>& cleaned,
                      std::string& reason) {
    if (!is_png(bytes)) return true;
    const std::size_t size = bytes.size();
    std::size_t at = 8, kept = 0;  // bytes before `kept` are copied (or need no copy)
    // stb reads a chunk whose length and type are there (8 bytes), whatever follows
    while (size - at >= 8) {
        const std::uint32_t length = chunk_length(bytes, at);
        const auto type = bytes.begin() + at + 4;
        if (length > size - at - 8) {
            reason = "a PNG chunk of " + std::to_string(length) + " bytes runs past the end of the file";
            return false;
        }
        const std::size_t next = std::min(size, at + 12 + length);  // its checksum may be cut off
        if (length == 0 && std::equal(type, type + 4, "IDAT")) {
            if (!cleaned) cleaned.emplace();
            cleaned->insert(cleaned->end(), bytes.begin() + kept, bytes.begin() + at);
            kept = next;
        }
        if (std::equal(type, type + 4, "IEND")) break;
        at = next;
    }
    if (cleaned) cleaned->insert(cleaned->end(), bytes.begin() + kept, bytes.end());
    return true;
}

// A PNG file's image data inflated with zlib before stb inflates it, the output counted and
// dropped. False with the reason when the data is no sound zlib stream, or inflates to more than a
// picture of `width` x `height` can hold (any pixel format, interlaced or not). stb takes the
// distance codes 30 and 31 as a distance of nothing and copies bytes of its output buffer that
// were never written into the picture; and it inflates whatever the data gives, up to 2 GiB.
// A checksum that does not match is let through (stb does not check it either).
bool png_image_data_sound(std::span<const std::uint8_t> bytes, int width, int height, std::string& reason) {
    // 7 interlace passes give fewer than 2 * height + 7 rows; a row is a filter byte and at most
    // 8 bytes a pixel (4 channels of 16 bits)
    const std::uint64_t most = (2 * std::uint64_t(height) + 7) * (1 + 8 * std::uint64_t(width));
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return true;  // no memory for the check: stb decides alone
    std::uint8_t out[16384];
    std::uint64_t total = 0;
    int rc = Z_OK;
    for (std::size_t at = 8; rc == Z_OK && bytes.size() - at >= 8;) {  // the chunks as above
        const std::uint32_t length = chunk_length(bytes, at);
        const auto type = bytes.begin() + at + 4;
        if (length > bytes.size() - at - 8 || std::equal(type, type + 4, "IEND")) break;
        if (std::equal(type, type + 4, "IDAT")) {
            z.next_in = const_cast<Bytef*>(bytes.data() + at + 8);
            z.avail_in = length;
            // on while there is input, or output waiting behind a full buffer
            while (rc == Z_OK && (z.avail_in > 0 || z.avail_out == 0)) {
                z.next_out = out;
                z.avail_out = sizeof out;
                rc = inflate(&z, Z_NO_FLUSH);
                total += sizeof out - z.avail_out;
                if (total > most) {
                    reason = "its image data inflates to more than a " + std::to_string(width) + " x " +
                             std::to_string(height) + " picture holds";
                    inflateEnd(&z);
                    return false;
                }
            }
            if (rc == Z_BUF_ERROR) rc = Z_OK;  // no progress with this chunk: on to the next
        }
        at = std::min(bytes.size(), at + 12 + length);
    }
    const std::string message = z.msg ? z.msg : "a preset dictionary";
    inflateEnd(&z);
    if ((rc == Z_DATA_ERROR && message != "incorrect data check") || rc == Z_NEED_DICT) {
        reason = "its image data is corrupt (" + message + ")";
        return false;
    }
    return true;  // sound, cut short (stb decides), or no memory for the check
}

}  // namespace

bool decode_picture(std::span<const std::uint8_t> bytes, Texture& texture, std::string& error, int max_side) {
    std::optional<std::vector<std::uint8_t>> cleaned;
    std::string reason;
    if (!check_png_chunks(bytes, cleaned, reason)) {
        error = "cannot be decoded: " + reason;
        return false;
    }
    if (cleaned) return decode_picture(*cleaned, texture, error, max_side);
    const int size = bytes.size() > static_cast<std::size_t>(INT_MAX) ? 0 : static_cast<int>(bytes.size());
    if (size > 0 && !is_png(bytes)) {
        error = "cannot be decoded: not a PNG file";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // The header first: a picture's claimed size is checked before anything is allocated for it.
    if (size == 0 || !stbi_info_from_memory(bytes.data(), size, &width, &height, &channels)) {
        error = std::string("cannot be decoded: ") + (size == 0 ? "empty or too large a file" : stbi_failure_reason());
        return false;
    }
    if (width <= 0 || height <= 0) {
        error = "cannot be decoded: a picture of no pixels (" + std::to_string(width) + " x " +
                std::to_string(height) + ")";
        return false;
    }
    if (width > max_side || height > max_side) {
        error = "cannot be decoded: " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels is larger than " + std::to_string(max_side) + " a side";
        return false;
    }
    if (!png_image_data_sound(bytes, width, height, reason)) {
        error = "cannot be decoded: " + reason;
        return false;
    }
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4);
    if (!pixels) {
        error = std::string("cannot be decoded: ") + stbi_failure_reason();
        return false;
    }
    texture.width = width;
    texture.height = height;
    texture.format = PixelFormat::rgba8;
    texture.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    texture.revision = 1;
    stbi_image_free(pixels);
    return true;
}

PicturePixels picture_pixels() {
    const std::string mode = settings::get_or(mode_setting, "size");
    if (mode == "decode") return PicturePixels::decode;
    if (mode == "on_first_use") return PicturePixels::on_first_use;
    return PicturePixels::size_only;
}

void set_picture_pixels(PicturePixels mode) {
    settings::set(mode_setting, mode == PicturePixels::decode         ? "decode"
                                : mode == PicturePixels::on_first_use ? "on_first_use"
                                                                      : "size");
}

std::shared_ptr<const Texture> load_texture(Resources& resources, const std::string& name) {
    return load_texture(resources, name, picture_pixels());
}

std::shared_ptr<const Texture> load_texture(Resources& resources, const std::string& name,
                                            PicturePixels mode) {
    return resources.assets().get<const Texture>(cache_key(name, mode),
                                                 [&] { return read_texture(resources, name, mode); });
}

std::shared_ptr<const Picture> load_picture(Resources& resources, const std::string& name) {
    return load_picture(resources, name, picture_pixels());
}

std::shared_ptr<const Picture> load_picture(Resources& resources, const std::string& name,
                                            PicturePixels mode) {
    return resources.assets().get<const Picture>(cache_key(name, mode),
                                                 [&]() -> std::shared_ptr<const Picture> {
                                                     auto texture = load_texture(resources, name, mode);
                                                     if (!texture) return nullptr;
                                                     auto picture = Picture::of_texture(texture, name);
                                                     picture->border = read_border(resources, name, *texture);
                                                     return picture;
                                                 });
}

std::optional<Vec4> parse_picture_border(std::string_view text, int width, int height, std::string& error) {
    std::vector<int> values;
    std::size_t i = 0;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < text.size()) {
        if (space(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !space(text[end])) ++end;
        int value = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + end, value);
        if (ec != std::errc() || ptr != text.data() + end || value < 0) {
            error =
                "holds \"" + std::string(text.substr(i, end - i)) + "\" where a whole number >= 0 belongs";
            return std::nullopt;
        }
        values.push_back(value);
        i = end;
    }
    if (values.size() != 4) {
        error = "holds " + std::to_string(values.size()) + " numbers, not 4 (left bottom right top)";
        return std::nullopt;
    }
    if (static_cast<long long>(values[0]) + values[2] > width ||
        static_cast<long long>(values[1]) + values[3] > height) {
        error = "borders " + std::to_string(values[0]) + " " + std::to_string(values[1]) + " " +
                std::to_string(values[2]) + " " + std::to_string(values[3]) + " do not fit a picture of " +
                std::to_string(width) + " x " + std::to_string(height);
        return std::nullopt;
    }
    return Vec4(values[0], values[1], values[2], values[3]);
}

}  // namespace platform
