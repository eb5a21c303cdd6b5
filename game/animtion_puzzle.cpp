/*
 * Swings an object's local scale and z rotation between two ends, each in its own chain of
 * routines. Each routine runs a time up to its duration and back down, blends the two ends by that
 * fraction once a frame, then starts its successor. The chains write different parts of one
 * transform, so both can run together.
 */
#include "game/animtion_puzzle.h"

#include <algorithm>

#include "game/scenery_random.h"
#include "platform/core/engine.h"
#include "platform/core/transform.h"

using platform::Vec3;

void animtionPuzzle::start() {
    auto& random = scenery_random::of(engine());
    _durRotate = random.range(3, 4);
    _durScale = random.range(4, 6);
    // Both ends grow with the duration, so the speed is the same whatever is drawn here: 3 seconds
    // gives -27 to 30 degrees, 19 degrees a second.
    _fromRotate = Vec3(0, 0, -9 * _durRotate);
    _toRotate = Vec3(0, 0, 10 * _durRotate);
    // A slower pulse is also smaller: 4 seconds gives 1.075 to 0.775.
    _fromScale = Vec3(4.3f / _durScale, 4.3f / _durScale, 0);
    _toScale = Vec3(3.1f / _durScale, 3.1f / _durScale, 0);
    // The reward icon after a fall pulses faster, between fixed ends.
    if (name() == "_iconRwewardAfterDie") {
        _durRotate = random.range(1, 2);
        _durScale = random.range(0.9f, 2);
        _fromScale = Vec3(1, 1, 1);
        _toScale = Vec3(0.8f, 0.8f, 0.8f);
        _fromRotate = Vec3(0, 0, -10);
        _toRotate = Vec3(0, 0, 10);
    }
    // Must be set before the routines start, as they end at once on a null transform.
    _trGO_animation = &transform();
    if (_isAnimScale) start_routine(pulse());
    if (_isAnimRotate) start_routine(sway());
}

void animtionPuzzle::remap_references(const platform::ObjectRemap& remap) { remap.remap(_trGO_animation); }

platform::Routine animtionPuzzle::pulse() {
    // A duration that is not positive has nothing to animate; restarting at once would never yield.
    if (!(_durScale > 0) || !_trGO_animation) co_return;
    float t = 0;
    while (t < _durScale) {
        t += engine().time().delta_time;
        _trGO_animation->set_local_scale(_fromScale +
                                         (_toScale - _fromScale) * std::min(t / _durScale, 1.0f));
        co_await platform::next_frame();
    }
    // Drops the last frame's overshoot, so the way back begins exactly at the far end.
    t = _durScale;
    while (t > 0) {
        t -= engine().time().delta_time;
        _trGO_animation->set_local_scale(_fromScale +
                                         (_toScale - _fromScale) * (std::max(t, 0.0f) / _durScale));
        co_await platform::next_frame();
    }
    start_routine(pulse());
}

platform::Routine animtionPuzzle::sway() {
    if (!(_durRotate > 0) || !_trGO_animation) co_return;
    float t = 0;
    while (t < _durRotate) {
        t += engine().time().delta_time;
        _trGO_animation->set_local_euler_angles(_fromRotate +
                                                (_toRotate - _fromRotate) * std::min(t / _durRotate, 1.0f));
        co_await platform::next_frame();
    }
    t = _durRotate;
    while (t > 0) {
        t -= engine().time().delta_time;
        // A frame that takes t below zero is held at the near end.
        _trGO_animation->set_local_euler_angles(_fromRotate +
                                                (_toRotate - _fromRotate) * (std::max(t, 0.0f) / _durRotate));
        co_await platform::next_frame();
    }
    start_routine(sway());
}
