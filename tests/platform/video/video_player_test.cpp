#include "platform/video/video_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/audio/audio_player.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_device.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "video_fixture.h"

namespace platform {
namespace {

using video_testing::index_of_red;
using video_testing::make_video;

// A video widget (a raw image and the player) in an engine on the simulated clock at 30 frames a
// second, headless: nothing draws, the texture is followed as the window would upload it.
class VideoPlayerTest : public ::testing::Test {
protected:
    VideoPlayerTest() {
        Log::instance().set_echo_to_stderr(false);
        Log::instance().clear_history();
        GameObject& o = create_ui_object(engine, "video");
        raw = &o.add_component<RawImage>();
        player = &o.add_component<VideoPlayer>();
        raw->set_texture(player->texture());
    }

    // The picture the texture shows, read back from its colour; -1 for the clear pixel of "nothing".
    long shown() const {
        const Texture& t = *player->texture();
        if (t.width == 1 && t.height == 1) return t.pixels.size() == 4 && t.pixels[3] == 0 ? -1 : -2;
        EXPECT_TRUE(t.has_pixels());
        return index_of_red(t.pixels[(t.height / 2 * t.width + t.width / 2) * 4]);
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> lines;
        for (const auto& r : Log::instance().history())
            if (r.level == LogLevel::error) lines.push_back(r.message);
        return lines;
    }
    NullAudioDevice& device() { return dynamic_cast<NullAudioDevice&>(engine.system<AudioSystem>().device()); }

    Engine engine{std::make_unique<SimClock>(1.0 / 30.0)};
    RawImage* raw = nullptr;
    VideoPlayer* player = nullptr;
};

TEST_F(VideoPlayerTest, FollowsItsPicturesOnTheSimulatedClockAndStopsOnTheLastOne) {
    player->set_path(make_video("ten_fps.mp4"));
    int ends = 0;
    player->on_loop_point_reached = [&] { ++ends; };
    EXPECT_EQ(shown(), -1);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->is_prepared());
    EXPECT_EQ(player->width(), 64);
    EXPECT_EQ(player->height(), 48);
    EXPECT_DOUBLE_EQ(player->frame_rate(), 10);
    EXPECT_NEAR(player->length(), 2.0, 0.05);
    EXPECT_EQ(player->audio_track_count(), 2);
    EXPECT_EQ(raw->texture(), player->texture());

