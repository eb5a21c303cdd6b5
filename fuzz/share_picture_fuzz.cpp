// The picture decoder (platform/ui/picture_loader, stb) on any bytes, as a shared or downloaded
// picture reaches it: a picture within the size bound with all its pixels, or a reason.
#include "fuzz/fuzz_input.h"
#include "platform/ui/picture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    platform::Texture texture;
    std::string error;
    if (platform::decode_picture({data, size}, texture, error)) {
        if (texture.width <= 0 || texture.height <= 0 || texture.width > platform::max_picture_side ||
            texture.height > platform::max_picture_side)
            fuzz::broken("a decoded picture of a size outside the bound");
        if (texture.pixels.size() != static_cast<std::size_t>(texture.width) * texture.height * 4)
            fuzz::broken("a decoded picture without all its pixels");
    } else if (error.rfind("cannot be decoded: ", 0) != 0) {
        fuzz::broken("a refused picture without its reason");
    }
    return 0;
}
