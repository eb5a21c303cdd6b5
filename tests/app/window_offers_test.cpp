// The level offer in the window, opened as a place button opens it (the settings panel's place
// button names the cross-promotion in the shipped configuration): its title, line and buttons
// drawn in the device's language (the pictures kept beside the test run).
#include "app/cross_promo_content.h"
#include "frontend/localizator.h"
#include "window_fixture.h"

namespace {

struct OfferLanguage {
    platform::Language language;
    const char* name;
};

class WindowOffer : public window_testing::WindowFixture<scenario::ScenarioTest>,
                    public ::testing::WithParamInterface<OfferLanguage> {};

TEST_P(WindowOffer, TheOfferReadsInTheDevicesLanguage) {
    engine.device().set_language(GetParam().language);
    open_window(false);
    frames(5);
    mouse_click(object("Canvas/menuPanel/settingsBtn"));
    frames(5);
    const auto settings = screenshot(std::string("offer_settings_") + GetParam().name);
    EXPECT_GT(
        ink(settings, box_of(object("Canvas/_settingsPanel/offersBtn/offersBtn label"), settings), true),
        0.01);
    ASSERT_TRUE(app::show_scheduler_window("offer_japan"));
    frames(2);
    ASSERT_EQ(interstitial_shown(), "LevelOfferWindow");
    const auto shot = screenshot(std::string("offer_") + GetParam().name);
    const std::string box = "InterstitialManager/windows/LevelOfferWindow/box/";
    EXPECT_EQ(text_of(box + "title"), Localizator::GetString("offer title"));
    for (const char* light : {"title", "line"}) {
        const double drawn = ink(shot, box_of(object(box + light), shot));
        EXPECT_GT(drawn, 0.02) << light << " not drawn";
        EXPECT_LT(drawn, 0.6) << light;
    }
    EXPECT_GT(ink(shot, box_of(object(box + "playBtn/label"), shot), true), 0.01) << "no button text";
    mouse_click(object(box + "closeBtn"));
    frames(2);
    EXPECT_EQ(interstitial_shown(), "");
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowOffer,
                         ::testing::Values(OfferLanguage{platform::Language::english, "english"},
                                           OfferLanguage{platform::Language::russian, "russian"},
                                           OfferLanguage{platform::Language::japanese, "japanese"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
