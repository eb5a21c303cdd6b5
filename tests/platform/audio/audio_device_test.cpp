/*
 * Opens a device with real output requested and then without, and reads the log through
 * count_lines to tell which path the call took. The first half accepts either outcome, so the test
 * holds on machines with and without working sound output. The log is one shared instance, so its
 * history has to be emptied before each open whose messages are counted.
 */
#include "platform/audio/audio_device.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_test_util.h"
#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"

namespace platform {
namespace {

// Counts records, not occurrences: a message that contains the text twice still adds one.
int count_lines(const std::string& part) {
    int n = 0;
    for (const auto& r : Log::instance().history()) n += r.message.find(part) != std::string::npos;
    return n;
}

class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::instance().set_echo_to_stderr(false);
        Log::instance().clear_history();
    }
};

TEST_F(AudioDeviceTest, OpenFallsBackToTheNullDeviceAndSaysSoOnce) {
    auto device = open_audio_device(true, 48000);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->sample_rate(), 48000);
    const int fallbacks = count_lines("falling back to the null audio device");
    if (device->name() == "null") {
        EXPECT_EQ(fallbacks, 1);
        const auto history = Log::instance().history();
        EXPECT_NE(history.back().message.find("SDL"), std::string::npos) << history.back().message;
        // the fallback works like any null device
        AudioPlayer player(device->mixer());
        player.set_clip(test::constant_clip(48000, 1, 1.0, 0.5f));
        player.play();
        // A quarter of a second at 48000 frames per second is 12000 frames.
        device->advance(0.25);
        EXPECT_EQ(player.time_samples(), 12000);
    } else {
        EXPECT_EQ(device->name(), "sdl");
        EXPECT_EQ(fallbacks, 0);
    }
    device.reset();

    Log::instance().clear_history();
    device = open_audio_device(false);
    EXPECT_EQ(device->name(), "null");
    EXPECT_EQ(device->sample_rate(), 44100);
    EXPECT_EQ(count_lines("falling back"), 0);
}

}  // namespace
}  // namespace platform
