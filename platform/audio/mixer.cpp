#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/base/log.h"

namespace platform {

AudioMixer::AudioMixer(int sample_rate) : sample_rate_(sample_rate > 0 ? sample_rate : 44100) {
    free_voices_.reserve(max_voices);
    for (int v = max_voices - 1; v >= 0; --v) free_voices_.push_back(v);
}

void AudioMixer::set_paused(bool paused) {
    paused_ = paused;
    post({Command::Kind::listener_pause, -1, paused ? 1.0 : 0.0});
}

void AudioMixer::set_volume(float volume) {
    volume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    post({Command::Kind::listener_volume, -1, volume_});
}

int AudioMixer::add_voice() {
    if (free_voices_.empty()) return -1;
    const int voice = free_voices_.back();
    free_voices_.pop_back();
    post({Command::Kind::add, voice});
    return voice;
}

std::uint64_t AudioMixer::remove_voice(int voice) {
    // the slot can be handed out again at once: its next add is queued behind this remove
    free_voices_.push_back(voice);
    return post({Command::Kind::remove, voice});
}

std::uint64_t AudioMixer::post(Command command) {
    command.seq = ++next_seq_;
    update();
    if (overflow_.empty() && queue_.try_push(command)) return command.seq;
    overflow_.push_back(command);  // keeps the order; update() hands it on once the consumer caught up
    return command.seq;
}

void AudioMixer::retire(std::shared_ptr<const void> held, std::uint64_t seq) {
    if (held) retired_.emplace_back(seq, std::move(held));
}

std::shared_ptr<SongStream> AudioMixer::open_stream(const ClipFile& file) {
    auto stream = std::make_shared<SongStream>(
        file, streams_on_worker_ ? SongStream::Producer::worker : SongStream::Producer::consumer);
    if (streams_on_worker_) {
        if (!stream_worker_) stream_worker_ = std::make_unique<StreamWorker>();
        stream_worker_->add(stream);
    } else {
        stream->open();  // here rather than in the first mix
    }
    streams_.push_back(stream);
    return stream;
}

void AudioMixer::update() {
    std::size_t sent = 0;
    while (sent < overflow_.size() && queue_.try_push(overflow_[sent])) ++sent;
    overflow_.erase(overflow_.begin(), overflow_.begin() + static_cast<std::ptrdiff_t>(sent));
    const std::uint64_t applied = applied_seq();
    std::erase_if(retired_, [applied](const auto& r) { return r.first <= applied; });
    std::erase_if(streams_, [](const std::weak_ptr<SongStream>& weak) {
        const auto stream = weak.lock();
        if (stream && stream->failed()) Log::instance().error(stream->problem());
        return !stream || stream->failed();  // logged once
    });
}

void AudioMixer::apply(const Command& c) {
    using K = Command::Kind;
    if (c.kind == K::listener_pause) mix_paused_ = c.value != 0;
    if (c.kind == K::listener_volume) mix_volume_ = static_cast<float>(c.value);
    if (c.voice < 0) return;
    Voice& v = voices_[c.voice];
    // what moves the position otherwise than steady play starts a new stretch
    v.restretch = v.restretch || (c.kind != K::volume && c.kind != K::mute && c.kind != K::loop);
    switch (c.kind) {
        case K::add:
            v = Voice{};
            v.active = true;
            break;
        case K::remove:
            v = Voice{};
            break;
        case K::clip:
            v.buffer = c.buffer;
            v.stream = c.stream;
            v.position = 0;
            v.playing = false;
            break;
        case K::play:
            v.playing = v.buffer != nullptr || v.stream != nullptr;
            break;
        case K::pause:
            v.playing = false;
            break;
        case K::stop:
            v.playing = false;
            v.position = 0;
            break;
        case K::seek:
            v.position = v.buffer   ? std::clamp(c.value, 0.0, static_cast<double>(v.buffer->frames()))
                         : v.stream ? std::clamp(c.value, 0.0, static_cast<double>(v.stream->frames()))
                                    : 0;
            break;
        case K::pitch:
            v.pitch = c.value;
            break;
        case K::volume:
            v.volume = static_cast<float>(c.value);
            break;
        case K::mute:
            v.mute = c.value != 0;
            break;
        case K::loop:
            v.loop = c.value != 0;
            break;
        case K::listener_pause:
        case K::listener_volume:
            break;
    }
}

void AudioMixer::mix(float* out, int frames) {
    frames = std::max(frames, 0);
    Command c;
    std::uint64_t seq = 0;
    while (queue_.try_pop(c)) {
        apply(c);
        seq = c.seq;
    }
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * channels, 0.0f);
    for (Voice& v : voices_) {
        if (!v.active || !v.restretch) continue;
        v.restretch = false;
        v.stretch_frame = mixed_frames_;
        v.stretch_position = v.position;
    }
    if (mix_paused_ != listener_paused_before_) {
        // the listener's pause holds every voice: a new stretch for all when it ends
        listener_paused_before_ = mix_paused_;
        for (Voice& v : voices_) {
            v.stretch_frame = mixed_frames_;
            v.stretch_position = v.position;
        }
    }
    if (!mix_paused_) {
        for (Voice& v : voices_)
            if (v.active && v.playing && v.pitch > min_pitch) {
                if (v.stream)
                    render_stream(v, out, frames);
                else
                    render(v, out, frames);
            }
        for (float* s = out; s != out + static_cast<std::ptrdiff_t>(frames) * channels; ++s)
            *s = std::clamp(*s * mix_volume_, -1.0f, 1.0f);
    }
    mixed_frames_ += frames;
    const std::uint32_t version = publish_version_.load(std::memory_order_relaxed);
    // every store below is a release, so none is seen before the odd version is: a sequence lock
    // without fences, which ThreadSanitizer cannot follow
    publish_version_.store(version + 1, std::memory_order_relaxed);
    for (int i = 0; i < max_voices; ++i) {
        const Voice& v = voices_[i];
        if (!v.active) continue;
        Published& p = published_[i];
        p.position.store(v.position, std::memory_order_release);
        p.playing.store(v.playing, std::memory_order_release);
        const int rate = v.buffer ? v.buffer->sample_rate() : v.stream ? v.stream->sample_rate() : 0;
        p.step.store(rate > 0 ? v.pitch * rate / sample_rate_ : 1, std::memory_order_release);
        p.stretch_frame.store(v.stretch_frame, std::memory_order_release);
        p.stretch_position.store(v.stretch_position, std::memory_order_release);
    }
    published_frames_.store(mixed_frames_, std::memory_order_release);
    published_paused_.store(mix_paused_, std::memory_order_release);
    publish_version_.store(version + 2, std::memory_order_release);
    // release: whoever sees this sequence number also sees the positions stored above
    if (seq != 0) applied_seq_.store(seq, std::memory_order_release);
}

