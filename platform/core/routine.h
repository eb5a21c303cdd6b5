#pragma once
// Waiting routines on C++20 coroutines. A routine belongs to a component; it runs synchronously up
// to its first wait inside the call that starts it, and the engine resumes it between frames:
//
//   Routine core_level::Init() {
//       co_await wait_seconds(0.2f);   // game time (scaled)
//       co_await next_frame();
//       co_await parse();              // another routine, started here and waited for
//   }
//   start_routine(Init());
//
// Every wait lasts at least until the next frame. Deactivating or destroying the owner's object
// stops its routines; a stopped routine's frame is destroyed at its next suspension.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class Component;
class RoutineScheduler;
struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    // Awaiting a routine starts it (owned by the awaiting routine's component) and waits for its end.
    struct Awaiter;
    Awaiter operator co_await() &&;

    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// A started routine, as its starter sees it. Empty handles are never running.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool running() const;  // started, not finished and not stopped
    bool empty() const { return state_.expired(); }
    std::shared_ptr<RoutineState> lock() const { return state_.lock(); }

    struct Awaiter;
    Awaiter operator co_await() const;

private:
    std::weak_ptr<RoutineState> state_;
};

enum class WaitKind { none, frame, game_time, real_time, routine, condition };

struct RoutineState {
    Routine::Handle handle;
    std::weak_ptr<RoutineState> self;
    Component* owner = nullptr;
    RoutineScheduler* scheduler = nullptr;
    std::uint64_t order = 0;
    WaitKind wait = WaitKind::none;
    long wait_frame = 0;  // frame in which the wait began
    double deadline = 0;
    std::function<bool()> condition;
    std::vector<std::weak_ptr<RoutineState>> waiters;   // routines waiting for this one
    std::vector<std::weak_ptr<RoutineState>> children;  // routines this one awaits inline
    bool running = false;
    bool stop_requested = false;
    bool done = false;
    bool counted = false;  // counted among its owner's live routines (neither done nor stopping)
};

// Waits. Each takes effect no earlier than the next frame.
struct WaitAwaiter {
    WaitKind kind;
    double amount = 0;
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
inline WaitAwaiter next_frame() { return {WaitKind::frame, 0, {}}; }
// seconds of game time, scaled by the time scale (stands still at time scale 0)
inline WaitAwaiter wait_seconds(double seconds) { return {WaitKind::game_time, seconds, {}}; }
// seconds of real time, unaffected by the time scale
inline WaitAwaiter wait_real_seconds(double seconds) { return {WaitKind::real_time, seconds, {}}; }
// Checked once a frame, after the frame's updates.
//
// g++ 12 destroys a temporary closure written inside a co_await expression twice, so a condition
// written in place may capture only references and plain values (`[&] { return done; }`); one that
// captures objects with destructors (a shared_ptr, a string) must be named first:
//     auto ready = [request] { return request->is_done(); };
//     co_await wait_until(ready);
// The check below turns the fault into a compile error.
template <class F>
WaitAwaiter wait_until(F&& condition) {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::remove_cvref_t<F>>,
                  "name this condition before the co_await, or capture only references and plain values "
                  "(g++ 12 destroys temporary closures of a co_await expression twice)");
    return {WaitKind::condition, 0, std::function<bool()>(std::forward<F>(condition))};
}
// The same without the check, for code that builds the condition outside any co_await.
inline WaitAwaiter wait_until_fn(std::function<bool()> condition) {
    return {WaitKind::condition, 0, std::move(condition)};
}

struct Routine::Awaiter {
    Routine::Handle child;
    std::shared_ptr<RoutineState> started;
    bool await_ready() const noexcept { return !child; }
    bool await_suspend(Routine::Handle parent);
    void await_resume() const noexcept {}
};

struct RoutineHandle::Awaiter {
    std::shared_ptr<RoutineState> target;
    bool await_ready() const noexcept { return !target || target->done; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

struct Time;

// Runs the routines of one engine. Owned by the engine; components reach it through their object.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();

    RoutineHandle start(Component* owner, Routine routine);
    void stop(const RoutineHandle& handle);
    // Stops the owner's live routines; costs nothing for an owner without any (each component keeps
    // the count of its own), so destroying a level's thousands of tiles does not look at the rest.
    void stop_all(const Component* owner);
    // The owner goes while routines of its are still running (one started in its on_destroy): they
    // go on, owned by nothing.
    void forget_owner(const Component* owner);
    // Whether stopping an owner's routines (and cancelling its scheduled calls) trusts the owner's
    // count (the default) or looks through every routine (every call) as it did before; for
    // comparing the two. The counts are kept either way.
    static void set_owner_counts_used(bool on) { owner_counts_used() = on; }
    static bool& owner_counts_used() {
        static bool on = true;
        return on;
    }
    // Resumes every routine whose wait is over, in the order they were started.
    void run_frame();
    std::size_t active_count() const;
    const Time& time() const { return time_; }

    // Used by the awaiters.
    std::shared_ptr<RoutineState> launch(Component* owner, Routine::Handle h, RoutineState* parent);

private:
    void resume(const std::shared_ptr<RoutineState>& s);
    void finish(const std::shared_ptr<RoutineState>& s);
    void request_stop(const std::shared_ptr<RoutineState>& s);
    bool ready(const RoutineState& s) const;
    static void uncount(RoutineState& s);

    const Time& time_;
    std::vector<std::shared_ptr<RoutineState>> active_;
    std::uint64_t next_order_ = 1;
};

}  // namespace platform
