#pragma once
// The graphics card's copies of textures: a Texture is uploaded the first time something draws
// it, and again when its `revision` moves; a copy is freed once its Texture is gone (collect()).
// One per window, used by everything that draws into it (the 3D view, the interface). Textures
// are uploaded with mipmaps (made here, half_size) unless they ask for none; how they are sampled (wrapping, filtering)
// is the drawer's choice, through its own sampler objects. A new revision of the same size is
// written into the storage the card already has. Needs the window's context current; main thread
// only.
//
// A texture that can decode its pixels again (Texture::reload, pictures from files) has its `pixels`
// let go once they are on the card; they are decoded again only for another upload. The setting
// "texture_copies" = "keep" (MR_TEXTURE_COPIES) keeps them, as before, for comparing memory.
//
// The texture limit N (the engine's master texture limit) uploads every texture at 1/2^N of its
// size each way, box-filtered; changing it uploads every texture again the next time it is drawn.
#include <cstdint>
#include <memory>
#include <set>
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

    // Decodes `texture`'s pixels on the cache's worker thread, for upload_prefetched() to put them
    // on the card, when it can decode them (Texture::reload) and is not on the card yet. A texture
    // drawn before its turn is decoded and uploaded by get() as ever; one a worker is decoding then
    // waits for the worker's pixels rather than decode them twice.
    void prefetch(const std::shared_ptr<const Texture>& texture);
    // Has the workers decode these first, side by side: what the next frame or so draws (a new
    // scene's first frame). Those the previous call asked for that are missing from this one (they
    // turned out to be off the screen once the scene started) are let go, decoded or not, unless
    // asked for by prefetch() since.
    void decode_soon(const std::vector<std::shared_ptr<const Texture>>& textures);
    // Puts on the card the prefetched textures whose pixels are decoded, at most `most`; how many it
    // uploaded. Main thread, the context current.
    int upload_prefetched(int most);
    // Textures prefetched and not on the card yet.
    std::size_t prefetches_waiting() const;

    // 0 (the default): full size; 1: half; 2: a quarter ... (negative values count as 0).
    void set_texture_limit(int limit);
    int texture_limit() const { return limit_; }

    // Frees the copies of textures that no longer exist, and gives the heap back to the system after
    // pixels were let go.
    void collect();
    std::size_t size() const { return entries_.size(); }  // textures on the card, the white one aside
    std::uint64_t uploads() const { return uploads_; }    // uploads so far (first ones and revisions)

private:
    struct Entry {
        std::weak_ptr<const Texture> source;
        unsigned int name = 0;
        std::uint64_t revision = 0;
        int limit = 0;  // the texture limit it was uploaded at
        // the shape of the storage on the card
        bool uploaded = false;
        int width = 0, height = 0;
        PixelFormat format = PixelFormat::rgba8;
        bool mipmaps = true;
    };
    void upload(Entry& e, const Texture& texture, std::vector<std::uint8_t>* decoded = nullptr);
    unsigned int get(const std::shared_ptr<const Texture>& texture, std::vector<std::uint8_t>* decoded);
    bool request(const std::shared_ptr<const Texture>& texture, bool soon);  // true: a new job
    class Prefetcher;
    std::unique_ptr<Prefetcher> prefetcher_;
    std::set<std::pair<const Texture*, std::uint64_t>> prefetched_;  // asked for and not back yet
    std::set<std::pair<const Texture*, std::uint64_t>> soon_;  // asked for by the last decode_soon() alone

    std::unordered_map<const Texture*, Entry> entries_;
    unsigned int white_ = 0;
    std::uint64_t uploads_ = 0;
    int limit_ = 0;
    Texture shrunk_;  // scratch for uploads under a limit
    std::size_t released_ = 0;  // bytes of pixels let go since the heap was last trimmed
    bool keep_copies_ = false;  // "texture_copies" = "keep": pixels that could be decoded again stay
    bool driver_mipmaps_ = false;  // the earlier way (MR_STARTUP=eager): glGenerateMipmap
};

// The next smaller copy of `texture`, a mipmap level: half its size each way (a side of one pixel
// stays one), each pixel the mean of the 2 x 2 block it covers, as a driver's mipmaps are. An odd
// side's last row or column is left out, as the driver's box filter does. Without pixels: the size only.
Texture half_size(const Texture& texture);

// `texture` at 1/2^limit of its size each way (at least 1 × 1), each pixel the mean of the block it
// covers (colours weighted by alpha, so clear pixels do not darken their neighbours' edges).
// Without pixels or with limit 0: a copy.
Texture shrink_texture(const Texture& texture, int limit);

}  // namespace platform