AudioMixer::VoiceStamp AudioMixer::stamp(int voice) const {
    const Published& p = published_[voice];
    VoiceStamp s;
    for (;;) {
        const std::uint32_t version = publish_version_.load(std::memory_order_acquire);
        if (version & 1u) continue;
        s.playing =
            p.playing.load(std::memory_order_acquire) && !published_paused_.load(std::memory_order_acquire);
        s.position = p.position.load(std::memory_order_acquire);
        s.step = p.step.load(std::memory_order_acquire);
        s.stretch_frame = p.stretch_frame.load(std::memory_order_acquire);
        s.stretch_position = p.stretch_position.load(std::memory_order_acquire);
        s.frames_mixed = published_frames_.load(std::memory_order_acquire);
        if (publish_version_.load(std::memory_order_relaxed) == version) return s;
    }
}

namespace {
float to_float(float s) { return s; }
float to_float(std::int16_t s) { return static_cast<float>(s) * AudioBuffer::s16_scale; }

// True when a one-shot clip of `n` frames has run out at `pos`: the voice stops and rewinds; a
// looping one wraps.
bool run_out(bool& playing, bool loop, double& pos, std::int64_t n) {
    if (pos < static_cast<double>(n)) return false;
    if (loop && n > 0) {
        pos = std::fmod(pos, static_cast<double>(n));
        return false;
    }
    playing = false;
    pos = 0;
    return true;
}

// Same rate, on a sample: `count` frames of `ch` channels added as they are, exact at unit gain.
template <typename Sample>
void add_copy(float* dst, const Sample* src, int count, int ch, float gain) {
    if (ch == 1) {
        for (int j = 0; j < count; ++j) {
            dst[2 * j] += gain * to_float(src[j]);
            dst[2 * j + 1] += gain * to_float(src[j]);
        }
    } else {
        for (int j = 0; j < 2 * count; ++j) dst[j] += gain * to_float(src[j]);
    }
}

// One output frame `f` of the way from frame `a` to frame `b`.
template <typename Sample>
void add_between(float* dst, const Sample* a, const Sample* b, float f, int ch, float gain) {
    const float left = to_float(a[0]) + (to_float(b[0]) - to_float(a[0])) * f;
    const float right = ch == 1 ? left : to_float(a[1]) + (to_float(b[1]) - to_float(a[1])) * f;
    dst[0] += gain * left;
    dst[1] += gain * right;
}
}  // namespace

