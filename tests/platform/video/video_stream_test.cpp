// The decoding worker and the main thread taking its pictures (run under ThreadSanitizer by
// make test-tsan: the tests named Concurrent*).
#include "platform/video/video_stream.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
