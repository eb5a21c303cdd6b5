#pragma once
// A song played from its file a little at a time instead of decoded whole: a few hundred kilobytes
// for a song of any length, where the whole decode of a three-minute song takes about 30 MB.
//
// Two sides share a stream. The producer decodes into a bounded ring of 16-bit frames; the consumer
// (the mixer, on the audio thread) reads from it. Neither ever waits for the other: the ring's
// indices are atomics, a full ring stops the producer until the consumer has moved on, and frames
// not decoded yet make the consumer's voice wait where it is (a wait, counted) instead of blocking.
//
// Frames are numbered as in the clip. The first `head_frames` are decoded once, when the stream
// opens, and kept: a song starts, rewinds and loops without waiting for the producer. The ring holds
// one run of frames after them, from the frame the consumer last asked for; a jump outside the run
// (a seek) asks the producer for a new run there, through an atomic request the producer takes up.
//
// Who produces: on an audio thread (SDL's), a StreamWorker thread opens the stream and keeps its
// ring full. When the consumer is the main thread itself (the null device, which mixes there as the
// engine clock advances), the consumer decodes what it lacks on the spot, so headless runs and
// tests hear the same samples, frame for frame, as with the whole decode.
//
// A file that breaks while streaming plays silence from there on, as the whole decode does; the
// problem is logged once on the main thread (the mixer's update() does it).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace platform {

class ClipReader;

class SongStream {
public:
    static constexpr std::int64_t head_frames = std::int64_t{1} << 15;  // 0.74 s at 44.1 kHz
    static constexpr std::int64_t ring_frames = std::int64_t{1} << 16;  // 1.5 s at 44.1 kHz
    static constexpr std::int64_t chunk_frames = 4096;                  // decoded at a time

    enum class Producer : std::uint8_t { worker, consumer };
    // Main thread. Opens nothing yet: the producer does (open()); with Producer::consumer the first
    // read opens it if nobody did.
    SongStream(ClipFile file, Producer producer);
    ~SongStream();
    SongStream(const SongStream&) = delete;
    SongStream& operator=(const SongStream&) = delete;

    int channels() const { return file_.channels; }
    int sample_rate() const { return file_.sample_rate; }
    std::int64_t frames() const { return file_.frames; }
    const std::string& path() const { return file_.path; }
    Producer producer() const { return producer_; }
    // Bytes of samples the stream holds (its head and its ring), whatever the song's length.
    std::size_t bytes() const { return (head_.size() + ring_.size()) * sizeof(std::int16_t); }

    // Producer. Opens the file again and decodes the head; after it, opened() is true.
    void open();
    bool opened() const { return opened_.load(std::memory_order_acquire); }  // any thread
    // Producer. Takes up the consumer's latest request, then decodes one chunk if the ring has room.
    // True when it did something (so there may be more to do).
    bool fill();

    // Consumer. Contiguous decoded frames from `frame` on: `data` points at frame `frame`, interleaved,
    // and `count` frames follow (to the end of the head, of the ring's storage or of what is decoded).
    // `count` is 0 when the frame is not decoded yet: the producer has been asked for it.
    struct Span {
        const std::int16_t* data = nullptr;
        std::int64_t count = 0;
    };
    Span span(std::int64_t frame);
    // Consumer. The frames before `frame` are no longer needed: their room in the ring may be reused.
    void release_before(std::int64_t frame);

    // Any thread. Once true, problem() holds the log line of the first decode that fell short.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    const std::string& problem() const;  // empty until failed()

private:
    Span lookup(std::int64_t frame);  // consumer: span() without decoding on the spot
    void request(std::int64_t frame);
    void decode_into(std::int16_t* out, std::int64_t frame, std::int64_t frames);  // producer
    void fail(std::int64_t frame);                                                 // producer

    const ClipFile file_;
    const Producer producer_;
    const std::int64_t head_count_;   // frames kept in head_: the head, or the whole of a short clip
    std::vector<std::int16_t> head_;  // written once by open(), before opened_
    std::vector<std::int16_t> ring_;  // frame f at (f % ring_frames) * channels

    // producer
    std::unique_ptr<ClipReader> reader_;
    std::uint32_t gen_ = 0;         // the request the ring's run answers
    std::int64_t write_ = 0;        // the next frame to decode into the ring
    std::int64_t silent_from_ = 0;  // from here on the file could not be decoded: silence
    std::string problem_;           // written once, before failed_

    // shared
    std::atomic<bool> opened_{false};
    std::atomic<bool> failed_{false};
    std::atomic<std::uint32_t> request_gen_{0};   // consumer: a new run wanted ...
    std::atomic<std::int64_t> request_frame_{0};  // ... from this frame
    std::atomic<std::uint32_t> answer_gen_{0};    // producer: the ring's run answers this request ...
    std::atomic<std::int64_t> run_end_{0};        // ... and holds its frames up to this one
    std::atomic<std::int64_t> read_{0};           // consumer: the run's frames before this are free

    // consumer
    std::uint32_t asked_gen_ = 0;  // the latest request
    std::int64_t run_start_ = 0;   // where its run starts
    std::int64_t released_ = 0;    // what read_ says
};

// The thread that opens streams and keeps their rings full, for a consumer on an audio thread. It
// holds its streams weakly: one nobody plays any more is dropped.
class StreamWorker {
public:
    StreamWorker();
    ~StreamWorker();  // stops the thread (a stream it was filling may go with it)
    StreamWorker(const StreamWorker&) = delete;
    StreamWorker& operator=(const StreamWorker&) = delete;

    void add(const std::shared_ptr<SongStream>& stream);  // main thread

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::weak_ptr<SongStream>> streams_;  // under mutex_
    bool added_ = false;                              // under mutex_
    bool stopping_ = false;                           // under mutex_
    std::thread thread_;
};

}  // namespace platform
