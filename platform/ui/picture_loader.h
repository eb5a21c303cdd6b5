#pragma once
// Pictures from PNG files in the content folders: resource NAME is the file "pictures/NAME.png" of
// the first content folder that has it (Resources::find_file).
//
// Headless runs only lay widgets out, so by default only the PNG header is read (the size) and the
// texture's `pixels` stay empty; a run with a window turns decoding on before it builds the menu
// scene (set_picture_pixels(PicturePixels::decode), or the setting "picture_pixels" = "decode",
// MR_PICTURE_PIXELS in the environment), or decoding on first use ("on_first_use", the window's
// way unless MR_STARTUP=eager), so a scene's pictures cost nothing until they are drawn. Either way each file is read once: textures and pictures
// are cached in the resources' AssetCache, separately for each mode, so a size-only texture is
// never handed out where pixels were asked for.
//
// A picture may keep a border unstretched when a sliced image shows it (buttons, panels): the text
// resource "pictures/NAME.slice" (the file NAME.slice.txt beside the PNG) holds four whole numbers
// of pixels, "left bottom right top", separated by spaces. Without that file the border is zero.
//
// A missing or broken file logs one error naming the file and the reason, and gives null; callers
// then draw a plain coloured rectangle. A broken slice file logs an error and leaves the border
// zero. Main thread only, like the resources.
#include <memory>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/math.h"
#include "platform/resources/resources.h"
#include "platform/ui/picture.h"
#include "platform/ui/texture.h"

namespace platform {

enum class PicturePixels {
    size_only,     // read the header only; `pixels` stay empty
    decode,        // decode to rgba8, rows from the top
    on_first_use,  // the size and a whole file now (its chunks and their checksums), the pixels left
                   // to `reload`, which the window's texture cache calls when it first puts the
                   // picture on the card (or its worker, ahead of that)
};

// The process's mode: the setting "picture_pixels" ("decode", "on_first_use" or "size"); size_only
// when unset.
PicturePixels picture_pixels();
void set_picture_pixels(PicturePixels mode);

// The texture of "pictures/NAME.png" (texture name: NAME), in the process's mode or in `mode`.
// What the 3D renderer uses for a material's main_texture.
std::shared_ptr<const Texture> load_texture(Resources& resources, const std::string& name);
std::shared_ptr<const Texture> load_texture(Resources& resources, const std::string& name,
                                            PicturePixels mode);

// The whole texture as a picture (rect from the lower-left corner, the texture's size), with its
// border from "pictures/NAME.slice" if there is one. The same pointer for the same name and mode
// while the cache holds it, so images showing it compare equal.
std::shared_ptr<const Picture> load_picture(Resources& resources, const std::string& name);
std::shared_ptr<const Picture> load_picture(Resources& resources, const std::string& name,
                                            PicturePixels mode);

// The pictures a decoder takes: at most this many pixels a side (a file's header may claim any
// size, and the pixels are allocated before they are read).
inline constexpr int max_picture_side = 8192;

// Decodes a PNG file's bytes into `texture`: its size and rgba8 pixels, rows from the top,
// revision 1. False with the reason in `error` ("cannot be decoded: ...") for bytes that are no
// PNG picture (other formats included), a picture of no pixels, one larger than `max_side` a
// side, or one whose image data is corrupt or inflates to more than the picture holds.
bool decode_picture(std::span<const std::uint8_t> bytes, Texture& texture, std::string& error,
                    int max_side = max_picture_side);

// Reads a slice file's text ("left bottom right top", pixels) against a picture of `width` x
// `height` pixels. Nothing, with `error` set, when it is not four whole numbers >= 0 or the borders
// leave no middle (left + right > width, bottom + top > height).
std::optional<Vec4> parse_picture_border(std::string_view text, int width, int height, std::string& error);

}  // namespace platform
