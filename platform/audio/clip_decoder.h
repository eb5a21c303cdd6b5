#pragma once
// Decoding opened clips ahead of their first use, on a worker thread, so the frame that starts a
// song or a preview does not pay for its decode.
//
// `clip.prefetch(decoder)` queues the decode and returns a ClipPrefetch. Once the worker is done the
// prefetch holds the samples, so they stay in memory while it (or a player) holds them and are freed
// when the last one lets go, as with acquire(). Nothing depends on timing: acquire() on a clip whose
// decode is under way waits for the worker, and one the worker has not started yet it decodes itself
// on the calling thread, so it always gets what a decode of its own would have given.
//
// Threads: requests, prefetches and acquire() belong to the main thread. The worker only decodes into
// a buffer of its own and publishes it under the request's lock; the main thread then gives it to the
// mixer through the mixer's command queue (release, then acquire on the audio thread), so the audio
// callback only ever sees complete samples.
//
// Errors: a decode that falls short is reported in the log once, on the main thread: by whoever takes
// or awaits the samples first, or else by the next update() (a prefetch dropped before it was done).
//
// In the synchronous mode prefetch() does nothing and the samples are decoded when a player takes
// them, as without a decoder. Runs on the simulated clock use it: there a background decode would
// finish after a number of frames that depends on the machine, and every frame must repeat exactly.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace platform {

// One decode of an opened clip, shared by the clip (weakly), its prefetches and the worker.
class DecodeJob {
public:
    explicit DecodeJob(ClipFile file);
    explicit DecodeJob(std::shared_ptr<const AudioBuffer> samples);  // already decoded

    // Worker: claims the decode unless the main thread took it over; true when claimed.
    bool claim();
    // Worker, after claim(): decodes and publishes. True when the decode fell short.
    bool run_claimed();
    // Main thread: the samples. Decodes them here if nobody started, else waits for the worker.
    // Reports the decode's problem (once).
    std::shared_ptr<const AudioBuffer> take();
    // Blocks until the samples are published (decoding here if nobody started).
    void wait();
    bool done() const { return done_.load(std::memory_order_acquire); }  // any thread, never blocks
    // Main thread: the decoder stopped before its worker got here; whoever takes it decodes it.
    void abandon() { abandoned_.store(true, std::memory_order_relaxed); }
    bool abandoned() const { return abandoned_.load(std::memory_order_relaxed); }
    // Null until done().
    std::shared_ptr<const AudioBuffer> samples() const;
    // Main thread: logs the problem of a finished decode, the first time it is called.
    void report();
    const std::string& path() const { return file_.path; }

private:
    enum class State : std::uint8_t { queued, running, done };
    void decode_and_publish();

    const ClipFile file_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    State state_ = State::queued;                 // under mutex_
    std::atomic<bool> done_{false};               // state_ == done, readable without the lock
    std::shared_ptr<const AudioBuffer> samples_;  // written once, before done_
    std::string problem_;                         // written once, before done_; empty when all went well
    std::atomic<bool> reported_{false};
    std::atomic<bool> abandoned_{false};
};

// A decode asked for ahead of time. Holds the clip's samples once they are ready; moving or resetting
// it lets go of them (a decode not started yet is then skipped). Main thread.
class ClipPrefetch {
public:
    ClipPrefetch() = default;  // holds nothing and is ready
    explicit ClipPrefetch(std::shared_ptr<DecodeJob> job) : job_(std::move(job)) {}

    // Taking the samples no longer waits for a worker: they are in memory, or nothing was asked for,
    // or the decoder stopped before it got to them (taking them then decodes them). Never blocks;
    // reports a decode problem.
    bool ready() const;
    // Blocks until ready().
    void wait() const;
    // The decoded samples; null until ready() and for a prefetch that holds nothing.
    std::shared_ptr<const AudioBuffer> samples() const { return job_ ? job_->samples() : nullptr; }
    bool holds() const { return job_ != nullptr; }  // a decode was asked for (or samples held)
    void reset() { job_.reset(); }

private:
    std::shared_ptr<DecodeJob> job_;
};

class ClipDecoder {
public:
    enum class Mode : std::uint8_t { background, synchronous };
    // `on_decode` runs on the worker with the file's path as it starts each decode; tests hold the
    // worker there to catch a decode under way. Empty by default.
    explicit ClipDecoder(Mode mode = Mode::background,
                         std::function<void(const std::string&)> on_decode = {});
    // Lets the decode under way finish, then stops the worker; decodes it had not started are left to
    // acquire(), which does them on its own thread (their prefetches turn ready, holding nothing).
    ~ClipDecoder();
    ClipDecoder(const ClipDecoder&) = delete;
    ClipDecoder& operator=(const ClipDecoder&) = delete;

    Mode mode() const { return mode_; }
    void set_mode(Mode mode) { mode_ = mode; }  // main thread; for later requests

    // Main thread, once a frame (the audio system does it): reports problems of decodes nobody took.
    void update();

private:
    friend class AudioClip;
    // Main thread: queues a decode. The worker holds it only while decoding it.
    void submit(const std::shared_ptr<DecodeJob>& job);
    void work();

    Mode mode_;
    std::function<void(const std::string&)> on_decode_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::weak_ptr<DecodeJob>> queue_;          // under mutex_, oldest first
    std::vector<std::shared_ptr<DecodeJob>> unreported_;  // under mutex_: finished with a problem
    bool stopping_ = false;                               // under mutex_
    std::thread worker_;                                  // started by the first request
};

}  // namespace platform
