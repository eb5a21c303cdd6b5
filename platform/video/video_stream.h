#pragma once
// A video file decoded ahead on a worker thread into a small bounded queue of pictures; the main
// thread takes the pictures whose time has come. The worker waits while the queue is full, so a
// stream holds at most `capacity` decoded pictures whatever the file's length. Picture buffers the
// main thread is done with come back through recycle(), so a stream at play allocates nothing.
//
// Times are play times: seconds since the stream's start, counting every loop (the second pass of
// a 2-second file starts at 2).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/video/video_file.h"

namespace platform {

// A picture the stream handed out.
struct StreamFrame {
    VideoFrame frame;  // `frame.time` is the time in the file
    double play_time = 0;
    int loop = 0;  // passes through the file before this picture's
};

class VideoStream {
public:
    // Starts the worker on `file`. With `loop` set, the worker goes back to the start at the end.
    VideoStream(std::unique_ptr<VideoFile> file, bool loop, std::size_t capacity = 4);
    ~VideoStream();  // stops the worker and waits for it
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    void set_loop(bool loop) { loop_.store(loop, std::memory_order_relaxed); }

    // Main thread. The newest picture whose play time is at or before `t`, into `out`; pictures
    // passed over on the way are recycled (dropped_frames() counts them). False when none is due.
    // With `wait` set it waits for the worker until the picture after the due one is decoded, or
    // the stream has ended, so the answer is the same however fast the worker is (simulated clocks).
    bool take_due(double t, bool wait, StreamFrame& out);
    // Main thread: a buffer of a picture no longer shown, for the worker to decode into.
    void recycle(std::vector<std::uint8_t>&& buffer);

    // The worker is done (end of a file that does not loop, or a failure) and every picture taken.
    bool finished() const;
    // Why the worker stopped early; empty while it has not failed. Main thread, once finished().
    std::string error() const;
    long dropped_frames() const { return dropped_; }

private:
    void run();

    std::unique_ptr<VideoFile> file_;  // the worker's alone until it stops
    const std::size_t capacity_;
    std::atomic<bool> loop_;

    mutable std::mutex mutex_;
    std::condition_variable room_;   // the worker waits here for room in the queue
    std::condition_variable ready_;  // take_due(wait) waits here for pictures
    std::deque<StreamFrame> queue_;
    std::vector<std::vector<std::uint8_t>> spare_;
    bool stop_ = false;
    bool ended_ = false;
    std::string error_;

    long dropped_ = 0;  // main thread
    std::thread worker_;
};

}  // namespace platform
