#pragma once
// What the engine tells components about time. Times are in seconds.
namespace platform {

// Deadlines count as reached this close to them, so that 30 frames of 1/60 s make half a second.
inline constexpr double time_epsilon = 1e-7;

struct Time {
    double time = 0;                    // scaled game time at the start of this frame
    double unscaled_time = 0;           // unscaled game time at the start of this frame
    double realtime_since_startup = 0;  // the clock's real time, read at the start of the frame
    float delta_time = 0;  // scaled seconds since the last frame (fixed step inside fixed updates)
    float unscaled_delta_time = 0;
    float time_scale = 1;                    // 0 stands game time still
    float fixed_delta_time = 0.02f;          // the physics step
    float maximum_delta_time = 1.0f / 3.0f;  // a long stall counts as at most this much game time
    double fixed_time = 0;                   // game time of the latest fixed step
    long frame_count = 0;                    // frames begun since start
    double scene_load_time = 0;              // game time at which the active scene was loaded

    double time_since_level_load() const { return time - scene_load_time; }
};

}  // namespace platform
