#include "platform/window/gl_texture_cache.h"

#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL_opengl.h>

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/base/settings.h"
#include "platform/base/startup_mode.h"

namespace platform {

// Worker threads that decode the pixels of prefetched textures: one in the order asked, and for
// textures wanted soon (a new scene's first frame) a few more that take them first, side by side.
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
        for (auto& worker : workers_) worker.join();
    }

    void add(const std::shared_ptr<const Texture>& texture, bool soon) {
        {
            std::lock_guard lock(mutex_);
            // the worker holds only what it needs to decode, never the texture itself
            (soon ? soon_ : queue_).push_back({texture.get(), texture, texture->revision, texture->reload});
            ++waiting_;
            const std::size_t wanted = soon ? soon_workers : 1;
            while (workers_.size() < wanted) workers_.emplace_back([this] { run(); });
        }
        soon ? wake_.notify_all() : wake_.notify_one();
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

    // The decoded pixels of `key` at `revision` for a texture drawn now: waits for a worker already
    // decoding it; a job not started yet is taken back (empty: the caller decodes it itself).
    std::optional<std::vector<std::uint8_t>> claim(const Texture* key, std::uint64_t revision) {
        std::unique_lock lock(mutex_);
        auto matches = [&](const auto& j) { return j.key == key && j.revision == revision; };
        if (take_back(key, revision)) return std::nullopt;
        for (;;) {
            if (auto it = std::find_if(done_.begin(), done_.end(), matches); it != done_.end()) {
                auto pixels = std::move(it->pixels);
                done_.erase(it);
                --waiting_;
                return pixels;
            }
            if (std::none_of(decoding_.begin(), decoding_.end(), matches)) return std::nullopt;
            finished_.wait(lock);
        }
    }

    // Forgets the job of `key` at `revision`: taken back if not started, its pixels let go else.
    void withdraw(const Texture* key, std::uint64_t revision) {
        std::lock_guard lock(mutex_);
        if (take_back(key, revision)) return;
        auto matches = [&](const auto& j) { return j.key == key && j.revision == revision; };
        if (auto it = std::find_if(done_.begin(), done_.end(), matches); it != done_.end()) {
            done_.erase(it);
            --waiting_;
        } else if (std::any_of(decoding_.begin(), decoding_.end(), matches)) {
            dropped_.push_back({key, revision});
        }
    }

    std::size_t waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    // a job not started yet out of its queue (the lock held)
    bool take_back(const Texture* key, std::uint64_t revision) {
        auto matches = [&](const auto& j) { return j.key == key && j.revision == revision; };
        for (auto* queue : {&soon_, &queue_})
            if (auto it = std::find_if(queue->begin(), queue->end(), matches); it != queue->end()) {
                queue->erase(it);
                --waiting_;
                return true;
            }
        return false;
    }

    static constexpr std::size_t soon_workers = 4;
    struct Job {
        const Texture* key;
        std::weak_ptr<const Texture> texture;
        std::uint64_t revision;
        std::function<std::vector<std::uint8_t>()> decode;
    };

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || !soon_.empty() || !queue_.empty(); });
            if (stop_) return;
            auto& from = soon_.empty() ? queue_ : soon_;
            Job job = std::move(from.front());
            from.pop_front();
            decoding_.push_back(job);
            lock.unlock();
            Done done{job.key, job.texture, job.revision,
                      job.texture.expired() ? std::vector<std::uint8_t>{} : job.decode()};
            lock.lock();
            std::erase_if(decoding_, [&](const Job& j) { return j.key == job.key && j.revision == job.revision; });
            const auto drop = std::find(dropped_.begin(), dropped_.end(), std::pair{job.key, job.revision});
            if (drop != dropped_.end()) {
                dropped_.erase(drop);
                --waiting_;
            } else {
                done_.push_back(std::move(done));
            }
            finished_.notify_all();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<Job> soon_, queue_;
    std::vector<Job> decoding_;
    std::vector<std::pair<const Texture*, std::uint64_t>> dropped_;  // being decoded, not wanted any more
    std::deque<Done> done_;
    std::size_t waiting_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

void GlTextureCache::prefetch(const std::shared_ptr<const Texture>& texture) { request(texture, false); }

bool GlTextureCache::request(const std::shared_ptr<const Texture>& texture, bool soon) {
    if (!texture || texture->has_pixels() || !texture->reload) return false;
    if (auto it = entries_.find(texture.get());
        it != entries_.end() && it->second.source.lock() == texture && it->second.revision == texture->revision &&
        it->second.limit == limit_)
        return false;  // on the card already
    const std::pair key{texture.get(), texture->revision};
    if (!soon) soon_.erase(key);  // wanted for itself now, whether the frame it was asked for draws it or not
    if (!prefetcher_) prefetcher_ = std::make_unique<Prefetcher>();
    if (!prefetched_.insert(key).second) return false;  // asked for already
    prefetcher_->add(texture, soon);
    return true;
}

void GlTextureCache::decode_soon(const std::vector<std::shared_ptr<const Texture>>& textures) {
    std::set<std::pair<const Texture*, std::uint64_t>> wanted;
    for (const auto& texture : textures)
        if (texture) wanted.insert({texture.get(), texture->revision});
    for (const auto& key : soon_)
        if (!wanted.count(key) && prefetched_.erase(key)) prefetcher_->withdraw(key.first, key.second);
    soon_.clear();
    for (const auto& texture : textures)
        if (request(texture, true)) soon_.insert({texture.get(), texture->revision});
}

int GlTextureCache::upload_prefetched(int most) {
    if (!prefetcher_) return 0;
    int uploaded = 0;
    for (auto& done : prefetcher_->take(most)) {
        auto texture = done.texture.lock();
        prefetched_.erase({done.key, done.revision});
        soon_.erase({done.key, done.revision});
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
    const bool due = it == entries_.end() || it->second.revision != texture->revision || it->second.limit != limit_;
    std::optional<std::vector<std::uint8_t>> claimed;
    if (due && !decoded && !texture->has_pixels() && prefetcher_ &&
        prefetched_.erase({texture.get(), texture->revision})) {
        soon_.erase({texture.get(), texture->revision});
        // asked of the workers and drawn before it came back: what they decode, or decoded, is used
        claimed = prefetcher_->claim(texture.get(), texture->revision);
        if (claimed && !claimed->empty()) decoded = &*claimed;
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
