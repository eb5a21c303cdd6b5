#include "platform/audio/song_stream.h"

#include <algorithm>
#include <chrono>

#include "platform/audio/clip_reader.h"

namespace platform {

SongStream::SongStream(ClipFile file, Producer producer)
    : file_(std::move(file)),
      producer_(producer),
      head_count_(std::clamp<std::int64_t>(file_.frames, 0, head_frames)),
      head_(static_cast<std::size_t>(head_count_ * file_.channels)),
      ring_(file_.frames > head_count_ ? static_cast<std::size_t>(ring_frames * file_.channels) : 0),
      write_(head_count_),
      silent_from_(file_.frames),
      run_end_(head_count_),
      read_(head_count_),
      run_start_(head_count_),
      released_(head_count_) {}

SongStream::~SongStream() = default;

const std::string& SongStream::problem() const {
    static const std::string none;
    return failed() ? problem_ : none;
}

void SongStream::fail(std::int64_t frame) {
    silent_from_ = std::min(silent_from_, frame);
    if (failed()) return;
    problem_ = reader_ && !reader_->ok()
                   ? reader_->report()
                   : "cannot decode audio clip '" + path() + "'; the rest plays as silence";
    failed_.store(true, std::memory_order_release);
}

void SongStream::decode_into(std::int16_t* out, std::int64_t frame, std::int64_t frames) {
    const std::int64_t good = std::clamp<std::int64_t>(silent_from_ - frame, 0, frames);
    const std::int64_t got = good > 0 ? reader_->read(out, good) : 0;
    if (got < good) fail(frame + got);
    std::fill(out + got * channels(), out + frames * channels(), std::int16_t{0});
}

void SongStream::open() {
    if (opened()) return;
    reader_ = std::make_unique<ClipReader>(file_);
    if (!reader_->ok()) fail(0);
    decode_into(head_.data(), 0, head_count_);
    // the ring's first run goes on from the head without a seek
    write_ = head_count_;
    opened_.store(true, std::memory_order_release);
}

bool SongStream::fill() {
    if (!opened()) return false;
    bool did = false;
    const std::uint32_t gen = request_gen_.load(std::memory_order_acquire);
    if (gen != gen_) {
        // a new run; the consumer reads none of the ring's frames until it sees the answer
        const std::int64_t from = request_frame_.load(std::memory_order_acquire);
        gen_ = gen;
        write_ = from;
        if (from < silent_from_ && !reader_->seek(from)) fail(from);
        run_end_.store(from, std::memory_order_relaxed);
        answer_gen_.store(gen, std::memory_order_release);
        did = true;
    }
    if (write_ >= frames()) return did;
    // frames before read_ are free: the consumer is past them (or asked for another run)
    const std::int64_t room = read_.load(std::memory_order_acquire) + ring_frames - write_;
    if (room <= 0) return did;
    const std::int64_t slot = write_ % ring_frames;
    const std::int64_t count = std::min({chunk_frames, room, frames() - write_, ring_frames - slot});
    decode_into(ring_.data() + slot * channels(), write_, count);
    write_ += count;
    run_end_.store(write_, std::memory_order_release);
    return true;
}

void SongStream::request(std::int64_t frame) {
    ++asked_gen_;
    run_start_ = released_ = frame;
    read_.store(frame, std::memory_order_release);
    request_frame_.store(frame, std::memory_order_release);
    request_gen_.store(asked_gen_, std::memory_order_release);
}

SongStream::Span SongStream::lookup(std::int64_t frame) {
    if (frame < 0 || frame >= frames() || !opened()) return {};
    const int ch = channels();
    if (frame < head_count_) return {head_.data() + frame * ch, head_count_ - frame};
    if (frame < run_start_ || frame < released_) {
        request(frame);  // behind the run: a seek back
        return {};
    }
    if (answer_gen_.load(std::memory_order_acquire) == asked_gen_) {
        const std::int64_t end = run_end_.load(std::memory_order_acquire);
        if (frame < end) {
            const std::int64_t slot = frame % ring_frames;
            return {ring_.data() + slot * ch, std::min(end - frame, ring_frames - slot)};
        }
        // a little ahead of what is decoded, within the ring's reach: on its way
        if (frame < end + ring_frames / 2 && frame + 2 <= released_ + ring_frames) return {};
    } else if (frame < run_start_ + ring_frames / 2) {
        return {};  // the producer has not taken up the latest request yet
    }
    request(frame);  // far ahead: a seek forward
    return {};
}

SongStream::Span SongStream::span(std::int64_t frame) {
    if (producer_ == Producer::consumer && !opened()) open();
    Span s = lookup(frame);
    if (s.count > 0 || frame < 0 || frame >= frames()) return s;
    if (producer_ == Producer::consumer) {
        while (fill()) {
            s = lookup(frame);
            if (s.count > 0) return s;
        }
    }
    return s;
}

void SongStream::release_before(std::int64_t frame) {
    if (frame < head_count_) {
        // back in the head (a rewind, a loop): the ring should go on from the head's end again
        if (run_start_ != head_count_ || released_ > head_count_) request(head_count_);
        return;
    }
    if (frame > released_ && frame >= run_start_) {
        released_ = frame;
        read_.store(frame, std::memory_order_release);
    }
}

StreamWorker::StreamWorker() : thread_([this] { work(); }) {}

StreamWorker::~StreamWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void StreamWorker::add(const std::shared_ptr<SongStream>& stream) {
    {
        std::lock_guard lock(mutex_);
        streams_.push_back(stream);
        added_ = true;
    }
    wake_.notify_all();
}

void StreamWorker::work() {
    // The consumer never signals (that could block the audio thread): with streams to serve the
    // worker looks at them every 2 ms, a small fraction of what a ring holds.
    std::vector<std::shared_ptr<SongStream>> serving;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !streams_.empty(); });
        if (stopping_) return;
        std::erase_if(streams_, [](const auto& s) { return s.expired(); });
        for (const auto& weak : streams_)
            if (auto s = weak.lock()) serving.push_back(std::move(s));
        added_ = false;
        lock.unlock();
        bool busy = false;
        for (const auto& s : serving) {
            if (!s->opened()) {
                s->open();
                busy = true;
            }
            busy = s->fill() || busy;
        }
        serving.clear();  // a stream nobody else holds goes here, off the main thread
        lock.lock();
        if (!busy) wake_.wait_for(lock, std::chrono::milliseconds(2), [this] { return stopping_ || added_; });
    }
}

}  // namespace platform
