/*
 * Moves the object towards its target, one smooth_damp() call per axis at each physics step. Each
 * axis carries its own velocity from step to step, so resetting or sharing one would make the
 * motion jerk.
 */
#include "frontend/views/smooth_follow_2d.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"

float SmoothFollow2D::smooth_damp(float current, float goal, float& velocity, float smooth_time, float dt) {
    // The floor keeps omega finite when the smoothing time is zero or negative.
    smooth_time = std::max(0.0001f, smooth_time);
    const float omega = 2 / smooth_time;
    const float x = omega * dt;
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - goal;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = goal + (change + temp) * decay;
    // never past the goal
    if ((goal - current > 0) == (out > goal)) {
        // Both tests agree once the step has crossed the goal: going from 0 to 10, an `out` of
        // 10.1 becomes 10 and the velocity 0.
        out = goal;
        velocity = dt > 0 ? (out - goal) / dt : 0;
    }
    return out;
}

void SmoothFollow2D::fixed_update() {
    if (!target) return;
    const float dt = engine().time().fixed_delta_time;
    const platform::Vec3 goal = target->transform().position();
    platform::Vec3 p = transform().position();
    p.x = smooth_damp(p.x, goal.x, curVelX, damperX, dt);
    p.y = smooth_damp(p.y, goal.y, curVelY, damperY, dt);
    transform().set_position(p);
}

void SmoothFollow2D::remap_references(const platform::ObjectRemap& remap) { remap.remap(target); }
