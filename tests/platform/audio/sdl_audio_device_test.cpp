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
        EXPECT_EQ(opened.device->sample_rate(), 48000);
        EXPECT_LE(opened.device->buffer_frames(), 1024);  // what the card grants for the 256 asked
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

// On SDL's thread the heard position moves with the card's own clock, a buffer behind what was mixed,
// and never steps back by more than the estimate's slack of one buffer.
TEST(ConcurrentSdlAudio, TheHeardPositionFollowsTheCardsClock) {
    SdlAudioDevice::Options options;
    options.driver = "dummy";
    auto opened = SdlAudioDevice::open(options);
    if (!opened.device) GTEST_SKIP() << "no SDL dummy audio driver: " << opened.error;
    auto& device = *opened.device;
    EXPECT_TRUE(device.own_clock());
    AudioPlayer player(device.mixer());
    player.set_clip(test::constant_clip(48000, 2, 10.0, 0.5f));
    player.play();
    const double buffer = static_cast<double>(device.buffer_frames()) / device.sample_rate();
    double first = -1, last = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        device.advance(0.001);
        const AudioPlayer::Heard heard = player.heard(device.played_frames());
        if (heard.playing && heard.heard) {
            if (first < 0) first = heard.seconds;
            EXPECT_GE(heard.seconds, last - buffer - 1e-9);
            EXPECT_LE(heard.seconds, player.time() + 1e-9);
            last = std::max(last, heard.seconds);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(first, 0) << "never heard";
    EXPECT_GT(last - first, 0.1);
    EXPECT_GT(device.stats().callbacks, 10);
}

}  // namespace
}  // namespace platform
