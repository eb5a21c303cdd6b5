#pragma once
// A video file read through FFmpeg's libraries: its first video stream decoded picture by picture
// into RGBA rows, and its audio streams ("tracks") decoded whole into float stereo. One thread at a
// time: the player's worker owns the picture side, the main thread reads the tracks once at load.
//
// The reading itself lives in a plug-in library (ffmpeg/ffmpeg_video_file.cpp, see
// platform/base/plugin.h), loaded with the first file opened, so that FFmpeg's libraries are not
// loaded by a run that never plays a video.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One decoded picture.
struct VideoFrame {
    std::vector<std::uint8_t> rgba;  // width × height × 4 bytes, rows from the top
    double time = 0;                 // seconds into the file (the stream's start is 0)
    long index = 0;                  // pictures before this one since the file's start
};

// One audio track decoded whole.
struct VideoAudioTrack {
    int sample_rate = 0;        // frames per second
    std::vector<float> stereo;  // interleaved left, right
};

class VideoFile {
public:
    struct OpenResult {
        std::unique_ptr<VideoFile> file;
        std::string error;  // why there is none: the file and FFmpeg's own words
    };
    // Opens `path` and the decoder of its first video stream.
    static OpenResult open(const std::string& path);
    virtual ~VideoFile() = default;
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    const std::string& path() const { return path_; }
    int width() const { return width_; }               // pixels
    int height() const { return height_; }             // pixels
    double frame_rate() const { return frame_rate_; }  // pictures per second, as the stream says
    double duration() const { return duration_; }      // seconds, as the container says (0: unknown)
    int audio_track_count() const { return static_cast<int>(audio_streams_.size()); }

    // The next picture into `out` (its buffer reused when large enough). False at the end of the
    // file, or on a failure, which error() then names.
    virtual bool next_frame(VideoFrame& out) = 0;
    // Back to the first picture.
    virtual bool rewind() = 0;
    const std::string& error() const { return error_; }

    // Every audio track, decoded from a reading of the file of its own (the pictures' position is
    // left alone). A track that fails to decode is empty, and `problem` names it.
    virtual std::vector<VideoAudioTrack> decode_audio_tracks(std::string* problem) const = 0;

protected:
    VideoFile() = default;

    std::string path_;
    int width_ = 0;
    int height_ = 0;
    double frame_rate_ = 0;
    double duration_ = 0;
    std::vector<int> audio_streams_;
    long next_index_ = 0;
    bool draining_ = false;  // the file's end reached: the decoder gives back what it holds
    std::string error_;
};

}  // namespace platform
