/*
 * Queues injected key and pointer changes and turns them into one steady state per frame. The
 * inject functions only append to the queue, stamped with the current frame count. The first read
 * in a later frame runs latch(), which clears the last frame's flags and passes the due changes to
 * apply(); further reads in that frame see the same state.
 */
#include "platform/ui/input.h"

#include <algorithm>

namespace platform {

namespace {
std::size_t bit(Key k) { return static_cast<std::size_t>(k); }
// Keeps unknown, count and values outside the enum from indexing the per-key state.
bool valid(Key k) { return k > Key::unknown && k < Key::count; }
}  // namespace

void Input::latch() const {
    const long frame = engine_.time().frame_count;
    // Without this return, a second read in the same frame would wipe the went-down and went-up
    // flags.
    if (frame == latched_frame_) return;
    latched_frame_ = frame;
    went_down_.reset();
    went_up_.reset();
    down_time_.fill(std::nullopt);
    pointer_went_down_ = pointer_went_up_ = false;
    changes_.clear();
    std::vector<Pending> due;
    std::erase_if(pending_, [&](const Pending& p) {
        // A change injected in frame 7 stays queued while the count is 7 and applies from frame 8
        // on, so the state can't shift between two reads of one frame.
        if (p.stamp >= frame) return false;
        due.push_back(p);
        return true;
    });
    for (const auto& p : due) apply(p);
}

void Input::apply(const Pending& p) const {
    if (p.is_key) {
        const auto i = bit(p.key);
        // A repeat of a held key changes nothing, so the time of the first press stands.
        if (p.down && !held_[i]) {
            held_[i] = true;
            went_down_[i] = true;
            if (p.at) down_time_[i] = engine_time_of(*p.at);
        } else if (!p.down && held_[i]) {
            held_[i] = false;
            went_up_[i] = true;
        }
        return;
    }
    using Kind = PointerChange::Kind;
    switch (p.pointer.kind) {
        case Kind::down:
            // An ignored down or up returns before the position is stored, so it doesn't move the
            // pointer either.
            if (pointer_held_) return;
            pointer_held_ = pointer_went_down_ = true;
            break;
        case Kind::up:
            if (!pointer_held_) return;
            pointer_held_ = false;
            pointer_went_up_ = true;
            break;
        case Kind::move:
            if (p.pointer.position == pointer_position_) return;
            break;
    }
    // A down or up moves the pointer too, with no move needed before it.
    pointer_position_ = p.pointer.position;
    changes_.push_back(p.pointer);
    if (p.at) changes_.back().time = engine_time_of(*p.at);
}

bool Input::key(Key k) const {
    latch();
    return valid(k) && held_[bit(k)];
}

bool Input::key_down(Key k) const {
    latch();
    return valid(k) && went_down_[bit(k)];
}

bool Input::key_up(Key k) const {
    latch();
    return valid(k) && went_up_[bit(k)];
}

bool Input::any_key() const {
    latch();
    return held_.any();
}

bool Input::any_key_down() const {
    latch();
    return went_down_.any();
}

Vec2 Input::pointer_position() const {
    latch();
    return pointer_position_;
}

bool Input::pointer_held() const {
    latch();
    return pointer_held_;
}

bool Input::pointer_down() const {
    latch();
    return pointer_went_down_;
}

bool Input::pointer_up() const {
    latch();
    return pointer_went_up_;
}

const std::vector<Input::PointerChange>& Input::pointer_changes() const {
    latch();
    return changes_;
}

std::optional<double> Input::key_down_time(Key k) const {
    latch();
    return valid(k) ? down_time_[bit(k)] : std::nullopt;
}

double Input::engine_time_of(double at) const {
    const Time& t = engine_.time();
    const double since = std::max(0.0, t.realtime_since_startup - at) * t.time_scale;
    // With time 10, delta 0.02 and scale 1, a moment 0.01 s ago gives 9.99, and one 0.1 s ago is
    // held at 9.98. A moment ahead of the clock counts as now.
    return std::max(t.time - since, t.time - static_cast<double>(t.delta_time));
}

void Input::inject_key_down(Key k, std::optional<double> at) {
    if (valid(k)) pending_.push_back({engine_.time().frame_count, true, k, true, {}, at});
}

void Input::inject_key_up(Key k, std::optional<double> at) {
    if (valid(k)) pending_.push_back({engine_.time().frame_count, true, k, false, {}, at});
}

void Input::inject_pointer_down(float x, float y, std::optional<double> at) {
    // With is_key false, apply() reads only the pointer part and the time; the key and down values
    // are fillers.
    pending_.push_back(
        {engine_.time().frame_count, false, Key::unknown, true, {PointerChange::Kind::down, {x, y}}, at});
}

void Input::inject_pointer_move(float x, float y, std::optional<double> at) {
    pending_.push_back(
        {engine_.time().frame_count, false, Key::unknown, false, {PointerChange::Kind::move, {x, y}}, at});
}

void Input::inject_pointer_up(float x, float y, std::optional<double> at) {
    pending_.push_back(
        {engine_.time().frame_count, false, Key::unknown, false, {PointerChange::Kind::up, {x, y}}, at});
}

}  // namespace platform
