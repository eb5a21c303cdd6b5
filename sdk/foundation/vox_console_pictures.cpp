/*
 * Turns a resource path into a shared texture by way of the asset cache, with a loader that finds
 * the PNG, reads it whole and decodes it. A missing file, a failed decode and a standard exception
 * all end as a warning and a null pointer, so callers must check for null.
 */
#include "sdk/foundation/vox_console_pictures.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/ui/picture_loader.h"
#include "sdk/foundation/vox_logger.h"

namespace {

std::shared_ptr<const platform::Texture> decode(platform::Resources& resources, const std::string& path,
                                                const VoxLogger& logger) {
    const auto file = resources.find_file(path, ".png");
    if (!file) {
        logger.LogWarning("picture " + path + " not found; drawn without it");
        return nullptr;
    }
    std::ifstream in(*file, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that fails to open yields no bytes.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto texture = std::make_shared<platform::Texture>();
    std::string error;
    // Empty input skips the decoder and leaves error blank, which is why the message below
    // supplies its own text.
    if (bytes.empty() || !platform::decode_picture(bytes, *texture, error)) {
        logger.LogWarning("picture " + path + " (" + file->string() + ") " +
                          (bytes.empty() ? "cannot be decoded: empty or unreadable" : error) + "; drawn without it");
        return nullptr;
    }
    texture->name = path;
    return texture;
}

}  // namespace

std::shared_ptr<const platform::Texture> load_console_picture(platform::Resources& resources,
                                                              const std::string& path,
                                                              const VoxLogger& logger) {
    try {
        // The path serves as both cache key and file name stem.
        return resources.assets().get<const platform::Texture>(
            path,
            [&]() -> std::shared_ptr<const platform::Texture> { return decode(resources, path, logger); });
    } catch (const std::exception& e) {
        logger.LogWarning("picture " + path + " cannot be loaded: " + e.what() + "; drawn without it");
        return nullptr;
    }
}
