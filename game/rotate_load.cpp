/*
 * Once start has stored the transform and time, update turns the object in timed steps.
 */
#include "game/rotate_load.h"

#include "platform/core/engine.h"
#include "platform/core/transform.h"

void rotateLoad::start() {
    _true = true;
    _obj = &transform();
    oldTime = static_cast<float>(engine().time().time);
}

void rotateLoad::update() {
    if (!_obj) return;
    const float now = static_cast<float>(engine().time().time);
    if (_delta < now - oldTime) {
        _r -= 10;
        const platform::Vec3 e = _obj->local_euler_angles();
        _obj->set_local_euler_angles(platform::Vec3(e.x, e.y, _r));
        // Counts from now, so steps missed during a long frame are dropped, not caught up.
        oldTime = now;
    }
}

void rotateLoad::remap_references(const platform::ObjectRemap& remap) { remap.remap(_obj); }
