#pragma once
// Clocks the main loop reads once per frame. The real clock follows the wall; the simulated clock
// advances only when told, so tests and headless runs are deterministic.
#include <chrono>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Real seconds since the clock started.
    virtual double now() const = 0;
    // Called by the main loop at the start of every frame; returns the real seconds since the last call.
    virtual double tick() = 0;
};

class RealClock final : public Clock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    double tick() override {
        const double t = now();
        const double dt = t - last_;
        last_ = t;
        return dt;
    }

private:
    std::chrono::steady_clock::time_point start_;
    double last_ = 0;
};

class SimClock final : public Clock {
public:
    // frame_time: seconds each frame lasts, 1/60 by default
    explicit SimClock(double frame_time = 1.0 / 60.0) : frame_time_(frame_time) {}
    double now() const override { return now_; }
    double tick() override {
        now_ += frame_time_;
        return frame_time_;
    }
    double frame_time() const { return frame_time_; }
    void set_frame_time(double seconds) { frame_time_ = seconds; }
    // Real time passing outside frames (a blocking call, a stall the test wants to show).
    void advance(double seconds) { now_ += seconds; }

private:
    double frame_time_;
    double now_ = 0;
};

}  // namespace platform
