// The decoding worker and the main thread taking its pictures (run under ThreadSanitizer by
// make test-tsan: the tests named Concurrent*).
#include "platform/video/video_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "video_fixture.h"

namespace platform {
namespace {

std::unique_ptr<VideoFile> open_test_video() {
    auto opened = VideoFile::open(video_testing::make_video("ten_fps.mp4"));
    EXPECT_TRUE(opened.file) << opened.error;
    return std::move(opened.file);
}

TEST(ConcurrentVideoStream, HandsOutEveryPictureInOrderAcrossLoops) {
    VideoStream stream(open_test_video(), true, 2);
    std::vector<std::pair<int, long>> seen;  // (loop, index)
    for (int step = 1; step <= 120; ++step) {  // half a picture a step: 3 passes of 20, and the 4th's first
        StreamFrame f;
        if (!stream.take_due(step * 0.05 + 1e-4, true, f)) continue;
        seen.emplace_back(f.loop, f.frame.index);
        EXPECT_NEAR(f.play_time, f.loop * 2.0 + f.frame.index / 10.0, 1e-6);
        EXPECT_EQ(f.frame.rgba.size(), 64u * 48 * 4);
        stream.recycle(std::move(f.frame.rgba));
    }
    ASSERT_EQ(seen.size(), 61u);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, static_cast<int>(i / 20));
        EXPECT_EQ(seen[i].second, static_cast<long>(i % 20));
    }
    EXPECT_EQ(stream.dropped_frames(), 0);
    EXPECT_FALSE(stream.finished());
}

TEST(ConcurrentVideoStream, PicturesOverdueTogetherAreDroppedAndTheEndIsReported) {
    VideoStream stream(open_test_video(), false);
    StreamFrame f;
    ASSERT_TRUE(stream.take_due(0.95, true, f));  // ten pictures due at once: the newest is shown
    EXPECT_EQ(f.frame.index, 9);
    EXPECT_EQ(stream.dropped_frames(), 9);
    ASSERT_TRUE(stream.take_due(100, true, f));
    EXPECT_EQ(f.frame.index, 19);
    EXPECT_TRUE(stream.finished());
    EXPECT_EQ(stream.error(), "");
    EXPECT_FALSE(stream.take_due(200, true, f));
}

// The main thread takes pictures as its own clock says, without waiting, and lets streams go at
// any point: the worker stops wherever it is.
TEST(ConcurrentVideoStream, StopsWhereverTheWorkerIs) {
    for (int round = 0; round < 12; ++round) {
        VideoStream stream(open_test_video(), true, 1 + round % 3);
        StreamFrame f;
        for (int i = 0; i < round * 3; ++i)
            if (stream.take_due(i * 0.1, false, f)) stream.recycle(std::move(f.frame.rgba));
    }
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Pictures of 100 kB (below the size from which the C library maps blocks apart, so they come from
// the worker's own arena), each followed by a small block the file keeps until it goes, as a
// decoder's packets and pools are: the pictures freed cannot fall back to the arena's top.
class SmallBlocksVideo : public VideoFile {
public:
    explicit SmallBlocksVideo(std::atomic<int>& decoded) : decoded_(decoded) {
        width_ = 160;
        height_ = 160;
        frame_rate_ = 10;
    }
    bool next_frame(VideoFrame& out) override {
        out.rgba.assign(std::size_t(width_) * height_ * 4, 0x5a);
        out.index = next_index_++;
        out.time = static_cast<double>(out.index) / frame_rate_;
        kept_.push_back(std::make_unique<std::array<char, 200>>());
        ++decoded_;
        return true;
    }
    bool rewind() override { return true; }
    std::vector<VideoAudioTrack> decode_audio_tracks(std::string*) const override { return {}; }

private:
    std::atomic<int>& decoded_;
    std::vector<std::unique_ptr<std::array<char, 200>>> kept_;
};

long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The worker's pictures are freed in its arena of the C library, which keeps their pages (after the
// thread has ended too) unless trimmed: a stream let go gives them back to the system, so a video
// shown once in a while (the cross-promotion's window) leaves nothing resident behind.
TEST(VideoStreamMemory, AStreamLetGoGivesThePagesOfItsPicturesBack) {
    std::atomic<int> decoded{0};
    auto stream = std::make_unique<VideoStream>(std::make_unique<SmallBlocksVideo>(decoded), false, 12);
    while (decoded < 12) std::this_thread::yield();  // its queue full (1.2 MB), the worker waits
    const long held = resident_kb();
    stream.reset();
    EXPECT_GT(held - resident_kb(), 800) << "of about 1200 kB of pictures";
}
#endif

}  // namespace
}  // namespace platform
