// The pause controller: the game stands still while an interstitial covers it, a scene loaded
// meanwhile is paused again, and closing the ad brings back the time scale and the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/audio/audio_system.h"
#include "sdk/events/pause_controller.h"
#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using VoxEvents::PauseController;

constexpr const char* kImpression = R"({"bannerType":"interstitial","event":"imp"})";
constexpr const char* kClosed = R"({"bannerType":"interstitial","event":"closed"})";

// Sets the time scale back to 1 when its scene starts, as a scene's own set-up may.
class ScaleReset : public platform::ComponentOf<ScaleReset> {
public:
    void start() override { engine().set_time_scale(1); }
};

class PauseTest : public EventsTest {
protected:
    PauseTest() {
        engine().register_scene(
            "bright", [](platform::Engine& e) { e.create_object("reset").add_component<ScaleReset>(); });
    }
    float scale() { return engine().time().time_scale; }
    bool sound_paused() { return engine().system<platform::AudioSystem>().listener_paused(); }
    // Starts the plug-in with its AutoPause setting, through the recording service.
    void start(bool autoPause) {
        use_recording_bridge();
        add_events([autoPause](VoxEvents::VoxEvents& e) { e.AutoPause = autoPause; });
        start_plugin();
        engine().run_frames(2);
        bridge->calls.clear();
    }
    // The pause and resume calls that reached the service, in order.
    std::vector<std::string> pause_calls() const {
        std::vector<std::string> out;
        for (const auto& c : bridge->calls)
            if (c == "PauseSceneEvent" || c == "ResumeSceneEvent") out.push_back(c);
        return out;
    }
};

TEST_F(PauseTest, AnInterstitialStandsTheGameStillUntilItCloses) {
    start(true);
    engine().set_time_scale(0.5f);
    engine().step();
    post("onAdEvent", kImpression);
    EXPECT_TRUE(PauseController::needToPause);
    EXPECT_EQ(scale(), 0.0f);
    EXPECT_TRUE(sound_paused());
    const double before = engine().time().time;
    engine().run_frames(30);
    EXPECT_EQ(engine().time().time, before);  // no game time passes under the ad

    post("onAdEvent", kClosed);
    EXPECT_FALSE(PauseController::needToPause);
    EXPECT_EQ(scale(), 0.5f);
    EXPECT_FALSE(sound_paused());
    engine().run_frames(2);
    EXPECT_EQ(pause_calls(), (std::vector<std::string>{"PauseSceneEvent", "ResumeSceneEvent"}));
}

TEST_F(PauseTest, WithoutAutoPauseTheGameRunsOnUnderAnInterstitial) {
    start(false);
    post("onAdEvent", kImpression);
    EXPECT_FALSE(PauseController::needToPause);
    EXPECT_EQ(scale(), 1.0f);
    EXPECT_FALSE(sound_paused());
    EXPECT_TRUE(pause_calls().empty());
}

TEST_F(PauseTest, ASceneThatResetsTheTimeScaleIsPausedAgainOnTheNextFrame) {
    start(true);
    engine().set_time_scale(0.5f);
    const std::size_t routines = engine().routines().active_count();
    post("onAdEvent", kImpression);
    ASSERT_EQ(scale(), 0.0f);

    ASSERT_TRUE(engine().load_scene("bright"));
    EXPECT_GT(engine().routines().active_count(), routines);  // the re-pause routines wait for a frame
    engine().step();                                          // the scene starts at 1, the routine pauses
    EXPECT_EQ(scale(), 0.0f);
    EXPECT_TRUE(sound_paused());
    engine().run_frames(10);
    EXPECT_EQ(scale(), 0.0f);

    post("onAdEvent", kClosed);
    EXPECT_EQ(scale(), 0.5f);  // the scale from before the impression, not the scene's
    EXPECT_FALSE(sound_paused());
    engine().step();
    EXPECT_EQ(engine().routines().active_count(), routines);  // the routines ended with the ad
    engine().run_frames(5);
    EXPECT_EQ(scale(), 0.5f);
}

TEST_F(PauseTest, ASceneLoadedWithoutAnAdOnScreenIsLeftAlone) {
    start(true);
    engine().set_time_scale(0.75f);
    ASSERT_TRUE(engine().load_scene("bright"));
    engine().run_frames(3);
    EXPECT_EQ(scale(), 1.0f);  // the scene's own choice
    EXPECT_FALSE(sound_paused());
}

TEST_F(PauseTest, ASecondPauseKeepsTheFirstRememberedScale) {
    engine().set_time_scale(0.25f);
    PauseController::PauseApp();
    PauseController::PauseApp();  // sees 0 and keeps 0.25
    EXPECT_EQ(PauseController::previousTimeScale, 0.25f);
    EXPECT_EQ(scale(), 0.0f);
    PauseController::ResumeApp();
    EXPECT_EQ(scale(), 0.25f);
    EXPECT_FALSE(sound_paused());
}

TEST_F(PauseTest, TheReapplyingRoutineEndsAtOnceWhenNothingNeedsPausing) {
    add_events();
    start_plugin();
    auto& holder = *VoxEvents::VoxEvents::Instance;
    const std::size_t routines = engine().routines().active_count();
    const auto handle = holder.start_routine(PauseController::SetPauseIfNecessery());
    EXPECT_FALSE(handle.running());
    EXPECT_EQ(engine().routines().active_count(), routines);
    EXPECT_EQ(scale(), 1.0f);
}

}  // namespace
}  // namespace events_test
