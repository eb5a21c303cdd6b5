/*
 * Checks that the null device turns advanced time into an exact number of mixed frames, captures
 * output only on request, and can imitate a card whose clock drifts, lags and jitters. That clock
 * is set directly in one test and read from environment variables in another, which unsets them
 * again at its end.
 */
#include "platform/audio/null_audio_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {

TEST(NullAudioDevice, MixesExactlyTheFramesOfTheTimeAdvanced) {
    struct Case {
        int rate;
        double step;
        int steps;
        std::int64_t frames;
    };
    // 48000 / 144 is 333.33 frames a step, so the fraction has to carry over: 14400 steps make
    // 4,800,000 frames, where dropping it each time would give 4,795,200.
    for (const Case c : {Case{44100, 1.0 / 60, 3600, 2646000}, Case{48000, 1.0 / 144, 14400, 4800000},
                         Case{44100, 0.0071, 1000, 313110}, Case{48000, 0.5, 1, 24000}}) {
        NullAudioDevice device(c.rate);
        EXPECT_EQ(device.sample_rate(), c.rate);
        for (int i = 0; i < c.steps; ++i) device.advance(c.step);
        // A negative step must leave the count unchanged.
        device.advance(-1);
        EXPECT_EQ(device.frames_mixed(), c.frames) << c.rate << " Hz, step " << c.step;
    }
}

TEST(NullAudioDevice, CapturesOnlyWhenAsked) {
    NullAudioDevice device;
    device.advance(0.1);
    EXPECT_TRUE(device.captured().empty());
    device.set_capture(true);
    device.advance(0.1);
    // Just the second 0.1 s, as two samples for each of 4410 frames. What was mixed before capture
    // was switched on does not appear.
    EXPECT_EQ(device.captured().size(), 2u * 4410);
    device.clear_capture();
    EXPECT_TRUE(device.captured().empty());
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(NullAudioDevice, AClockOfItsOwnDriftsLagsAndJitters) {
    NullAudioDevice device(48000);
    EXPECT_FALSE(device.own_clock());
    device.set_clock({200, 2, 256});
    EXPECT_TRUE(device.own_clock());
    for (int i = 0; i < 600; ++i) device.advance(1.0 / 60);
    EXPECT_EQ(device.frames_mixed(), 480096);  // ten seconds, 200 ppm fast
    double low = 1e18, high = -1e18;
    for (int i = 0; i < 1000; ++i) {
        // No time is advanced between these readings, so their spread comes from the jitter alone.
        const double played = device.played_frames();
        low = std::min(low, played);
        high = std::max(high, played);
    }
    // 256 frames on their way, read up to 2 ms (96 frames) off either way
    EXPECT_GE(low, 480096 - 256 - 96);
    EXPECT_LE(high, 480096 - 256 + 96);
    // The widest possible spread is 2 * 96 = 192 frames, so more than 150 needs readings well to
    // both sides.
    EXPECT_GT(high - low, 150);
}

TEST(NullAudioDevice, TakesItsClockFromTheSettings) {
    struct Case {
        const char* drift;
        const char* jitter;
        double drift_ppm, jitter_ms;
    };
    // Text that is no number counts as 0, as do empty and unset variables. A negative drift is
    // kept, but a jitter of -3 is read as 3.
    for (const Case c : {Case{"200", "2", 200, 2}, Case{"-50.5", "", -50.5, 0}, Case{"fast", "-3", 0, 3},
                         Case{nullptr, nullptr, 0, 0}}) {
        for (const auto& [name, value] : {std::pair{"MR_NULL_AUDIO_DRIFT_PPM", c.drift},
                                          std::pair{"MR_NULL_AUDIO_JITTER_MS", c.jitter}}) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        const NullAudioDevice::Clock clock = NullAudioDevice::clock_from_environment();
        EXPECT_EQ(clock.drift_ppm, c.drift_ppm) << (c.drift ? c.drift : "unset");
        EXPECT_EQ(clock.jitter_ms, c.jitter_ms) << (c.jitter ? c.jitter : "unset");
    }
    ::unsetenv("MR_NULL_AUDIO_DRIFT_PPM");
    ::unsetenv("MR_NULL_AUDIO_JITTER_MS");
}

}  // namespace
}  // namespace platform