void AudioMixer::render(Voice& v, float* out, int frames) const {
    if (v.buffer->format() == AudioBuffer::Format::s16)
        render(v, v.buffer->s16().data(), out, frames);
    else
        render(v, v.buffer->f32().data(), out, frames);
}

template <typename Sample>
void AudioMixer::render(Voice& v, const Sample* x, float* out, int frames) const {
    const std::int64_t n = v.buffer->frames();
    const int ch = v.buffer->channels();
    const double step = v.pitch * v.buffer->sample_rate() / sample_rate_;
    const float gain = v.mute ? 0.0f : v.volume;
    double pos = v.position;
    const auto ended = [&] { return run_out(v.playing, v.loop, pos, n); };
    int k = 0;
    while (k < frames && !ended()) {
        const auto first = static_cast<std::int64_t>(pos);
        if (step == 1.0 && pos == static_cast<double>(first)) {
            // same rate, on a sample: a plain copy, exact at unit gain
            const int count = static_cast<int>(std::min<std::int64_t>(frames - k, n - first));
            add_copy(out + 2 * k, x + first * ch, count, ch, gain);
            pos += count;
            k += count;
            continue;
        }
        // linear interpolation up to the end of the clip; past the last frame it holds, or wraps when looping
        for (; k < frames && pos < static_cast<double>(n); ++k, pos += step) {
            const auto i = static_cast<std::int64_t>(pos);
            const auto f = static_cast<float>(pos - static_cast<double>(i));
            const std::int64_t j = i + 1 < n ? i + 1 : (v.loop ? 0 : i);
            add_between(out + 2 * k, x + i * ch, x + j * ch, f, ch, gain);
        }
    }
    ended();  // so the published state never shows a finished clip as still playing
    v.position = pos;
}

void AudioMixer::render_stream(Voice& v, float* out, int frames) {
    // The same arithmetic as render() above, on the frames the stream has decoded, so a streamed song
    // sounds exactly as its whole decode; where its frames are not decoded yet the voice waits.
    SongStream& stream = *v.stream;
    const std::int64_t n = stream.frames();
    const int ch = stream.channels();
    const double step = v.pitch * stream.sample_rate() / sample_rate_;
    const float gain = v.mute ? 0.0f : v.volume;
    double pos = v.position;
    const auto ended = [&] { return run_out(v.playing, v.loop, pos, n); };
    bool waiting = false;
    int k = 0;
    while (k < frames && !waiting && !ended()) {
        const auto first = static_cast<std::int64_t>(pos);
        const SongStream::Span span = stream.span(first);
        if (span.count == 0) {
            waiting = true;
            break;
        }
        const std::int64_t last = first + span.count;  // the span's end
        if (step == 1.0 && pos == static_cast<double>(first)) {
            const int count = static_cast<int>(std::min<std::int64_t>(frames - k, span.count));
            add_copy(out + 2 * k, span.data, count, ch, gain);
            pos += count;
            k += count;
            continue;
        }
        for (; k < frames && pos < static_cast<double>(n); ++k, pos += step) {
            const auto i = static_cast<std::int64_t>(pos);
            if (i < first || i >= last) break;  // beyond this span: take the next one
            const auto f = static_cast<float>(pos - static_cast<double>(i));
            const std::int64_t j = i + 1 < n ? i + 1 : (v.loop ? 0 : i);
            const std::int16_t* a = span.data + (i - first) * ch;
            const std::int16_t* b = a;
            if (j >= first && j < last) {
                b = span.data + (j - first) * ch;
            } else if (j != i) {
                const SongStream::Span next = stream.span(j);
                if (next.count == 0) {
                    waiting = true;
                    break;
                }
                b = next.data;
            }
            add_between(out + 2 * k, a, b, f, ch, gain);
        }
    }
    if (waiting) {
        stream_waits_.fetch_add(1, std::memory_order_relaxed);
        v.restretch = true;  // the voice stood still: its steady play starts again from here
    }
    ended();
    v.position = pos;
    stream.release_before(static_cast<std::int64_t>(pos));
}

}  // namespace platform
