#include "platform/audio/sdl_audio_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_test_util.h"

namespace platform {
namespace {

// Holds with and without a sound card: opening either works or says why, never both or neither.
TEST(SdlAudioDevice, OpensOrFailsCleanly) {
    auto opened = SdlAudioDevice::open();
    EXPECT_NE(opened.device == nullptr, opened.error.empty()) << opened.error;
    if (opened.device) {
        EXPECT_EQ(opened.device->sample_rate(), 44100);
        EXPECT_EQ(opened.device->name(), "sdl");
    } else {
        EXPECT_NE(opened.error.find("SDL"), std::string::npos) << opened.error;
    }
    // closed and opened again: SDL's audio is started and stopped cleanly each time
    opened = SdlAudioDevice::open();
    EXPECT_NE(opened.device == nullptr, opened.error.empty());
}

// SDL's "dummy" driver needs no hardware but runs the real callback thread at the real pace.
TEST(SdlAudioDevice, PlaysOnItsOwnThread) {
    SdlAudioDevice::Options options;
    options.driver = "dummy";
    auto opened = SdlAudioDevice::open(options);
    if (!opened.device) GTEST_SKIP() << "no SDL dummy audio driver: " << opened.error;
    auto& device = *opened.device;
    EXPECT_EQ(device.driver(), "dummy");
    AudioPlayer player(device.mixer());
    player.set_clip(test::constant_clip(44100, 2, 10.0, 0.5f));
    player.set_time(1.0);
    player.play();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player.time() < 1.05 && std::chrono::steady_clock::now() < until) {
        device.advance(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(player.time(), 1.05);
    EXPECT_TRUE(player.is_playing());
}

}  // namespace
}  // namespace platform
