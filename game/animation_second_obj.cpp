#include "game/animation_second_obj.h"

#include "game/scenery_random.h"
#include "platform/core/engine.h"
#include "platform/core/transform.h"

using platform::Vec3;

void _animationSecondObj::start() {
    _tr = &transform();
    auto& random = scenery_random::of(engine());
    _rndRotate1 = random.range(0.5f, 20);
    _rndRotate2 = random.range(0.5f, 20);
    _rndMovedUp = random.range(0.5f, 20);
    __rndMovedHorizontal = random.range(0.5f, 20);
    _start = true;
    if (_rotate1) {
        const Vec3 e = _tr->local_euler_angles();
        _from = Vec3(-105, e.y, e.z);
        _to = Vec3(-75, e.y, e.z);
        start_routine(rocking());
    }
    if (_rotate2) {
        // read after the first rocking's first step, which has already turned the object
        const Vec3 e = _tr->local_euler_angles();
        _from = Vec3(e.x, 0, e.z);
        _to = Vec3(e.x, 360, e.z);
        start_routine(rocking());
    }
}

void _animationSecondObj::remap_references(const platform::ObjectRemap& remap) { remap.remap(_tr); }

platform::Routine _animationSecondObj::rocking() {
    if (!_tr) co_return;
    for (int i = 1; i <= 20; ++i) {
        const float k = static_cast<float>(i) / 20;
        // `side` is read at every step: a second rocking that turns it shows in this one too
        const Vec3 angles = side ? _from + (_to - _from) * k : _to + (_from - _to) * k;
        if (_rotate1) _tr->set_local_euler_angles(angles);
        if (_rotate2) _tr->set_local_euler_angles(angles);
        co_await platform::wait_seconds(_rndRotate1);
    }
    side = !side;
    start_routine(rocking());
}
