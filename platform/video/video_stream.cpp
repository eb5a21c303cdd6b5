#include "platform/video/video_stream.h"

#include "platform/base/free_memory.h"

namespace platform {

VideoStream::VideoStream(std::unique_ptr<VideoFile> file, bool loop, std::size_t capacity)
    : file_(std::move(file)), capacity_(capacity < 1 ? 1 : capacity), loop_(loop) {
    worker_ = std::thread([this] { run(); });
}

VideoStream::~VideoStream() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    room_.notify_all();
    worker_.join();
    // The worker's pictures were taken in its own arena of the C library, which keeps the pages of
    // freed blocks (after the thread has ended too) until it is trimmed: a video let go gives them
    // back to the system.
    queue_.clear();
    spare_.clear();
    file_.reset();
    give_back_free_memory();
}

void VideoStream::run() {
    StreamFrame next;
    double loop_start = 0;  // play time of the current pass's start
    int loop = 0;
    double pass_end = 0;  // file time just past the current pass's last picture
    long pictures_in_pass = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            room_.wait(lock, [&] { return stop_ || queue_.size() < capacity_; });
            if (stop_) return;
            if (!spare_.empty()) {
                next.frame.rgba = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        // decode outside the lock: the main thread only ever waits for the queue, never for a decode
        bool got = file_->next_frame(next.frame);
        std::string failure;
        if (!got && file_->error().empty() && loop_.load(std::memory_order_relaxed) && pictures_in_pass > 0) {
            loop_start += pass_end;
            ++loop;
            pictures_in_pass = 0;
            pass_end = 0;
            got = file_->rewind() && file_->next_frame(next.frame);
        }
        if (!got) failure = file_->error();
        std::lock_guard lock(mutex_);
        if (!got) {
            ended_ = true;
            error_ = failure;
            ready_.notify_all();
            return;
        }
        ++pictures_in_pass;
        const double step = file_->frame_rate() > 0 ? 1.0 / file_->frame_rate() : 0;
        if (next.frame.time + step > pass_end) pass_end = next.frame.time + step;
        next.loop = loop;
        next.play_time = loop_start + next.frame.time;
        queue_.push_back(std::move(next));
        next = StreamFrame{};
        ready_.notify_all();
    }
}

bool VideoStream::take_due(double t, bool wait, StreamFrame& out) {
    bool got = false;
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!queue_.empty() && queue_.front().play_time <= t) {
            if (got) {
                spare_.push_back(std::move(out.frame.rgba));
                ++dropped_;
            }
            out = std::move(queue_.front());
            queue_.pop_front();
            got = true;
            room_.notify_one();
        }
        if (!wait || !queue_.empty() || ended_) return got;
        ready_.wait(lock, [&] { return !queue_.empty() || ended_; });
    }
}

void VideoStream::recycle(std::vector<std::uint8_t>&& buffer) {
    if (buffer.empty()) return;
    std::lock_guard lock(mutex_);
    if (spare_.size() < capacity_ + 1) spare_.push_back(std::move(buffer));
}

bool VideoStream::finished() const {
    std::lock_guard lock(mutex_);
    return ended_ && queue_.empty();
}

std::string VideoStream::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace platform
