/*
 * Runs coroutines step by step between frames. launch files a RoutineState in active_ and runs the
 * first step; a co_await then records in that state what it waits for, and run_frame resumes those
 * whose wait is over. finish destroys the coroutine frame, stops the children and resumes the
 * waiters. States refer to each other weakly, so one may go while others still name it.
 */
#include "platform/core/routine.h"

#include <algorithm>
#include <string>

#include "platform/base/log.h"
#include "platform/core/component.h"
#include "platform/core/time.h"

namespace platform {

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrowing gives the exception a type to catch. It ends here, so the coroutine reaches
        // its final suspension and its waiters go on as after a normal end.
        throw;
    } catch (const std::exception& e) {
        Log::instance().exception(std::string("routine: ") + e.what());
    } catch (...) {
        Log::instance().exception("routine: unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();  // never started
}

Routine::Awaiter Routine::operator co_await() && { return Awaiter{release(), nullptr}; }

bool Routine::Awaiter::await_suspend(Routine::Handle parent) {
    RoutineState* ps = parent.promise().state;
    // While launch runs the child's first step, the parent is still marked running, so a child
    // that finishes at once does not resume it through finish; returning false below lets it go on
    // instead.
    started = ps->scheduler->launch(ps->owner, std::exchange(child, {}), ps);
    if (started->done) return false;  // finished synchronously: go on without a frame's delay
    ps->wait = WaitKind::routine;
    return true;
}

bool RoutineHandle::running() const {
    auto s = state_.lock();
    return s && !s->done && !s->stop_requested;
}

RoutineHandle::Awaiter RoutineHandle::operator co_await() const { return Awaiter{state_.lock()}; }

void RoutineHandle::Awaiter::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    s->wait = WaitKind::routine;
    target->waiters.push_back(s->self);
}

void WaitAwaiter::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    const Time& t = s->scheduler->time();
    s->wait = kind;
    // ready() wants a later frame than this one, so even a wait of 0 seconds lasts until the next
    // frame.
    s->wait_frame = t.frame_count;
    s->condition = std::move(condition);
    if (kind == WaitKind::game_time) s->deadline = t.time + amount;
    if (kind == WaitKind::real_time) s->deadline = t.realtime_since_startup + amount;
}

RoutineScheduler::~RoutineScheduler() {
    // Frames are destroyed directly rather than through finish, so no waiter is resumed during
    // teardown.
    for (auto& s : active_)
        if (s->handle) s->handle.destroy();
}

RoutineHandle RoutineScheduler::start(Component* owner, Routine routine) {
    auto h = routine.release();
    if (!h) return {};
    return RoutineHandle(launch(owner, h, nullptr));
}

std::shared_ptr<RoutineState> RoutineScheduler::launch(Component* owner, Routine::Handle h,
                                                       RoutineState* parent) {
    auto s = std::make_shared<RoutineState>();
    s->handle = h;
    s->owner = owner;
    s->scheduler = this;
    s->order = next_order_++;
    h.promise().state = s.get();
    if (owner) {
        ++owner->live_routines_;
        s->counted = true;
    }
    active_.push_back(s);
    // Must be set before the first step below, which may already put this state on another
    // routine's waiter list.
    s->self = s;
    if (parent) {
        // Finished children are dropped here, so a routine that awaits others in a long loop does
        // not grow its list without end.
        std::erase_if(parent->children, [](const auto& w) {
            auto c = w.lock();
            return !c || c->done;
        });
        parent->children.push_back(s);
        s->waiters.push_back(parent->self);
    }
    resume(s);
    return s;
}

void RoutineScheduler::resume(const std::shared_ptr<RoutineState>& s) {
    s->running = true;
    s->wait = WaitKind::none;
    s->condition = nullptr;
    s->handle.resume();
    s->running = false;
    // A stop requested during the step takes effect here, once the coroutine has suspended.
    if (s->handle.done() || s->stop_requested) finish(s);
}

void RoutineScheduler::uncount(RoutineState& s) {
    // The flag lets request_stop and finish both call this while the owner's count drops only
    // once.
    if (!s.counted) return;
    s.counted = false;
    --s.owner->live_routines_;
}

void RoutineScheduler::finish(const std::shared_ptr<RoutineState>& s) {
    if (s->done) return;
    // Set before the children are stopped: each has this routine among its waiters and would
    // otherwise resume it.
    s->done = true;
    uncount(*s);
    for (auto& c : s->children)
        if (auto child = c.lock()) request_stop(child);
    if (s->handle) {
        s->handle.destroy();
        s->handle = {};
    }
    // waiters go on in the same frame, as if the awaited routine had returned to them
    auto waiters = std::move(s->waiters);
    for (auto& w : waiters)
        if (auto waiter = w.lock())
            if (!waiter->done && !waiter->running && !waiter->stop_requested &&
                waiter->wait == WaitKind::routine)
                resume(waiter);
}

void RoutineScheduler::request_stop(const std::shared_ptr<RoutineState>& s) {
    if (s->done) return;
    s->stop_requested = true;
    uncount(*s);
    if (!s->running) finish(s);  // a running routine ends at its next suspension
}

void RoutineScheduler::stop(const RoutineHandle& handle) {
    if (auto s = handle.lock()) request_stop(s);
}

void RoutineScheduler::stop_all(const Component* owner) {
    // A null owner keeps no count, so its routines are looked up in the list.
    if (owner && owner->live_routines_ == 0 && owner_counts_used()) return;
    // copy: stopping may finish routines whose waiters then start new ones
    std::vector<std::shared_ptr<RoutineState>> mine;
    for (auto& s : active_)
        if (s->owner == owner && !s->done) mine.push_back(s);
    for (auto& s : mine) request_stop(s);
}

void RoutineScheduler::forget_owner(const Component* owner) {
    for (auto& s : active_)
        if (s->owner == owner) {
            // Comes before the owner is cleared, because uncount writes to the owner.
            uncount(*s);
            s->owner = nullptr;
        }
}

bool RoutineScheduler::ready(const RoutineState& s) const {
    if (s.done || s.running || s.stop_requested) return false;
    switch (s.wait) {
        case WaitKind::frame:
            return time_.frame_count > s.wait_frame;
        case WaitKind::game_time:
            // With the tolerance of 1e-7, a time of 0.49999995 already meets a deadline of 0.5.
            return time_.frame_count > s.wait_frame && time_.time + time_epsilon >= s.deadline;
        case WaitKind::real_time:
            return time_.frame_count > s.wait_frame &&
                   time_.realtime_since_startup + time_epsilon >= s.deadline;
        case WaitKind::condition:
            return time_.frame_count > s.wait_frame && s.condition && s.condition();
        // These are resumed by finish of the awaited routine, not by the frame pass.
        case WaitKind::routine:
        case WaitKind::none:
            return false;
    }
    return false;
}

void RoutineScheduler::run_frame() {
    // routines started during the pass have run their first step already; they wait for a later frame
    const std::size_t n = active_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The index and the copied pointer stay valid when a resumed routine starts another and
        // active_ reallocates. Finished states are erased only after the loop, so no entry shifts
        // during it.
        auto s = active_[i];
        if (ready(*s)) resume(s);
    }
    std::erase_if(active_, [](const auto& s) { return s->done; });
}

std::size_t RoutineScheduler::active_count() const {
    return static_cast<std::size_t>(
        std::count_if(active_.begin(), active_.end(), [](auto& s) { return !s->done; }));
}

}  // namespace platform
