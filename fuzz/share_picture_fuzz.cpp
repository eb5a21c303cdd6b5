// The picture decoder (platform/ui/picture_loader, stb) on any bytes, as a shared or downloaded
// picture reaches it, and the share panel's preview on top of it: a picture within the size bound
// with all its pixels, or a reason; a preview only of a picture the decoder gives, with its pixels.
//
// The bound here is a small side instead of the game's: a few kilobytes of image data inflate to
// megabytes of pixels, and at the game's bound the run spends its time filling big pictures and
// learns little from it. The bound is checked before anything is allocated, and the decoding
// paths are the same for every size.
#include <string>

#include "frontend/share/share_manager.h"
#include "fuzz/fuzz_input.h"
#include "platform/ui/picture_loader.h"

namespace {
constexpr int fuzz_side = 128;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    platform::Texture texture;
    std::string error;
    const bool decoded = platform::decode_picture({data, size}, texture, error, fuzz_side);
    if (decoded) {
        if (texture.width <= 0 || texture.height <= 0 || texture.width > fuzz_side || texture.height > fuzz_side)
            fuzz::broken("a decoded picture of a size outside the bound");
        if (texture.pixels.size() != static_cast<std::size_t>(texture.width) * texture.height * 4)
            fuzz::broken("a decoded picture without all its pixels");
    } else if (error.rfind("cannot be decoded: ", 0) != 0) {
        fuzz::broken("a refused picture without its reason");
    }
    const auto preview =
        share_manager::decode_preview(std::string(reinterpret_cast<const char*>(data), size), fuzz_side);
    if (preview) {
        if (!decoded) fuzz::broken("a preview of bytes the picture decoder refuses");
        if (preview->width != texture.width || preview->height != texture.height || preview->pixels != texture.pixels ||
            preview->format != platform::PixelFormat::rgba8)
            fuzz::broken("a preview that is not the decoded picture");
    }
    return 0;
}
