#include "game/level_clock.h"

#include <algorithm>
#include <cmath>

void LevelClock::reset(double now) {
    now_ = now;
    paused_ = 0;
    correction_ = 0;
    anchor_.reset();
}

void LevelClock::song_started(double song_seconds) { anchor_ = Anchor{time(), song_seconds, false}; }

void LevelClock::set_offset_seconds(double seconds) { offset_ = std::isfinite(seconds) ? seconds : 0; }

void LevelClock::update(double now, bool paused, const Song& song) {
    const double before = time();
    const double dt = std::max(now - now_, 0.0);
    now_ = std::max(now, now_);
    if (paused) {
        paused_ += dt;
        return;
    }
    if (!anchor_ || !song.playing) return;  // the engine clock as it is, with the correction it has

    // where the song says the clock should be
    double target = 0;
    if (song.own_clock) {
        if (!song.heard) {
            correction_ -= dt;  // stands still until the song is heard
            return;
        }
        target = anchor_->clock + (song.seconds - anchor_->song) - offset_;
        if (!anchor_->heard) {
            // the first frame it is heard: straight to it, within one frame's normal step
            anchor_->heard = true;
            correction_ += std::clamp(target, before, before + dt * (1 + max_correction)) - time();
            return;
        }
    } else {
        target = time() - correction_ - offset_;  // the engine's song, offset
    }
    const double error = target - time();
    if (error == 0) return;
    const double gain = 1 - std::exp(-dt / settle_seconds);
    correction_ += std::clamp(error * gain, -dt * max_correction, dt * max_correction);
}
