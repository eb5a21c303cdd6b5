// The ad mute: every audio player is muted while an interstitial is on screen, and only the players
// it muted are unmuted when the ad closes.
#include "game/pause_script.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/ui/input.h"
#include "sdk/events/ad.h"

namespace {

using VoxEvents::Ad;

// Runs a started pauseScript in a small engine. The ad events are process-wide, so they are reset
// before the script is added and again after each test; the destructor body runs while the engine
// and its script still exist, since members are destroyed after it.
class PauseScriptTest : public testing::Test {
protected:
    PauseScriptTest() {
        platform::Log::instance().set_echo_to_stderr(false);
        Ad::ResetForTests();
        engine.register_scene("menu", [](platform::Engine& e) { e.create_object("menu_root"); });
        engine.register_scene("level", [](platform::Engine& e) { e.create_object("level_root"); });
        engine.load_scene("menu");
        mute_object = &engine.create_object("PauseScript");
        script = &mute_object->add_component<pauseScript>();
        engine.step();  // started: the object is now kept across scenes
    }
    ~PauseScriptTest() override { Ad::ResetForTests(); }

    // Adds a player to the current scene. The mute flag is set before the object may be
    // deactivated, so an inactive player also starts from a known state.
    platform::AudioSource& player(const std::string& name, bool muted, bool active = true) {
        auto& o = engine.create_object(name);
        auto& s = o.add_component<platform::AudioSource>();
        s.set_mute(muted);
        o.set_active(active);
        return s;
    }

    platform::Engine engine;
    platform::GameObject* mute_object = nullptr;
    pauseScript* script = nullptr;
};

TEST_F(PauseScriptTest, AnAdMutesEveryPlayerAndUnmutesOnlyTheOnesItMuted) {
    auto& music = player("music", false);
    auto& muted_before = player("muted", true);
    auto& sleeping = player("sleeping", false, /*active=*/false);
    auto& kept = player("kept", false);
    // Moved out of the current scene, so the mute has to reach objects kept across scenes as well
    // as those in the loaded one.
    engine.dont_destroy_on_load(kept.game_object());

    Ad::Interstitial::OnImpressionEvent();
    EXPECT_TRUE(script->state);
    for (auto* s : {&music, &muted_before, &sleeping, &kept}) EXPECT_TRUE(s->mute()) << s->name();
    // All four players are listed, but the second list leaves out the one already muted: music,
    // sleeping and kept make three. Leaving it out is what keeps muted_before muted at the close.
    EXPECT_EQ(script->listOfAudio.size(), 4u);
    EXPECT_EQ(script->listOfMuteAudio.size(), 3u);

    Ad::Interstitial::OnClosedEvent();
    EXPECT_FALSE(script->state);
    EXPECT_FALSE(music.mute());
    EXPECT_FALSE(sleeping.mute());
    EXPECT_FALSE(kept.mute());
    EXPECT_TRUE(muted_before.mute()) << "muted before the ad, so it stays muted";
}

TEST_F(PauseScriptTest, ASecondImpressionWhileMutedRemembersNothingNew) {
    auto& music = player("music", false);
    Ad::Interstitial::OnImpressionEvent();
    // The second impression would otherwise see `music` as muted and forget to unmute it.
    Ad::Interstitial::OnImpressionEvent();
    // One close undoes both impressions, as they are not counted.
    Ad::Interstitial::OnClosedEvent();
    EXPECT_FALSE(music.mute());
}

TEST_F(PauseScriptTest, APlayerDestroyedDuringTheAdIsSkipped) {
    auto& music = player("music", false);
    auto& gone = player("gone", false);
    Ad::Interstitial::OnImpressionEvent();
    engine.destroy(gone.game_object());
    // The step carries out the destruction, so the close meets a reference whose player is gone.
    engine.step();
    Ad::Interstitial::OnClosedEvent();
    EXPECT_FALSE(music.mute());
    // Entry 1 is the second player made, so this relies on players being listed in creation order;
    // the list also keeps its entries after the close.
    EXPECT_FALSE(script->listOfMuteAudio[1]) << "the destroyed player reads as none";
}

TEST_F(PauseScriptTest, KeysGAndHMuteAndUnmute) {
    auto& music = player("music", false);
    auto& input = engine.system<platform::Input>();
    input.inject_key_down(platform::Key::g);
    engine.step();
    EXPECT_TRUE(music.mute());
    // Each injected key event needs a step before the script can react to it.
    input.inject_key_up(platform::Key::g);
    engine.step();
    EXPECT_TRUE(music.mute()) << "holding or letting go of G does not unmute";
    input.inject_key_down(platform::Key::h);
    engine.step();
    EXPECT_FALSE(music.mute());
}

TEST_F(PauseScriptTest, TheObjectSurvivesSceneChangesAndStillListens) {
    ASSERT_TRUE(engine.load_scene("level"));
    engine.step();
    ASSERT_EQ(engine.find("PauseScript"), mute_object);
    // Made after the scene change, so the mute has to find the players when the ad appears, not
    // from a list gathered at the start.
    auto& music = player("music", false);
    Ad::Interstitial::OnImpressionEvent();
    EXPECT_TRUE(music.mute());
}

TEST_F(PauseScriptTest, ADestroyedScriptIsNoLongerCalled) {
    auto& music = player("music", false);
    engine.destroy(*mute_object);
    engine.step();
    EXPECT_TRUE(Ad::Interstitial::Impression.IsEmpty());
    EXPECT_TRUE(Ad::Interstitial::Closed.IsEmpty());
    Ad::Interstitial::OnImpressionEvent();
    EXPECT_FALSE(music.mute());
}

}  // namespace
