/*
 * Decodes a clip's file into interleaved 16-bit frames, starting at a chosen frame. The
 * constructor opens the file, seek() moves the position and read() advances it as it converts
 * float chunks. A problem text, once set, is also the failure state: from then on both methods
 * return at once, so the first cause is kept.
 */
#include "platform/audio/clip_reader.h"

#include <sndfile.h>

#include <algorithm>

namespace platform {
namespace {

constexpr sf_count_t chunk_frames = 4096;  // frames per libsndfile read

// Rounded to the nearest step; beyond full scale clips.
std::int16_t to_s16(float x) {
    // The cast drops the fraction, so adding half a step away from zero rounds: 0.5 gives 16383.5,
    // then 16384. Since -1 gives -32767, -32768 never comes out.
    const float v = std::clamp(x, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
}

}  // namespace

struct ClipReader::File {
    SNDFILE* sf = nullptr;
    ~File() {
        if (sf) sf_close(sf);
    }
};

ClipReader::ClipReader(const ClipFile& file) : clip_(file), file_(std::make_unique<File>()) {
    SF_INFO info{};
    file_->sf = sf_open(clip_.path.c_str(), SFM_READ, &info);
    // The frame count isn't compared here; a file that became shorter shows up in read() as
    // truncated.
    if (!file_->sf)
        problem_ = std::string("cannot open it again (") + sf_strerror(nullptr) + ")";
    else if (info.channels != clip_.channels || info.samplerate != clip_.sample_rate)
        problem_ = "the file changed since it was opened";
    else
        chunk_.resize(static_cast<std::size_t>(chunk_frames * clip_.channels));
}

// Defined here because unique_ptr needs the complete File to delete it.
ClipReader::~ClipReader() = default;

bool ClipReader::seek(std::int64_t frame) {
    if (!ok()) return false;
    if (frame == position_) return true;
    // libsndfile (1.2.0) lands a forward seek in a Vorbis stream off its frame unless the stream is at
    // its start; a seek back lands right, so a seek forward goes by the start
    const bool by_start = frame > position_ && position_ != 0;
    if ((by_start && sf_seek(file_->sf, 0, SEEK_SET) != 0) || sf_seek(file_->sf, frame, SEEK_SET) != frame) {
        problem_ = "cannot seek to frame " + std::to_string(frame) + " of " + std::to_string(clip_.frames);
        return false;
    }
    position_ = frame;
    return true;
}

std::int64_t ClipReader::read(std::int16_t* out, std::int64_t frames) {
    if (!ok()) return 0;
    // Asking past the clip's end is no problem: at frame 90 of 100, a request for 20 becomes 10.
    frames = std::clamp<std::int64_t>(frames, 0, clip_.frames - position_);
    std::int64_t done = 0;
    sf_count_t got = 0;
    while (done < frames && (got = sf_readf_float(file_->sf, chunk_.data(),
                                                  std::min<sf_count_t>(chunk_frames, frames - done))) > 0) {
        std::transform(chunk_.begin(), chunk_.begin() + got * clip_.channels, out + done * clip_.channels,
                       to_s16);
        done += got;
    }
    position_ += done;
    // Checked before the count, since a decoding error can also leave it short and would pass for
    // truncation.
    if (sf_error(file_->sf) != SF_ERR_NO_ERROR)
        problem_ = std::string("decoding failed (") + sf_strerror(file_->sf) + ")";
    else if (done < frames)
        problem_ = "truncated: " + std::to_string(position_) + " of " + std::to_string(clip_.frames) +
                   " frames decoded";
    return done;
}

std::string ClipReader::report() const {
    return "cannot decode audio clip '" + clip_.path + "': " + problem_ + "; the rest plays as silence";
}

}  // namespace platform
