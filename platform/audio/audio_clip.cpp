/*
 * Loads, decodes and hands out audio clips. A clip either owns float samples, or knows only its
 * path and format and has them decoded to 16-bit samples when acquire() or prefetch() asks. Both
 * routes accept mono and stereo only and reject files found to be cut short. Decoded samples of a
 * file-backed clip are held weakly, so they last while someone outside the clip holds them, and
 * acquire() and prefetch() share them and a decode already under way.
 */
#include "platform/audio/audio_clip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "platform/audio/clip_decoder.h"
#include "platform/audio/clip_reader.h"
#include "platform/base/log.h"

namespace platform {
namespace {

// libsndfile reads from memory through these callbacks.
struct MemoryFile {
    // Borrowed: the bytes have to outlive the SNDFILE that reads them.
    const unsigned char* data;
    sf_count_t size;
    sf_count_t pos = 0;
};

sf_count_t mem_length(void* user) { return static_cast<MemoryFile*>(user)->size; }

// A target outside 0 to `size` returns -1 and leaves `pos` alone; `size` itself is allowed, as the
// end of the data. With size 100 and pos 40, SEEK_CUR by 60 gives 100 and by 61 fails.
sf_count_t mem_seek(sf_count_t offset, int whence, void* user) {
    auto& m = *static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? m.pos : whence == SEEK_END ? m.size : 0;
    const sf_count_t to = base + offset;
    if (to < 0 || to > m.size) return -1;
    return m.pos = to;
}

sf_count_t mem_read(void* out, sf_count_t count, void* user) {
    auto& m = *static_cast<MemoryFile*>(user);
    // A read near the end is shortened: with 10 bytes left and 64 asked for, 10 are copied, and
    // the next call returns 0.
    const sf_count_t n = std::clamp<sf_count_t>(m.size - m.pos, 0, count);
    if (n > 0) std::memcpy(out, m.data + m.pos, static_cast<std::size_t>(n));
    m.pos += n;
    return n;
}

// The callback table has a slot for writing, but the file is opened with SFM_READ, so this only
// reports nothing written.
sf_count_t mem_write(const void*, sf_count_t, void*) { return 0; }
sf_count_t mem_tell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

// Logs the error as well as returning it, so a caller that logs the result again doubles the
// entry.
AudioClipResult fail(const std::string& source, const std::string& reason) {
    AudioClipResult r;
    r.error = "cannot load audio clip '" + source + "': " + reason;
    Log::instance().error(r.error);
    return r;
}

// Frames per read while decoding; also the most we reserve up front for a length the header claims.
constexpr sf_count_t chunk_frames = 4096;
// 16,777,216 frames, a little over six minutes at 44.1 kHz. A longer clip still decodes; its
// vector just grows, while a false header cannot force a huge allocation.
constexpr sf_count_t max_reserve_frames = sf_count_t{1} << 24;

using SndFile = std::unique_ptr<SNDFILE, int (*)(SNDFILE*)>;

}  // namespace

// `channels` must not be 0, as it divides: 88200 stereo samples make 44100 frames. Members are
// initialised in declaration order, so `frames_` has to be declared before the member that takes
// `samples` by move.
AudioBuffer::AudioBuffer(int channels, int sample_rate, std::vector<float> samples)
    : format_(Format::f32),
      channels_(channels),
      sample_rate_(sample_rate),
      frames_(static_cast<std::int64_t>(samples.size()) / channels),
      f32_(std::move(samples)) {}

AudioBuffer::AudioBuffer(int channels, int sample_rate, std::vector<std::int16_t> samples)
    : format_(Format::s16),
      channels_(channels),
      sample_rate_(sample_rate),
      frames_(static_cast<std::int64_t>(samples.size()) / channels),
      s16_(std::move(samples)) {}

// This clip owns its buffer for life. A set `buffer_` is how the other methods tell it from a
// file-backed clip.
AudioClip::AudioClip(Key, std::string name, int channels, int sample_rate, std::vector<float> samples)
    : name_(std::move(name)),
      channels_(channels),
      sample_rate_(sample_rate),
      buffer_(std::make_shared<const AudioBuffer>(channels, sample_rate, std::move(samples))) {
    frames_ = buffer_->frames();
}

// Nothing is decoded here and `buffer_` stays empty, so the file has to stay readable at `path`
// for later decodes.
AudioClip::AudioClip(Key, std::string name, int channels, int sample_rate, std::int64_t frames,
                     std::string path, Playback playback)
    : name_(std::move(name)),
      channels_(channels),
      sample_rate_(sample_rate),
      frames_(frames),
      path_(std::move(path)),
      streamed_(playback == Playback::streamed) {}

// Only the exact text `decoded` selects whole decoding; an unset variable or another value means
// streaming.
AudioClip::Playback AudioClip::song_playback_from_environment() {
    const char* songs = std::getenv("MR_SONGS");
    return songs && std::string_view(songs) == "decoded" ? Playback::decoded : Playback::streamed;
}

// A file-backed clip gives the empty vector even while its decoded samples are alive, since those
// are 16-bit and not in `buffer_`. The vector is static so that the returned reference stays
// valid.
const std::vector<float>& AudioClip::samples() const {
    static const std::vector<float> none;
    return buffer_ ? buffer_->f32() : none;
}

AudioClipResult AudioClip::from_samples(std::string name, int channels, int sample_rate,
                                        std::vector<float> samples) {
    if (channels != 1 && channels != 2)
        return fail(name, "unsupported channel count " + std::to_string(channels) + " (1 or 2)");
    if (sample_rate <= 0) return fail(name, "invalid sample rate " + std::to_string(sample_rate));
    if (samples.size() % static_cast<std::size_t>(channels) != 0)
        return fail(name, "sample count is not a multiple of the channel count");
    return {
        std::make_shared<const AudioClip>(Key{}, std::move(name), channels, sample_rate, std::move(samples)),
        {}};
}

AudioClipResult AudioClip::decode(const void* data, std::size_t size, std::string name) {
    // Copied first, because `name` is moved away in the call that also needs it as the source.
    const std::string source = name;
    return decode(data, size, std::move(name), source);
}

AudioClipResult AudioClip::decode(const void* data, std::size_t size, std::string name,
                                  const std::string& source) {
    MemoryFile mem{static_cast<const unsigned char*>(data), static_cast<sf_count_t>(size)};
    SF_VIRTUAL_IO io{mem_length, mem_seek, mem_read, mem_write, mem_tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &mem);
    if (!file) return fail(source, std::string("not a readable audio file (") + sf_strerror(nullptr) + ")");
    // Closes the file on each return below. `mem` and `io` are declared earlier, so they are still
    // alive when it closes.
    SndFile closer(file, sf_close);

    if (info.channels != 1 && info.channels != 2)
        return fail(source, "unsupported channel count " + std::to_string(info.channels) + " (1 or 2)");
    if (info.samplerate <= 0) return fail(source, "invalid sample rate " + std::to_string(info.samplerate));

    std::vector<float> samples;
    samples.reserve(static_cast<std::size_t>(std::clamp<sf_count_t>(info.frames, 0, max_reserve_frames)) *
                    static_cast<std::size_t>(info.channels));
    std::vector<float> chunk(static_cast<std::size_t>(chunk_frames * info.channels));
    sf_count_t got = 0;
    // libsndfile counts frames and the vector counts samples: 4096 stereo frames append 8192
    // floats. The loop ends the same way at the end of the data and on an error, which is why
    // sf_error is asked afterwards.
    while ((got = sf_readf_float(file, chunk.data(), chunk_frames)) > 0)
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    if (sf_error(file) != SF_ERR_NO_ERROR)
        return fail(source, std::string("decoding failed (") + sf_strerror(file) + ")");
    const auto frames = static_cast<sf_count_t>(samples.size()) / info.channels;
    // a cut-off compressed stream announces more frames than it delivers
    if (info.frames > 0 && info.frames != SF_COUNT_MAX && frames < info.frames)
        return fail(source, "truncated: " + std::to_string(frames) + " of " + std::to_string(info.frames) +
                                " frames decoded");
    return from_samples(std::move(name), info.channels, info.samplerate, std::move(samples));
}

AudioClipResult AudioClip::load(const std::string& path) {
    std::error_code ec;
    // With `ec` passed in, a file system error gives false instead of an exception; a directory is
    // refused here too.
    if (!std::filesystem::is_regular_file(path, ec)) return fail(path, "no such file");
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(path, std::string("cannot open file (") + std::strerror(errno) + ")");
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return fail(path, "read error");

    // the clip is named like its file; errors name the whole path
    return decode(bytes.data(), bytes.size(), std::filesystem::path(path).stem().string(), path);
}

AudioClipResult AudioClip::open(const std::string& path) { return open_as(path, Playback::decoded); }

// Reads the header and at most one frame, so opening stays cheap however long the clip is; the
// samples come later, through acquire() or prefetch().
AudioClipResult AudioClip::open_as(const std::string& path, Playback playback) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return fail(path, "no such file");
    SF_INFO info{};
    // After a failed open the pointer is null, and unique_ptr does not call sf_close on null.
    SndFile file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
    if (!file) return fail(path, std::string("not a readable audio file (") + sf_strerror(nullptr) + ")");
    if (info.channels != 1 && info.channels != 2)
        return fail(path, "unsupported channel count " + std::to_string(info.channels) + " (1 or 2)");
    if (info.samplerate <= 0) return fail(path, "invalid sample rate " + std::to_string(info.samplerate));
    // a cut-off Ogg stream has no last page to read its length from
    if (info.frames < 0 || info.frames == SF_COUNT_MAX) return fail(path, "truncated: its length is unknown");
    // A file of 0 frames has no last frame to try and is accepted as an empty clip.
    if (info.frames > 0) {
        // a cut-off FLAC or Ogg stream announces frames it cannot deliver; reading the last one shows it
        std::vector<float> last(static_cast<std::size_t>(info.channels));
        if (sf_seek(file.get(), info.frames - 1, SEEK_SET) != info.frames - 1 ||
            sf_readf_float(file.get(), last.data(), 1) != 1)
            return fail(path, "truncated: decoding its last frame failed (" + std::to_string(info.frames) +
                                  " frames announced)");
    }
    return {std::make_shared<const AudioClip>(Key{}, std::filesystem::path(path).stem().string(),
                                              info.channels, info.samplerate, info.frames, path, playback),
            {}};
}

