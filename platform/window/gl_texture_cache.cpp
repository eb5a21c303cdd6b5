#include "platform/window/gl_texture_cache.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL_opengl.h>

namespace platform {

GlTextureCache::GlTextureCache() {
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlTextureCache::~GlTextureCache() {
    for (auto& [key, e] : entries_) glDeleteTextures(1, &e.name);
    glDeleteTextures(1, &white_);
}

unsigned int GlTextureCache::get(const std::shared_ptr<const Texture>& texture) {
    if (!texture || !texture->has_pixels()) return white_;
    auto it = entries_.find(texture.get());
    // an entry whose texture died may have left its address to a new one: start over then
    if (it != entries_.end() && it->second.source.lock() != texture) {
        glDeleteTextures(1, &it->second.name);
        entries_.erase(it);
        it = entries_.end();
    }
    if (it == entries_.end()) {
        Entry e;
        e.source = texture;
        glGenTextures(1, &e.name);
        upload(e.name, *texture);
        e.revision = texture->revision;
        it = entries_.emplace(texture.get(), e).first;
    } else if (it->second.revision != texture->revision) {
        upload(it->second.name, *texture);
        it->second.revision = texture->revision;
    }
    return it->second.name;
}

void GlTextureCache::upload(unsigned int name, const Texture& t) {
    GLenum format = GL_RGBA;
    GLint internal = GL_RGBA8;
    if (t.format == PixelFormat::rgb8) {
        format = GL_RGB;
        internal = GL_RGB8;
    } else if (t.format == PixelFormat::alpha8) {
        format = GL_RED;
        internal = GL_R8;
    }
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internal, t.width, t.height, 0, format, GL_UNSIGNED_BYTE, t.pixels.data());
    if (t.format == PixelFormat::alpha8) {
        // coverage reads as white with that alpha, so one shader draws every format
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    ++uploads_;
}

void GlTextureCache::collect() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.source.expired()) {
            glDeleteTextures(1, &it->second.name);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform
