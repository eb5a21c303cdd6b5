// The game's interstitials, with the host's Java service behind the native ads: the start
// interstitial at the first granted mark of a process, then the cycle of the session's version
// in order, never two within the cool-down; the native-ad window pausing the game's audio and
// closing with the host's ad; the delayed mark's overlay; the settings panel's place button.
#include <fstream>
#include <memory>

#include "app/offers_content.h"
#include "platform/audio/audio_system.h"
#include "platform/ui/text.h"
#include "scenario_fixture.h"
#include "sdk/adsched/adsched_statics.h"
#include "sdk/adsched/interstitial_manager.h"
#include "sdk/analytics/analitics_bridge.h"
#include "sdk/analytics/analytics_dictionary_extensions.h"
#include "support/dev_server.h"
#include "support/log_and_files.h"

namespace {

using scenario::JvmScenarioTest;
using scenario::plain;
namespace svc = scenario::event_service;

constexpr const char* offer = "LevelOfferWindow";
constexpr const char* native = "NativeAdWindow";

class OffersScenario : public JvmScenarioTest {
protected:
    // The program's analytics bridge, made at its start: the offer reports go through it.
    void SetUp() override {
        JvmScenarioTest::SetUp();
        if (!IsSkipped()) engine.create_object("AnaliticsBridge").add_component<AnaliticsBridge>();
    }
    // The level on screen played from its starting tap to the end panel, falling off at once (the
    // extra life, when there is one, used on the way).
    void run_to_end() {
        ASSERT_TRUE(wait_ready());
        tap();
        for (;;) {
            engine.run_frames(10);
            tap();
            ASSERT_TRUE(wait_until([&] { return !level()._inGame; }, 5));
            if (wait_until([&] { return shown(panel()._winnerPanel); }, 1)) break;
            ASSERT_TRUE(wait_ready());
            tap();
        }
        ASSERT_TRUE(wait_end());
    }
    void play_to_end() {
        click("Canvas/menuPanel/playBtn");
        run_to_end();
    }
    void wait_real(double seconds) { engine.run_frames(static_cast<long>(seconds * fps + 0.5)); }
    void close_offer() { click("InterstitialManager/windows/LevelOfferWindow/box/closeBtn"); }
    void home() { click("Canvas/_winnerPanel/normalSet/homeBtn"); }
    void replay() { click("Canvas/_winnerPanel/normalSet/replayBtn"); }
    std::string host_analytics() {
        return platform::JavaClass::bind("com.nimbo.analytics.EventGenerator")
            .call_static_string("record", "()Ljava/lang/String;");
    }
    // The host's next interstitial: ready now, on screen for `show_ms`.
    void script_native_ad(std::int32_t show_ms) {
        svc::java().call_static_void("scriptInterstitial", "(ZII)V", {true, 0, show_ms});
        answers();
        ASSERT_TRUE(VoxEvents::Ad::Interstitial::IsReady());
    }
    bool audio_paused() { return engine.system<platform::AudioSystem>().listener_paused(); }
    // The next start of the program as the scheduler sees it: its object and process-wide state
    // made afresh, the preferences kept.
    void restart_scheduler() {
        engine.destroy_immediate(InterstitialManager::Instance->game_object());
        ResetAdschedStaticsForTests();
        app::make_offers(engine);
        engine.step();
    }
    // The configuration server the next start of the scheduler asks.
    void configuration_server(const std::string& address) {
        std::ofstream(folder / "raw/app_config.json")
            << R"({"acs": {"options": [{"provider": "offers"}, {"provider": "balancer"}],)"
            << R"( "main_acs_domain": ")" << address << R"(", "reserve_acs_domain": "none"}})";
    }
    std::string stored_configuration() { return engine.prefs().get_string("default_storage_configs"); }
    float cool_down_left() { return InterstitialTimerManager::currentInterstitialCoolDown.RestOfTime(); }
};

TEST_F(OffersScenario, TheFirstSessionShowsTheStartOfferThenItsCycleInOrderOutsideTheCoolDown) {
    write_card_level(0, "!" + plain(60));
    open_menu();
    EXPECT_EQ(InterstitialManager::Session(), 1);
    play_to_end();

    // the first granted mark: the start interstitial, the offer of our own, the game standing still
    home();
    ASSERT_EQ(interstitial_shown(), offer);
    EXPECT_EQ(text_of("InterstitialManager/windows/LevelOfferWindow/box/title"), "Try Japan!");
    EXPECT_EQ(text_of("InterstitialManager/windows/LevelOfferWindow/box/playBtn/label"), "Play Japan");
    EXPECT_EQ(engine.time().time_scale, 0);
    close_offer();
    EXPECT_EQ(interstitial_shown(), "");
    EXPECT_EQ(engine.time().time_scale, 1);

    // within its 45 s cool-down a mark shows nothing; after it, the cycle's first window: the
    // host's native ad, with the game's audio paused until the host closes it
    play_to_end();
    replay();
    EXPECT_EQ(interstitial_shown(), "");
    wait_real(45);
    run_to_end();
    script_native_ad(2000);
    replay();
    ASSERT_EQ(interstitial_shown(), native);
    EXPECT_EQ(svc::calls_of("showInterstitial"), 1);
    answers();  // on screen
    EXPECT_TRUE(audio_paused());
    EXPECT_EQ(count_events("ads_show_fs"), 1);
    EXPECT_EQ(AnalyticsDictionaryExtensions::GetAnalyticsWord("name"), native);
    answers(2000);  // closed by the host
    EXPECT_EQ(interstitial_shown(), "");
    EXPECT_FALSE(audio_paused());
    EXPECT_EQ(count_events("ads_close_fs"), 1);
    const std::string host = host_analytics();
    EXPECT_NE(host.find("\"ads_show_fs\""), std::string::npos) << host;
    EXPECT_NE(host.find("\"ads_close_fs\""), std::string::npos) << host;

    // its 60 s cool-down, then the cycle's second window
    run_to_end();
    home();
    EXPECT_EQ(interstitial_shown(), "");
    wait_real(60);
    play_to_end();
    home();
    EXPECT_EQ(interstitial_shown(), offer);
}

TEST_F(OffersScenario, TheNextSessionStartsWithTheNativeAdAndTakesTheOtherCycle) {
    write_card_level(0, "!" + plain(60));
    open_menu();
    restart_scheduler();
    EXPECT_EQ(InterstitialManager::Session(), 2);
    play_to_end();
    // the host has no ad ready: the window closes itself half a second later, with no cool-down
    home();
    ASSERT_EQ(interstitial_shown(), native);
    engine.run_frames(31);
    EXPECT_EQ(interstitial_shown(), "");
    EXPECT_EQ(svc::calls_of("showInterstitial"), 0);
    play_to_end();
    home();
    EXPECT_EQ(interstitial_shown(), offer);  // this version's cycle begins with the offer
}

TEST_F(OffersScenario, ThePauseMenuMarkBlocksTheScreenAMomentThenShowsTheWindowAboveIt) {
    write_card_level(0, "!" + plain(120));
    open_menu();
    play_card(0);
    click(panel().pauseBtn->game_object());
    click("Canvas/pausePanel/menuBtn");
    EXPECT_TRUE(blocked());
    wait_real(0.9);
    EXPECT_TRUE(blocked());
    EXPECT_EQ(interstitial_shown(), "");
    wait_real(0.2);
    EXPECT_EQ(interstitial_shown(), offer);
    close_offer();  // the window lies above the overlay
    EXPECT_EQ(interstitial_shown(), "");
    wait_real(0.5);
    EXPECT_FALSE(blocked());
}

TEST_F(OffersScenario, TheSettingsPlaceButtonOpensItsWindow) {
    open_menu();
    click("Canvas/menuPanel/settingsBtn");
    ASSERT_TRUE(shown(panel()._settingsPanel));
    EXPECT_EQ(text_of("Canvas/_settingsPanel/offersBtn/offersBtn label"), "More levels");
    click("Canvas/_settingsPanel/offersBtn");
    EXPECT_EQ(interstitial_shown(), offer);
    close_offer();
    EXPECT_EQ(interstitial_shown(), "");

    // its Play takes the player from the settings to the offered level, Japan, and starts it
    click("Canvas/_settingsPanel/offersBtn");
    ASSERT_EQ(interstitial_shown(), offer);
    click("InterstitialManager/windows/LevelOfferWindow/box/playBtn");
    EXPECT_EQ(interstitial_shown(), "");
    EXPECT_FALSE(shown(panel()._settingsPanel));
    EXPECT_TRUE(wait_ready());
    EXPECT_EQ(reCenter_cards::_currentScene, 7);
    EXPECT_EQ(panel()._currentLvl.get(), panel()._cLevel.at(7).get());
    EXPECT_EQ(text_of("Canvas/menuPanel/_numScene"), "8/9");
    EXPECT_EQ(engine.time().time_scale, 1);
}

// The configuration the studio's server sends is what the game plays: the first start (no server)
// takes the shipped one, the next start the development server's (version 2, with 30 s cool-downs
// instead of 45 and 60), and a start after the server went away plays on with what it sent.
TEST_F(OffersScenario, TheServersConfigurationIsPlayedAndStaysWhenTheServerIsGone) {
    write_card_level(0, "!" + plain(60));
    open_menu();
    EXPECT_EQ(AcsInfoManager::OffersVersion, "1");  // the shipped default: no server at the start
    auto server = std::make_unique<platform::testing::DevServerProcess>();  // tools/server/site
    ASSERT_TRUE(server->running()) << server->error();
    const std::string served = platform::testing::read_file(std::filesystem::path(MR_CONTENT_DIR) /
                                                            "../tools/server/site/config.json");

    // session 2: its start interstitial is the native ad (none ready: it closes itself), then
    // the first window of its cycle, the offer, with the server's cool-down
    configuration_server(server->url());
    restart_scheduler();
    ASSERT_TRUE(server->last("/api/v1/get-config"));
    EXPECT_EQ(stored_configuration(), served);
    EXPECT_EQ(AcsInfoManager::OffersVersion, "2");
    play_to_end();
    home();
    ASSERT_EQ(interstitial_shown(), native);
    engine.run_frames(31);
    play_to_end();
    replay();
    ASSERT_EQ(interstitial_shown(), offer);
    close_offer();
    EXPECT_NEAR(cool_down_left(), 30, 0.1);

    // session 3 without the server: the stored answer stays and is played (session 3 takes the
    // first versions again: the offer to start with, then the cycle's native ad)
    server.reset();
    restart_scheduler();
    EXPECT_EQ(GCCconfigsHandler::default_storage_configs_load, "error");
    EXPECT_EQ(stored_configuration(), served);
    EXPECT_EQ(AcsInfoManager::OffersVersion, "2");
    EXPECT_EQ(InterstitialManager::Session(), 3);
    run_to_end();  // the run Replay began
    home();
    ASSERT_EQ(interstitial_shown(), offer);
    close_offer();
    EXPECT_NEAR(cool_down_left(), 30, 0.1);
    wait_real(31);
    play_to_end();
    script_native_ad(1000);
    replay();
    EXPECT_EQ(interstitial_shown(), native);
    answers();
    answers(1000);
    EXPECT_EQ(interstitial_shown(), "");
    EXPECT_NEAR(cool_down_left(), 30, 0.1);
}

}  // namespace