// Tries the cheapest source first: the clip's own buffer, samples someone still holds, a pending
// job, and last a decode on the calling thread. Callers have to keep the returned pointer while
// they use the samples; once the last holder lets go, the next call decodes again.
std::shared_ptr<const AudioBuffer> AudioClip::acquire() const {
    if (buffer_) return buffer_;
    if (auto held = decoded_.lock()) return held;
    std::shared_ptr<const AudioBuffer> fresh;
    if (auto job = pending_.lock()) {
        fresh = job->take();
    } else {
        auto decoded = file().decode();
        // A decoding problem is logged but does not stop the clip: the samples are still returned,
        // with silence where they fell short.
        if (!decoded.problem.empty()) Log::instance().error(decoded.problem);
        fresh = std::move(decoded.samples);
    }
    decoded_ = fresh;
    return fresh;
}

// True when acquire() can answer without starting a decode; a job still running does not count.
bool AudioClip::resident() const {
    if (buffer_ || !decoded_.expired()) return true;
    const auto job = pending_.lock();
    return job && job->done();
}

// `pending_` is weak, so the clip does not keep a job alive by itself; the caller should hold on
// to the returned handle until the samples are acquired.
ClipPrefetch AudioClip::prefetch(ClipDecoder& decoder) const {
    if (buffer_ || streamed_) return {};  // a stream decodes as it plays
    if (auto held = decoded_.lock()) return ClipPrefetch(std::make_shared<DecodeJob>(std::move(held)));
    if (auto job = pending_.lock()) return ClipPrefetch(std::move(job));
    // No job is made in this mode; the empty handle leaves the decode to acquire().
    if (decoder.mode() == ClipDecoder::Mode::synchronous) return {};
    auto job = std::make_shared<DecodeJob>(file());
    // Stored before the job is submitted, so a later prefetch() or acquire() joins it instead of
    // decoding the file twice.
    pending_ = job;
    decoder.submit(job);
    return ClipPrefetch(std::move(job));
}

ClipFile::Decoded ClipFile::decode() const {
    // silence where decoding falls short, so the clip keeps the length it announced
    std::vector<std::int16_t> out(static_cast<std::size_t>(frames * channels));
    ClipReader reader(*this);
    reader.read(out.data(), frames);
    Decoded result{std::make_shared<const AudioBuffer>(channels, sample_rate, std::move(out)), {}};
    // The problem travels back with the samples instead of being logged here; acquire() logs it
    // when it decodes directly.
    if (!reader.ok()) result.problem = reader.report();
    return result;
}

}  // namespace platform
