#include "platform/window/gl_texture_cache.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL_opengl.h>

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/base/settings.h"
#include "platform/base/startup_mode.h"

namespace platform {

// One worker thread that decodes the pixels of prefetched textures, in the order asked.
class GlTextureCache::Prefetcher {
public:
    struct Done {
        const Texture* key = nullptr;
        std::weak_ptr<const Texture> texture;
        std::uint64_t revision = 0;
        std::vector<std::uint8_t> pixels;
    };

    ~Prefetcher() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    void add(const std::shared_ptr<const Texture>& texture) {
        {
            std::lock_guard lock(mutex_);
            // the worker holds only what it needs to decode, never the texture itself
            queue_.push_back({texture.get(), texture, texture->revision, texture->reload});
            ++waiting_;
            if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
        }
        wake_.notify_one();
    }

    std::vector<Done> take(int most) {
        std::lock_guard lock(mutex_);
        std::vector<Done> out;
        while (!done_.empty() && static_cast<int>(out.size()) < most) {
            out.push_back(std::move(done_.front()));
            done_.pop_front();
            --waiting_;
        }
        return out;
    }

    std::size_t waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    struct Job {
        const Texture* key;
        std::weak_ptr<const Texture> texture;
        std::uint64_t revision;
        std::function<std::vector<std::uint8_t>()> decode;
    };

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            Job job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            Done done{job.key, job.texture, job.revision,
                      job.texture.expired() ? std::vector<std::uint8_t>{} : job.decode()};
            lock.lock();
            done_.push_back(std::move(done));
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::deque<Done> done_;
    std::size_t waiting_ = 0;
    bool stop_ = false;
    std::thread worker_;
};

void GlTextureCache::prefetch(const std::shared_ptr<const Texture>& texture) {
    if (!texture || texture->has_pixels() || !texture->reload) return;
    if (auto it = entries_.find(texture.get());
        it != entries_.end() && it->second.source.lock() == texture && it->second.revision == texture->revision &&
        it->second.limit == limit_)
        return;  // on the card already
    if (!prefetcher_) prefetcher_ = std::make_unique<Prefetcher>();
    if (!prefetched_.insert({texture.get(), texture->revision}).second) return;  // asked for already
    prefetcher_->add(texture);
}

int GlTextureCache::upload_prefetched(int most) {
    if (!prefetcher_) return 0;
    int uploaded = 0;
    for (auto& done : prefetcher_->take(most)) {
        auto texture = done.texture.lock();
        prefetched_.erase({done.key, done.revision});
        if (!texture || texture->revision != done.revision || done.pixels.empty()) continue;
        const auto before = uploads_;
        get(texture, &done.pixels);
        uploaded += static_cast<int>(uploads_ - before);
    }
    return uploaded;
}

std::size_t GlTextureCache::prefetches_waiting() const { return prefetcher_ ? prefetcher_->waiting() : 0; }

GlTextureCache::GlTextureCache()
    : keep_copies_(settings::get_or("texture_copies", "") == "keep"), driver_mipmaps_(eager_startup()) {
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

GlTextureCache::~GlTextureCache() {
    prefetcher_.reset();
    for (auto& [key, e] : entries_) glDeleteTextures(1, &e.name);
    glDeleteTextures(1, &white_);
}

unsigned int GlTextureCache::get(const std::shared_ptr<const Texture>& texture) { return get(texture, nullptr); }

unsigned int GlTextureCache::get(const std::shared_ptr<const Texture>& texture, std::vector<std::uint8_t>* decoded) {
    if (!texture || !(texture->has_pixels() || texture->reload)) return white_;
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
        upload(e, *texture, decoded);
        it = entries_.emplace(texture.get(), e).first;
    } else if (it->second.revision != texture->revision || it->second.limit != limit_) {
        upload(it->second, *texture, decoded);
    }
    return it->second.name;
}

void GlTextureCache::set_texture_limit(int limit) { limit_ = std::max(limit, 0); }

void GlTextureCache::upload(Entry& e, const Texture& source, std::vector<std::uint8_t>* decoded) {
    // pixels let go after an earlier upload (or never decoded) are decoded for this one, or were
    // decoded ahead on the worker, and go again after it
    Texture reloaded;
    const Texture* full = &source;
    if (!source.has_pixels()) {
        reloaded.name = source.name;
        reloaded.width = source.width;
        reloaded.height = source.height;
        reloaded.format = source.format;
        reloaded.revision = source.revision;
        reloaded.mipmaps = source.mipmaps;
        reloaded.pixels = decoded ? std::move(*decoded) : source.reload();
        released_ += reloaded.pixels.size();
        full = &reloaded;
    }
    e.revision = source.revision;
    e.limit = limit_;
    if (!full->has_pixels()) return;  // the file went bad: the card keeps what it had (or nothing)
    const Texture* shown = full;
    if (limit_ > 0) {
        shrunk_ = shrink_texture(*full, limit_);
        shown = &shrunk_;
    }
    const Texture& t = *shown;
    // a revision of the same shape is written into the storage the card already has
    const bool same_storage = e.uploaded && e.width == t.width && e.height == t.height && e.format == t.format &&
                              e.mipmaps == t.mipmaps;
    GLenum format = GL_RGBA;
    GLint internal = GL_RGBA8;
    if (t.format == PixelFormat::rgb8) {
        format = GL_RGB;
        internal = GL_RGB8;
    } else if (t.format == PixelFormat::alpha8) {
        format = GL_RED;
        internal = GL_R8;
    }
    glBindTexture(GL_TEXTURE_2D, e.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    auto put = [&](int level, const Texture& image) {
        if (same_storage)
            glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, image.width, image.height, format, GL_UNSIGNED_BYTE,
                            image.pixels.data());
        else
            glTexImage2D(GL_TEXTURE_2D, level, internal, image.width, image.height, 0, format, GL_UNSIGNED_BYTE,
                         image.pixels.data());
    };
    put(0, t);
    // The smaller copies are made here rather than by the driver: a software driver makes them by
    // drawing, and compiles the shaders for that on its first texture of each format.
    const bool own_mipmaps = t.mipmaps && !driver_mipmaps_;
    if (own_mipmaps) {
        Texture level = half_size(t);
        for (int i = 1;; ++i) {
            put(i, level);
            if (level.width == 1 && level.height == 1) break;
            level = half_size(level);
        }
    }
    if (t.format == PixelFormat::alpha8) {
        // coverage reads as white with that alpha, so one shader draws every format
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    if (t.mipmaps && !own_mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t.mipmaps ? 1000 : 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    e.uploaded = true;
    e.width = t.width;
    e.height = t.height;
    e.format = t.format;
    e.mipmaps = t.mipmaps;
    ++uploads_;
    if (shown == &shrunk_) shrunk_.pixels = {};
    // The card holds it now; what can be decoded again is not kept twice. The texture was made
    // mutable by its loader and is only shared as const.
    if (!keep_copies_ && source.reload && source.has_pixels()) {
        released_ += source.pixels.size();
        const_cast<Texture&>(source).pixels = {};
    }
}

Texture half_size(const Texture& t) {
    Texture out;
    out.name = t.name;
    out.format = t.format;
    out.revision = t.revision;
    out.mipmaps = t.mipmaps;
    out.width = std::max(1, t.width / 2);
    out.height = std::max(1, t.height / 2);
    if (!t.has_pixels()) return out;
    const int bpp = bytes_per_pixel(t.format);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * bpp);
    // a side of one pixel stays one: its two source rows (or columns) are the same one
    const int dx = t.width > 1 ? 1 : 0, dy = t.height > 1 ? 1 : 0;
    const std::size_t stride = static_cast<std::size_t>(t.width) * bpp;
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row0 = t.pixels.data() + static_cast<std::size_t>(2 * y) * stride;
        const std::uint8_t* row1 = row0 + dy * stride;
        std::uint8_t* q = out.pixels.data() + static_cast<std::size_t>(y) * out.width * bpp;
        for (int x = 0; x < out.width; ++x) {
            const std::size_t a = static_cast<std::size_t>(2 * x) * bpp, b = a + dx * bpp;
            for (int c = 0; c < bpp; ++c)
                q[x * bpp + c] = static_cast<std::uint8_t>((row0[a + c] + row0[b + c] + row1[a + c] + row1[b + c] + 2) / 4);
        }
    }
    return out;
}

Texture shrink_texture(const Texture& t, int limit) {
    if (limit <= 0 || !t.has_pixels()) return t;
    const int shift = std::min(limit, 30);
    Texture out;
    out.name = t.name;
    out.format = t.format;
    out.revision = t.revision;
    out.width = std::max(1, t.width >> shift);
    out.height = std::max(1, t.height >> shift);
    const int bpp = bytes_per_pixel(t.format);
    const bool weighted = t.format == PixelFormat::rgba8;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * bpp);
    for (int y = 0; y < out.height; ++y) {
        const int y0 = y * t.height / out.height, y1 = (y + 1) * t.height / out.height;
        for (int x = 0; x < out.width; ++x) {
            const int x0 = x * t.width / out.width, x1 = (x + 1) * t.width / out.width;
            std::uint64_t sum[4] = {0, 0, 0, 0}, weighted_sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p =
                        t.pixels.data() + (static_cast<std::size_t>(sy) * t.width + sx) * bpp;
                    for (int c = 0; c < bpp; ++c) sum[c] += p[c];
                    if (weighted)
                        for (int c = 0; c < 3; ++c) weighted_sum[c] += std::uint64_t(p[c]) * p[3];
                }
            const std::uint64_t n = std::uint64_t(x1 - x0) * std::uint64_t(y1 - y0);
            std::uint8_t* q = out.pixels.data() + (static_cast<std::size_t>(y) * out.width + x) * bpp;
            for (int c = 0; c < bpp; ++c) q[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
            if (weighted && sum[3] > 0)
                for (int c = 0; c < 3; ++c)
                    q[c] = static_cast<std::uint8_t>((weighted_sum[c] + sum[3] / 2) / sum[3]);
        }
    }
    return out;
}

void GlTextureCache::collect() {
    // Large pixel blocks let go in the heap's middle stay the process's until the heap is trimmed.
    if (released_ >= (std::size_t(1) << 20)) {
        ::malloc_trim(0);
        released_ = 0;
    }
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
