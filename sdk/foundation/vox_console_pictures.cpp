#include "sdk/foundation/vox_console_pictures.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "sdk/foundation/vox_logger.h"

// Only the PNG decoder, kept private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

std::shared_ptr<const platform::Texture> decode(platform::Resources& resources, const std::string& path,
                                                const VoxLogger& logger) {
    const auto file = resources.find_file(path, ".png");
    if (!file) {
        logger.LogWarning("picture " + path + " not found; drawn without it");
        return nullptr;
    }
    std::ifstream in(*file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = bytes.empty() ? nullptr
                                    : stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                            &width, &height, &channels, 4);
    if (!pixels) {
        logger.LogWarning("picture " + path + " (" + file->string() + ") cannot be decoded: " +
                          (bytes.empty() ? "empty or unreadable" : stbi_failure_reason()) +
                          "; drawn without it");
        return nullptr;
    }
    auto texture = std::make_shared<platform::Texture>();
    texture->name = path;
    texture->width = width;
    texture->height = height;
    texture->format = platform::PixelFormat::rgba8;
    texture->pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    texture->revision = 1;
    stbi_image_free(pixels);
    return texture;
}

}  // namespace

std::shared_ptr<const platform::Texture> load_console_picture(platform::Resources& resources,
                                                              const std::string& path,
                                                              const VoxLogger& logger) {
    try {
        return resources.assets().get<const platform::Texture>(
            path,
            [&]() -> std::shared_ptr<const platform::Texture> { return decode(resources, path, logger); });
    } catch (const std::exception& e) {
        logger.LogWarning("picture " + path + " cannot be loaded: " + e.what() + "; drawn without it");
        return nullptr;
    }
}
