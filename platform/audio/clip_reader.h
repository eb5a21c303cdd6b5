#pragma once
// Reads an opened clip's file again, as 16-bit samples, from any frame: the whole decode of a clip
// and the streaming of a song both go through it, so they give the same samples.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace platform {

class ClipReader {
public:
    // Opens `file` again and checks it still has the shape the clip announced; problem() tells when not.
    explicit ClipReader(const ClipFile& file);
    ~ClipReader();
    ClipReader(const ClipReader&) = delete;
    ClipReader& operator=(const ClipReader&) = delete;

    // False once opening, seeking or decoding failed; problem() then says why.
    bool ok() const { return problem_.empty(); }
    // Moves to `frame` (0 to the clip's frames); false when the file cannot seek there.
    bool seek(std::int64_t frame);
    // Decodes up to `frames` frames at the current position into `out` (interleaved, `frames` times
    // the channels long). The frames decoded; fewer than asked means the file broke there (problem()
    // says how) or the clip ended.
    std::int64_t read(std::int16_t* out, std::int64_t frames);

    // "decoding failed (...)", "truncated: ..." and the like; empty while all went well.
    const std::string& problem() const { return problem_; }
    // The log line for the problem: it names the file and tells that the rest plays as silence.
    std::string report() const;

private:
    struct File;
    ClipFile clip_;
    std::unique_ptr<File> file_;
    std::vector<float> chunk_;
    std::int64_t position_ = 0;
    std::string problem_;
};

}  // namespace platform