    // three engine frames per picture: picture n from frame 3n on, the same on every machine
    for (int k = 0; k < 60; ++k) {
        engine.run_frames(1);
        const long want = k / 3;
        ASSERT_EQ(player->frame(), want) << "frame " << k;
        ASSERT_EQ(shown(), want) << "frame " << k;
        EXPECT_NEAR(player->time(), want / 10.0, 1e-6);
    }
    EXPECT_EQ(player->frames_shown(), 20);
    EXPECT_TRUE(player->is_playing());
    EXPECT_EQ(ends, 0);
    engine.run_frames(4);  // past the end of the file
    EXPECT_FALSE(player->is_playing());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(shown(), 19);  // the last picture stays
    EXPECT_EQ(player->audio_player(0), nullptr);
    EXPECT_TRUE(errors().empty());
}

TEST_F(VideoPlayerTest, LoopsBackToItsFirstPictureWithTheSound) {
    player->set_path(make_video("ten_fps.mp4"));
    player->set_looping(true);
    int loops = 0;
    player->on_loop_point_reached = [&] { ++loops; };
    engine.set_time_scale(0);  // the game's time stands still (a pause); the video's does not
    ASSERT_TRUE(player->play());
    engine.run_frames(61);  // two seconds: the second pass's first picture
    EXPECT_EQ(player->frame(), 0);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(player->loops_done(), 1);
    EXPECT_EQ(loops, 1);
    engine.run_frames(150);  // five seconds more: 3.5 passes in all
    EXPECT_EQ(player->loops_done(), 3);
    EXPECT_EQ(player->frame(), 10);
    EXPECT_NEAR(player->play_time(), 7.0, 1e-3);
    ASSERT_NE(player->audio_player(0), nullptr);
    EXPECT_TRUE(player->audio_player(0)->is_playing());
    EXPECT_NEAR(player->audio_player(0)->time(), 1.0, 0.05);  // the sound keeps its place in the pass
    EXPECT_TRUE(player->is_playing());
}

TEST_F(VideoPlayerTest, PauseHoldsThePictureAndStopClearsItAndStartsOver) {
    player->set_path(make_video("ten_fps.mp4"));
    ASSERT_TRUE(player->play());
    engine.run_frames(16);  // 0.5 s
    EXPECT_EQ(shown(), 5);
    player->pause();
    engine.run_frames(30);
    EXPECT_EQ(shown(), 5);
    EXPECT_TRUE(player->is_paused());
    EXPECT_FALSE(player->audio_player(0)->is_playing());
    player->play();
    engine.run_frames(3);
    EXPECT_EQ(shown(), 6);

    player->stop();
    EXPECT_FALSE(player->is_playing());
    EXPECT_EQ(shown(), -1);  // nothing is shown once stopped
    EXPECT_EQ(player->frame(), -1);
    engine.run_frames(10);
    EXPECT_EQ(shown(), -1);
    ASSERT_TRUE(player->play());
    engine.run_frames(1);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(player->frames_shown(), 1);

    // the object switched off stops it; play_on_awake starts it again when it comes back
    player->set_play_on_awake(true);
    player->game_object().set_active(false);
    EXPECT_FALSE(player->is_playing());
    EXPECT_EQ(shown(), -1);
    player->game_object().set_active(true);
    EXPECT_TRUE(player->is_playing());
}

// Root mean square of the mixer's output over the last `frames` stereo frames.
double rms(const std::vector<float>& s) {
    double sum = 0;
    for (float x : s) sum += static_cast<double>(x) * x;
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

TEST_F(VideoPlayerTest, EachAudioTrackPlaysThroughTheMixerAndMutesOnItsOwn) {
    device().set_capture(true);
    player->set_path(make_video("ten_fps.mp4"));
    player->set_direct_audio_mute(0, true);  // before the file is open: kept for it
    ASSERT_TRUE(player->play());
    ASSERT_NE(player->audio_player(0), nullptr);
    ASSERT_NE(player->audio_player(1), nullptr);
    EXPECT_TRUE(player->audio_player(0)->mute());
    EXPECT_FALSE(player->audio_player(1)->mute());
    EXPECT_TRUE(player->direct_audio_mute(0));

    auto loudness = [&] {
        device().clear_capture();
        engine.run_frames(9);  // 0.3 s
        return rms(device().captured());
    };
    const double only_second = loudness();  // the 880 Hz tone at a quarter: RMS 0.177
    player->set_direct_audio_mute(0, false);
    const double both = loudness();  // and the 440 Hz tone at half: RMS 0.395
    player->set_direct_audio_mute(1, true);
    const double only_first = loudness();  // RMS 0.354
    player->set_direct_audio_mute(0, true);
    const double none = loudness();
    EXPECT_NEAR(only_second, 0.177, 0.03);
    EXPECT_NEAR(both, 0.395, 0.04);
    EXPECT_NEAR(only_first, 0.354, 0.04);
    EXPECT_EQ(none, 0.0);

    // the mutes hold across stop and play; the track's volume too
    player->stop();
    player->set_direct_audio_volume(1, 0.5f);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(player->audio_player(0)->mute());
    EXPECT_TRUE(player->audio_player(1)->mute());
    EXPECT_FLOAT_EQ(player->audio_player(1)->volume(), 0.5f);
}

TEST_F(VideoPlayerTest, AVideoWithoutSoundPlaysItsPictures) {
    video_testing::TestVideo silent;
    silent.tracks = 0;
    player->set_path(make_video("silent.mp4", silent));
    ASSERT_TRUE(player->play());
    engine.run_frames(7);
    EXPECT_EQ(player->audio_track_count(), 0);
    EXPECT_EQ(shown(), 2);
    player->set_direct_audio_mute(0, true);  // no track: nothing to mute, nothing breaks
    EXPECT_EQ(player->audio_player(0), nullptr);
}

// A file that cannot be opened or decoded: one error line naming it, nothing shown, no crash.
TEST_F(VideoPlayerTest, AFileThatCannotBeOpenedOrDecodedShowsNothingAndSaysWhy) {
    const auto dir = video_testing::scratch_folder();
    const std::string good = make_video("ten_fps.mp4");
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream((dir / name).string(), std::ios::binary) << content;
        return (dir / name).string();
    };
    // the coded pictures and sound overwritten, the container's index kept: from the middle on (it
    // opens and plays its first pictures), or all of them (nothing decodes)
    const std::size_t data = bytes.find("mdat"), index = bytes.find("moov");
    ASSERT_NE(data, std::string::npos);
    ASSERT_NE(index, std::string::npos);
    ASSERT_LT(data, index);
    auto damaged = [&](std::size_t from) {
        std::string d = bytes;
        for (std::size_t i = from; i + 8 < index; ++i) d[i] = static_cast<char>(0xff);
        return d;
    };
    struct Case {
        std::string what, path;
        bool opens;  // play() succeeds and the failure shows while decoding
    };
    const std::vector<Case> cases{
        {"missing", (dir / "nowhere.mp4").string(), false},
        {"not a video", write("text.mp4", std::string(4000, 'x')), false},
        {"empty", write("empty.mp4", ""), false},
        {"cut short", write("cut.mp4", bytes.substr(0, 600)), false},
        {"damaged half way", write("half.mp4", damaged(data + (index - data) / 2)), true},
        {"damaged throughout", write("damaged.mp4", damaged(data + 4)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Log::instance().clear_history();
        VideoPlayer& p = *player;
        p.set_path(c.path);
        std::string reported;
        p.on_error = [&](const std::string& line) { reported = line; };
        const bool played = p.play();
        engine.run_frames(40);
        EXPECT_FALSE(p.is_playing());
        EXPECT_EQ(shown(), -1);
        const auto lines = errors();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.path), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("VideoPlayer"), std::string::npos) << lines[0];
        EXPECT_FALSE(reported.empty());
        if (!c.opens) {
            EXPECT_FALSE(played);
        }
        // trying again gives the same single line, and a good file plays afterwards
        p.play();
        engine.run_frames(40);
        EXPECT_EQ(errors().size(), 2u);
    }
    player->set_path(good);
    ASSERT_TRUE(player->play());
    engine.run_frames(4);
    EXPECT_EQ(shown(), 1);
}

}  // namespace
}  // namespace platform
