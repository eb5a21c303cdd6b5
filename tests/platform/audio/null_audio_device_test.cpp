#include "platform/audio/null_audio_device.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(NullAudioDevice, MixesExactlyTheFramesOfTheTimeAdvanced) {
    struct Case {
        int rate;
        double step;
        int steps;
        std::int64_t frames;
    };
    for (const Case c : {Case{44100, 1.0 / 60, 3600, 2646000}, Case{48000, 1.0 / 144, 14400, 4800000},
                         Case{44100, 0.0071, 1000, 313110}, Case{48000, 0.5, 1, 24000}}) {
        NullAudioDevice device(c.rate);
        EXPECT_EQ(device.sample_rate(), c.rate);
        for (int i = 0; i < c.steps; ++i) device.advance(c.step);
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
    EXPECT_EQ(device.captured().size(), 2u * 4410);
    device.clear_capture();
    EXPECT_TRUE(device.captured().empty());
}

}  // namespace
}  // namespace platform
