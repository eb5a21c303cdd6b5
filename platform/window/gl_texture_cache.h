#pragma once
// The graphics card's copies of textures: a Texture is uploaded the first time something draws
// it, and again when its `revision` moves; a copy is freed once its Texture is gone (collect()).
// One per window, used by everything that draws into it (the 3D view, the interface). Textures
// are uploaded with mipmaps; how they are sampled (wrapping, filtering) is the drawer's choice,
// through its own sampler objects. Needs the window's context current; main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/ui/texture.h"

namespace platform {

class GlTextureCache {
public:
    GlTextureCache();
    ~GlTextureCache();  // frees every copy (the context must still be current)
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    // The GL texture name of `texture`, uploaded if needed; a 1 × 1 opaque white texture for null or
    // for a texture without pixels (so plain colours draw through the same shader).
    unsigned int get(const std::shared_ptr<const Texture>& texture);
    unsigned int white() const { return white_; }

    // Frees the copies of textures that no longer exist.
    void collect();
    std::size_t size() const { return entries_.size(); }  // textures on the card, the white one aside
    std::uint64_t uploads() const { return uploads_; }    // uploads so far (first ones and revisions)

private:
    struct Entry {
        std::weak_ptr<const Texture> source;
        unsigned int name = 0;
        std::uint64_t revision = 0;
    };
    void upload(unsigned int name, const Texture& texture);

    std::unordered_map<const Texture*, Entry> entries_;
    unsigned int white_ = 0;
    std::uint64_t uploads_ = 0;
};

}  // namespace platform
