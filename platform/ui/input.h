#pragma once
// Keys and the pointer for code that polls them, one state per frame:
//
//   auto& input = engine().system<Input>();
//   if (input.key_down(Key::g)) OnPause();
//
// The window (or a test) injects what happened; injected input takes effect in the next frame,
// and the per-frame flags (went down, went up) hold for exactly that frame. Several changes may
// arrive before one frame: a key pressed and let go counts as down and up in that frame, and the
// event system replays the pointer's changes in order, so a quick tap is still a click.
// One pointer (the mouse, or the first finger); positions are screen pixels from the lower-left
// corner, y up (the window turns its own top-left coordinates round). Main thread only.
//
// A change may carry the moment it happened, in the clock's real seconds (Clock::now()), as the
// window's events do. The frame that applies it turns that moment into engine time, between the
// previous frame's time and its own, so a tap can act where things stood when it was made rather
// than at the frame that sees it.
#include <array>
#include <bitset>
#include <optional>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/engine.h"

namespace platform {

// clang-format off
enum class Key {
    unknown,
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    digit0, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9,
    space, enter, escape, backspace, tab, del,
    arrow_left, arrow_right, arrow_up, arrow_down,
    left_shift, right_shift, left_control, right_control, left_alt, right_alt,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    count
};
// clang-format on

class Input final : public EngineSystem {
public:
    explicit Input(Engine& engine) : engine_(engine) {}

    bool key(Key k) const;       // held
    bool key_down(Key k) const;  // went down in this frame
    bool key_up(Key k) const;    // went up in this frame
    bool any_key() const;
    bool any_key_down() const;

    Vec2 pointer_position() const;  // last known
    bool pointer_held() const;
    bool pointer_down() const;  // went down in this frame
    bool pointer_up() const;    // went up in this frame

    // The engine time at which a key went down in this frame, when its event said when; none when
    // it did not go down or came without a time.
    std::optional<double> key_down_time(Key k) const;

    // A second down while held, an up while not held, and repeats of a held key are ignored.
    // `at`: when it happened, in the clock's real seconds; none for input without a time.
    void inject_key_down(Key k, std::optional<double> at = {});
    void inject_key_up(Key k, std::optional<double> at = {});
    void inject_pointer_down(float x, float y, std::optional<double> at = {});
    void inject_pointer_move(float x, float y, std::optional<double> at = {});
    void inject_pointer_up(float x, float y, std::optional<double> at = {});

    // The engine time of a moment `at` (real seconds) seen by the current frame: this frame's time
    // less the real time since then, scaled, and no earlier than the previous frame's time.
    double engine_time_of(double at) const;

    struct PointerChange {
        enum class Kind { down, move, up } kind;
        Vec2 position;
        std::optional<double> time{};  // engine time it happened, when its event said
    };
    // This frame's pointer changes, in order (the event system reads them).
    const std::vector<PointerChange>& pointer_changes() const;

private:
    struct Pending {
        long stamp;  // frame count when injected: applies in the first frame after it
        bool is_key;
        Key key;
        bool down;
        PointerChange pointer;
        std::optional<double> at;  // real seconds it happened
    };
    static constexpr std::size_t key_count = static_cast<std::size_t>(Key::count);
    // Brings the state to the current frame; reads call it, so no frame hook is needed.
    void latch() const;
    void apply(const Pending& p) const;

    Engine& engine_;
    mutable std::vector<Pending> pending_;
    // the state of the latched frame
    mutable long latched_frame_ = -1;
    mutable std::bitset<key_count> held_, went_down_, went_up_;
    mutable std::array<std::optional<double>, key_count> down_time_{};  // of the keys in went_down_
    mutable Vec2 pointer_position_{0, 0};
    mutable bool pointer_held_ = false, pointer_went_down_ = false, pointer_went_up_ = false;
    mutable std::vector<PointerChange> changes_;
};

}  // namespace platform
