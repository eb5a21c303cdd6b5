// The menu's no-internet banner as a player sees it: up for a few seconds when the menu opens on a
// device without a connection, in the device's language; not there with a connection; and up again
// when the end panel's continue button, which needs the network, is pressed offline (the press
// with a connection is the internet button's own test).
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "scenario_fixture.h"

namespace {

using platform::NetworkReachability;

class NoInternetBannerTest : public scenario::ScenarioTest {
protected:
    bool banner_up() { return shown("Canvas/noInternet/banner"); }
};

TEST_F(NoInternetBannerTest, OfflineTheMenuSaysSoForAFewSeconds) {
    engine.device().set_reachability(NetworkReachability::not_reachable);
    open_menu();
    EXPECT_TRUE(banner_up());
    EXPECT_EQ(text_of("Canvas/noInternet/banner/message"), "No internet connection");
    engine.run_seconds(2.5);
    EXPECT_TRUE(banner_up());
    engine.run_seconds(1);
    EXPECT_FALSE(banner_up());
}

TEST_F(NoInternetBannerTest, TheBannerSpeaksTheDevicesLanguage) {
    engine.device().set_language(platform::Language::russian);
    engine.device().set_reachability(NetworkReachability::not_reachable);
    open_menu();
    EXPECT_TRUE(banner_up());
    EXPECT_EQ(text_of("Canvas/noInternet/banner/message"), "Нет подключения к интернету");
}

TEST_F(NoInternetBannerTest, OnlineNoBannerUntilTheContinueButtonIsPressedOffline) {
    engine.device().set_reachability(NetworkReachability::reachable_via_local_area_network);
    open_menu();
    EXPECT_FALSE(banner_up());
    object("Canvas/_winnerPanel").set_active(true);
    engine.step();
    auto* button = object("Canvas/_winnerPanel/normalSet/_btnRewardVideo").get_component<platform::Button>();
    ASSERT_NE(button, nullptr);
    // offline no video can be ready: the same press that dims the button says why
    engine.device().set_reachability(NetworkReachability::not_reachable);
    button->click();
    engine.step();
    EXPECT_TRUE(banner_up());
}

}  // namespace
