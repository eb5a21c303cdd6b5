#include "frontend/audio_fader.h"

#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "settings_fixture.h"

namespace {

class AudioFaderTest : public SettingsFixture {
protected:
    // A playing ten-second clip with a fader from 1 to 0 on the same object.
    AudioFader& make_fader(bool destroy_on_end, bool stop_on_end) {
        engine->system<platform::AudioSystem>();
        std::vector<float> samples(44100 * 10, 0.1f);
        auto clip = platform::AudioClip::from_samples("tone", 1, 44100, std::move(samples)).clip;
        platform::Engine::AwakeBatch batch(*engine);
        object = &engine->create_object("music");
        source = &object->add_component<platform::AudioSource>();
        source->set_clip(clip);
        auto& f = object->add_component<AudioFader>();
        f.From = 1.0f;
        f.To = 0.0f;
        f.DestroyOnEnd = destroy_on_end;
        f.StopOnEnd = stop_on_end;
        return f;
    }
    platform::GameObject* object = nullptr;
    platform::AudioSource* source = nullptr;
};

TEST_F(AudioFaderTest, TheVolumeFollowsTheFadeAndReachesToOnTheFirstFrameAfterTheFadeTime) {
    AudioFader& f = make_fader(false, false);
    EXPECT_EQ(f.FadeTime, 1.5f);
    source->set_volume(0.3f);
    engine->step();  // starts: From at once, then the first step
    EXPECT_EQ(f.player(), source);
    ASSERT_TRUE(source->is_playing());

    // each frame shows the volume for the time elapsed before it, then counts its own delta
    float elapsed_before = 0;
    int frames = 1;
    while (f.enabled() && frames < 200) {
        elapsed_before = f.elapsed();
        engine->step();
        ++frames;
        if (f.enabled()) {
            EXPECT_NEAR(source->volume(), 1.0f - elapsed_before / 1.5f, 1e-5) << frames;
        }
    }
    ASSERT_FALSE(f.enabled());
    EXPECT_EQ(source->volume(), 0.0f);
    EXPECT_GT(elapsed_before, 1.5f);                 // ended on the first frame past the fade time
    EXPECT_LE(elapsed_before - 1.0f / 60.0f, 1.5f);  // and not a frame later
    EXPECT_TRUE(source->is_playing());               // StopOnEnd is off
    EXPECT_EQ(object->get_component<AudioFader>(), &f);
}

// With steps that land on the fade time exactly: the step at 1.5 s still fades (to To), the next ends.
TEST_F(AudioFaderTest, TheFadeEndsOnlyOnceTheTimerHasPassedTheFadeTime) {
    AudioFader& f = make_fader(false, true);
    f.From = 0.0f;
    f.To = 1.0f;
    f.start();  // driven by hand from here, no frames
    source->play();
    for (float expected : {0.0f, 1.0f / 3, 2.0f / 3, 1.0f}) {
        f.Step(0.5f);
        EXPECT_FLOAT_EQ(source->volume(), expected);
    }
    EXPECT_EQ(f.elapsed(), 2.0f);
    EXPECT_TRUE(f.enabled());
    EXPECT_TRUE(source->is_playing());
    f.Step(0.5f);
    EXPECT_FALSE(f.enabled());
    EXPECT_FALSE(source->is_playing());
    EXPECT_EQ(source->volume(), 1.0f);
    EXPECT_EQ(f.elapsed(), 2.0f);
}

TEST_F(AudioFaderTest, AtTheEndItStopsThePlayerOnlyWhenAskedAndIsRemovedOrDisabled) {
    struct Case {
        bool destroy_on_end, stop_on_end;
    };
    for (const Case c : {Case{true, false}, Case{true, true}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "destroy " << c.destroy_on_end << " stop " << c.stop_on_end);
        make_fader(c.destroy_on_end, c.stop_on_end);
        engine->run_seconds(1.45);
        EXPECT_TRUE(source->is_playing());
        EXPECT_GT(source->volume(), 0.0f);
        engine->run_seconds(0.2);
        EXPECT_EQ(source->volume(), 0.0f);
        EXPECT_EQ(source->is_playing(), !c.stop_on_end);
        auto* left = object->get_component<AudioFader>();
        if (c.destroy_on_end) {
            EXPECT_EQ(left, nullptr);
        } else {
            ASSERT_NE(left, nullptr);
            EXPECT_FALSE(left->enabled());
        }
        engine->destroy_immediate(*object);
    }
}

TEST_F(AudioFaderTest, WhileGameTimeStandsStillItAdvancesByTheFixedStep) {
    AudioFader& f = make_fader(false, false);
    f.FadeTime = 0.5f;
    engine->set_time_scale(0);
    engine->step();
    EXPECT_FLOAT_EQ(f.elapsed(), engine->time().fixed_delta_time);
    engine->run_frames(30);  // 31 steps of 0.02 s pass 0.5 s
    EXPECT_FALSE(f.enabled());
    EXPECT_EQ(source->volume(), 0.0f);
}

TEST_F(AudioFaderTest, EnabledAgainAfterItsEndItEndsAtOnce) {
    AudioFader& f = make_fader(false, false);
    engine->run_seconds(2);
    ASSERT_FALSE(f.enabled());
    const float timer = f.elapsed();
    source->set_volume(0.9f);
    f.set_enabled(true);
    engine->step();
    EXPECT_FALSE(f.enabled());
    EXPECT_EQ(source->volume(), 0.0f);
    EXPECT_EQ(f.elapsed(), timer);
}

TEST_F(AudioFaderTest, StartsFromFromAndFadesUpward) {
    AudioFader& f = make_fader(true, false);
    f.From = 0.2f;
    f.To = 0.6f;
    source->set_volume(1.0f);
    engine->step();
    EXPECT_FLOAT_EQ(source->volume(), 0.2f);  // the first step shows the start
    engine->run_seconds(0.75);
    EXPECT_NEAR(source->volume(), 0.4f, 0.01f);
}

}  // namespace
