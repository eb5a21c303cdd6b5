/*
 * Decodes opened clips on one worker thread, or on the thread that needs the samples if the worker
 * has not started them. A job goes from queued to running to done, and leaves queued under its own
 * mutex, so just one thread decodes it. The decoder's queue does not keep jobs alive, and failures
 * the worker meets are collected for update() to log.
 */
#include "platform/audio/clip_decoder.h"

#include "platform/base/log.h"

namespace platform {

DecodeJob::DecodeJob(ClipFile file) : file_(std::move(file)) {}

// Born finished: wait() finds its condition true at once, and take() returns these samples.
DecodeJob::DecodeJob(std::shared_ptr<const AudioBuffer> samples)
    : state_(State::done), done_(true), samples_(std::move(samples)) {}

// False when wait() has already started the job on another thread; the worker then leaves it
// alone.
bool DecodeJob::claim() {
    std::lock_guard lock(mutex_);
    if (state_ != State::queued) return false;
    state_ = State::running;
    return true;
}

// The caller must have moved the job to running first. Decoding happens outside the lock, so a
// thread calling wait() or claim() is not held up on the mutex. The results are written before the
// release store to done_, because samples() and report() read them without the lock once done() is
// true.
void DecodeJob::decode_and_publish() {
    auto decoded = file_.decode();
    {
        std::lock_guard lock(mutex_);
        samples_ = std::move(decoded.samples);
        problem_ = std::move(decoded.problem);
        state_ = State::done;
        done_.store(true, std::memory_order_release);
    }
    finished_.notify_all();
}

bool DecodeJob::run_claimed() {
    decode_and_publish();
    return !problem_.empty();  // written by this thread
}

void DecodeJob::wait() {
    std::unique_lock lock(mutex_);
    if (state_ == State::queued) {
        // nobody started it: decoding here beats waiting behind the worker's other requests
        state_ = State::running;
        lock.unlock();
        decode_and_publish();
        return;
    }
    finished_.wait(lock, [this] { return state_ == State::done; });
}

std::shared_ptr<const AudioBuffer> DecodeJob::take() {
    wait();
    report();
    return samples_;
}

std::shared_ptr<const AudioBuffer> DecodeJob::samples() const { return done() ? samples_ : nullptr; }

void DecodeJob::report() {
    // The exchange lets one caller through, so a problem is logged once however many prefetches
    // and players report it.
    if (!done() || problem_.empty() || reported_.exchange(true)) return;
    Log::instance().error(problem_);
}

bool ClipPrefetch::ready() const {
    if (!job_) return true;
    // An abandoned job counts as ready, since no worker will finish it and a caller polling for it
    // would wait forever.
    if (!job_->done()) return job_->abandoned();
    job_->report();
    return true;
}

void ClipPrefetch::wait() const {
    if (!job_) return;
    job_->wait();
    job_->report();
}

ClipDecoder::ClipDecoder(Mode mode, std::function<void(const std::string&)> on_decode)
    : mode_(mode), on_decode_(std::move(on_decode)) {}

ClipDecoder::~ClipDecoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined before the queue is walked without the lock. A decode in progress is finished first,
    // and the update() below logs its failure.
    if (worker_.joinable()) worker_.join();
    for (const auto& request : queue_)
        if (auto job = request.lock()) job->abandon();
    update();
}

void ClipDecoder::submit(const std::shared_ptr<DecodeJob>& job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
        if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
    }
    wake_.notify_one();
}

void ClipDecoder::update() {
    std::vector<std::shared_ptr<DecodeJob>> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(unreported_);
    }
    // Reports after the lock is released, so logging does not hold up the worker or submit().
    for (const auto& job : finished) job->report();
}

void ClipDecoder::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        // a request whose prefetches are all gone has nobody left to decode for
        const std::shared_ptr<DecodeJob> job = queue_.front().lock();
        queue_.pop_front();
        if (!job) continue;
        // Unlocked for the decode, so submit() and update() can go on meanwhile; the local job
        // pointer keeps the job alive even if its prefetches go away.
        lock.unlock();
        bool failed = false;
        if (job->claim()) {
            if (on_decode_) on_decode_(job->path());
            failed = job->run_claimed();
        }
        lock.lock();
        // logged on the main thread: the log's listeners expect it there
        if (failed) unreported_.push_back(job);
    }
}

}  // namespace platform
