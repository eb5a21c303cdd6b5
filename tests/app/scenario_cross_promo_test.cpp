// The cross-promotion window over the menu with the host's Java services: the countdown and the
// cross that stays hidden and inert until it is over, the cross's three actions with the pages the
// host was asked to open and the banner it was told to show again, the remote options, the sound
// switch, and the native bottom banner on the menu's screens.
#include "app/cross_promo_content.h"
#include "app/offers_content.h"
#include "platform/audio/audio_player.h"
#include "platform/base/log.h"
#include "platform/ui/canvas_group.h"
#include "platform/video/video_player.h"
#include "scenario_fixture.h"
#include "sdk/adsched/acs_parsers.h"
#include "sdk/crosspromo/cross_promo.h"

namespace {

using platform::GameObject;
using scenario::JvmScenarioTest;
namespace svc = scenario::event_service;

// Runs the menu scene on simulated frames and judges the cross-promotion by two things: the
// objects on screen and the calls that the host's Java classes recorded. The fixture opens the
// menu first and resets the shared option records afterwards, so a test changes those records,
// directly or through the stored configuration, before it counts on them. Input goes through the
// engine's pointer queue, and the host's answers wait until a test releases them. The option
// records, the random generator and the browser's record outlive a single window, which is why the
// fixture sets them to a known state.
constexpr const char* window_path = "InterstitialManager/windows/CrossPromoWindow";

// The helpers look their objects up by path on each call and keep nothing between calls. A path
// that does not exist makes object() throw, while an inactive object is still found.
class CrossPromoScenario : public JvmScenarioTest {
protected:
    void SetUp() override {
        JvmScenarioTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function only, so without this check the
        // menu would be opened with no Java host behind it.
        if (IsSkipped()) return;
        CrossPromoRandom().seed(7);
        // The record is static in the Java class, so pages opened by an earlier test would
        // otherwise be counted in this one.
        browser().call_static_void("clearRecord", "()V");
        open_menu();
        // the shipped configuration's options were read as the scheduler started; each test sets its own
        auto& o = app::cross_promo_assets();
        *o.video = VideoOptions{};
        *o.timer = TimerOptions{};
        *o.cross = CrossOptions{};
    }
    // googletest calls this after a skipped SetUp too. The defaults are assigned through the
    // pointers, so whoever holds the same records sees them.
    void TearDown() override {
        auto& o = app::cross_promo_assets();
        *o.video = VideoOptions{};
        *o.timer = TimerOptions{};
        *o.cross = CrossOptions{};
    }
    static platform::JavaClass browser() { return platform::JavaClass::bind("com.nimbo.host.Browser"); }
    // One JSON object and a newline for each call since SetUp cleared the record, or an empty
    // string when no page was asked for.
    std::string opened_pages() { return browser().call_static_string("record", "()Ljava/lang/String;"); }
    static bool banner_visible() { return svc::java().call_static_bool("bannerVisible", "()Z"); }

    // A failed ASSERT here leaves only this helper; the calling test goes on to its next line.
    void show_window() {
        ASSERT_TRUE(app::show_scheduler_window("cross_promo"));
        engine.step();
        ASSERT_EQ(interstitial_shown(), app::cross_promo_window_id);
    }
    GameObject& cross_button() { return object(std::string(window_path) + "/box/video/cross"); }
    std::string countdown() { return text_of(std::string(window_path) + "/box/video/timer/text"); }
    // Ready means fully opaque, interactable and topmost under the pointer at once, so a cross
    // still fading in or covered by another widget does not count.
    bool cross_ready() {
        auto& group = *cross_button().get_component<platform::CanvasGroup>();
        return group.alpha() == 1 && group.interactable() &&
               engine.system<platform::EventSystem>().raycast(centre_of(cross_button())) == &cross_button();
    }
    platform::VideoPlayer& player() {
        return *object(std::string(window_path) + "/box/video").get_component<platform::VideoPlayer>();
    }
    // Dereferences the manager's current pick, so it needs a window that has a banner chosen. The
    // reference follows the manager; copy a field to keep it past a press.
    const BannerInfo& banner() {
        return *object(window_path).get_component<CrossPromoVideoManager>()->CurrentBanner();
    }
    // The pointer pressed and let go on the cross's place, whatever is there.
    void press_cross() {
        // click() expects the raycast to hit the widget itself, which fails while the cross is
        // inert, so the pointer events are injected without that check.
        const auto at = centre_of(cross_button());
        auto& input = engine.system<platform::Input>();
        input.inject_pointer_down(at.x, at.y);
        input.inject_pointer_up(at.x, at.y);
        engine.step();
    }
    // Simulated seconds, not wall time: at 60 frames a second, 6.5 becomes 390 frames, and the
    // added 0.5 rounds to the nearest frame.
    void wait_real(double seconds) { engine.run_frames(static_cast<long>(seconds * fps + 0.5)); }
    int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

TEST_F(CrossPromoScenario, TheCrossStaysHiddenAndInertWhileTheCountdownRunsFromFifteen) {
    app::cross_promo_assets().timer->crossTime = 15;
    show_window();
    EXPECT_TRUE(player().is_playing());
    EXPECT_EQ(player().path(), banner().videoClip);
    // The first reading is taken at opening and the loop adds fourteen, which gives the fifteen
    // values from 15 to 1.
    std::vector<std::string> seen{countdown()};
    for (int second = 1; second < 15; ++second) {
        // Each press below costs one more frame, so the last reading comes after 14 * 60 + 13 =
        // 853 frames, about 14.2 s, still inside the final second.
        wait_real(1);
        seen.push_back(countdown());
        EXPECT_FALSE(cross_ready()) << "at " << second << " s";
        press_cross();  // taps where the cross will be do nothing yet
        ASSERT_EQ(interstitial_shown(), app::cross_promo_window_id) << "at " << second << " s";
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"15", "14", "13", "12", "11", "10", "9", "8", "7", "6", "5", "4",
                                              "3", "2", "1"}));
    ASSERT_TRUE(wait_until([&] { return cross_ready(); }, 1.5));
    // Either an inactive timer or a fully transparent one passes as gone.
    EXPECT_FALSE(shown(std::string(window_path) + "/box/video/timer") &&
                 object(std::string(window_path) + "/box/video/timer").get_component<platform::CanvasGroup>()->alpha() > 0)
        << "the countdown is gone once the cross shows";
    click(cross_button());  // close: the window goes, with its cool-down
    EXPECT_EQ(interstitial_shown(), "");
    EXPECT_FALSE(player().is_playing());
    EXPECT_FALSE(InterstitialTimerManager::TimeIsOver());
}

// The name becomes the test's suffix, so it may hold only letters, digits and underscores.
struct CrossCase {
    CrossAction action;
    const char* name;
};

class CrossActions : public CrossPromoScenario, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(CrossActions, TheCrossActsAsTheOptionsSay) {
    app::cross_promo_assets().timer->crossTime = 2;
    app::cross_promo_assets().cross->crossAction = GetParam().action;
    ASSERT_TRUE(banner_visible()) << "the menu shows the native banner";
    show_window();
    EXPECT_FALSE(banner_visible()) << "the window hides it";
    ASSERT_TRUE(wait_until([&] { return cross_ready(); }, 3));
    // Copied before the press, because banner() gives whatever is current at the time of the call.
    const std::string page = banner().url;
    click(cross_button());
    switch (GetParam().action) {
        case CrossAction::close:
            EXPECT_EQ(interstitial_shown(), "");
            EXPECT_EQ(opened_pages(), "");
            break;
        case CrossAction::offer:
            EXPECT_EQ(interstitial_shown(), app::level_offer_window_id);
            EXPECT_EQ(opened_pages(), "");
            break;
        case CrossAction::market: {
            // the first press opens the banner's page and keeps the window, the second closes it
            EXPECT_EQ(opened_pages(),
                      "{\"class\": \"com.nimbo.host.Browser\", \"method\": \"open\", \"args\": [\"" + page + "\"]}\n");
            EXPECT_EQ(interstitial_shown(), app::cross_promo_window_id);
            click(cross_button());
            EXPECT_EQ(interstitial_shown(), "");
            // Still one: the second press closed the window without asking for the page again.
            EXPECT_EQ(count(opened_pages(), "\"open\""), 1);
            // opened again, the count starts over
            InterstitialTimerManager::ResetForTests();
            show_window();
            ASSERT_TRUE(wait_until([&] { return cross_ready(); }, 3));
            click(cross_button());
            // The record is not cleared between the two openings, so one page from each makes two.
            EXPECT_EQ(count(opened_pages(), "\"open\""), 2);
            EXPECT_EQ(interstitial_shown(), app::cross_promo_window_id);
            // Closes the second opening, so that the checks after the switch find no window on
            // screen.
            click(cross_button());
            break;
        }
    }
    // The offer case ends with another window on screen, so neither the empty id nor the returned
    // banner applies to it.
    if (GetParam().action != CrossAction::offer) {
        EXPECT_EQ(interstitial_shown(), "");
        EXPECT_TRUE(banner_visible()) << "closing the window gives the menu its banner back";
        const std::string calls = svc::java().call_static_string("record", "()Ljava/lang/String;");
        const auto last_banner = calls.rfind("\"setBannerVisible\"");
        // Without a match, substr would be given npos and throw.
        ASSERT_NE(last_banner, std::string::npos);
        const std::string shown_again = "\"setBannerVisible\", \"args\": [true]}";
        // Only the last banner call is compared, up to its closing brace, so earlier hide calls in
        // the record do not matter.
        EXPECT_EQ(calls.substr(last_banner, shown_again.size()), shown_again);
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, CrossActions,
                         ::testing::Values(CrossCase{CrossAction::close, "close"},
                                           CrossCase{CrossAction::offer, "offer"},
                                           CrossCase{CrossAction::market, "market"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CrossPromoScenario, ARemoteIntervalOfSevenPointNineGivesASevenSecondCountdown) {
    const std::string stored = engine.prefs().get_string("default_storage_configs", "");
    platform::JsonNode config = platform::JsonNode::parse(stored);
    ASSERT_TRUE(config.exists());
    // 7.9 tells truncation from rounding: cutting the fraction gives 7, rounding would give 8.
    const std::string settings =
        R"({"timer_options": {"position": "bottom_right", "interval": 7.9},
            "cross_options": {"position": "bottom_left", "type": "market"}})";
    platform::JsonNode offers = config["offers"];
    platform::JsonNode inner = offers["config"];
    // Changed nodes are put back into their parents from the inside out, so the edit reaches
    // config even if indexing hands out copies.
    inner.set("CrossPromoSettings", platform::JsonNode::parse(settings));
    offers.set("config", inner);
    config.set("offers", offers);
    engine.prefs().set_string("default_storage_configs", config.to_json());
    // InitGcc reads the stored text, so the edited configuration has to be saved before this call.
    object("InterstitialManager").get_component<AcsCrossPromoManager>()->InitGcc();
    EXPECT_EQ(app::cross_promo_assets().timer->crossTime, 7);
    EXPECT_EQ(app::cross_promo_assets().cross->crossAction, CrossAction::market);

    show_window();
    EXPECT_EQ(countdown(), "7");
    // the countdown and the cross at the corners the options name
    const auto video = centre_of(object(std::string(window_path) + "/box/video"));
    const auto timer = centre_of(object(std::string(window_path) + "/box/video/timer"));
    const auto at = centre_of(cross_button());
    EXPECT_GT(timer.x, video.x);
    // Screen y grows upwards, so a bottom corner has the smaller y.
    EXPECT_LT(timer.y, video.y);
    EXPECT_LT(at.x, video.x);
    EXPECT_LT(at.y, video.y);
    wait_real(6.5);
    EXPECT_FALSE(cross_ready());
    // About half a second of the seven is left and shows as 1: the remaining time is rounded up.
    EXPECT_EQ(countdown(), "1");
    ASSERT_TRUE(wait_until([&] { return cross_ready(); }, 1));
}

TEST_F(CrossPromoScenario, AnUnknownNameEndsTheReadingOfTheRemainingOptions) {
    auto& o = app::cross_promo_assets();
    AcsCrossPromoManager reader;
    // The reader is given the shared records themselves, so what it reads shows up in o and in the
    // window opened later.
    reader.videoOptions = o.video;
    reader.timerOptions = o.timer;
    reader.crossOptions = o.cross;
    // "middle" is the unknown name. The video options before it are applied and stay applied; the
    // interval of 3 and the market type after it are not reached.
    engine.prefs().set_string(
        "default_storage_configs",
        R"({"offers": {"config": {"CrossPromoSettings": {
             "video_options": {"time_next_video": 12.6, "type": "special"},
             "timer_options": {"position": "middle", "interval": 3},
             "cross_options": {"type": "market"}}}}})");
    reader.InitGcc();
    EXPECT_EQ(o.video->timerForNextVideo, 12);
    EXPECT_EQ(o.video->uRLType, URLType::special);
    EXPECT_EQ(o.timer->crossTime, 15) << "read after the unknown position: left as it was";
    EXPECT_EQ(o.cross->crossAction, CrossAction::close) << "the cross options are not read";
    // the special kind of link is the store page
    show_window();
    EXPECT_EQ(object(window_path).get_component<CrossPromoWindow>()->ApplicationLink(), banner().storeURL);
}

TEST_F(CrossPromoScenario, TheSoundSwitchMutesTheVideosTrack) {
    show_window();
    // The track's audio player is null at first, so the test waits for it before asking about
    // mute.
    ASSERT_TRUE(wait_until([&] { return player().audio_player(0) != nullptr; }, 1));
    EXPECT_EQ(player().audio_track_count(), 1);
    EXPECT_FALSE(player().audio_player(0)->mute());
    const std::string button = std::string(window_path) + "/box/soundBtn";
    const auto* image = object(button).get_component<platform::Image>();
    const auto on = image->picture();
    click(button);
    EXPECT_TRUE(player().audio_player(0)->mute());
    EXPECT_TRUE(player().direct_audio_mute(0));
    EXPECT_NE(image->picture(), on) << "the picture shows the sound off";
    click(button);
    EXPECT_FALSE(player().audio_player(0)->mute());
    EXPECT_EQ(image->picture(), on);
}

TEST_F(CrossPromoScenario, TheSettingsPanelHidesTheMenusBannerAndClosingItShowsItAgain) {
    ASSERT_TRUE(banner_visible());
    click("Canvas/menuPanel/settingsBtn");
    engine.run_frames(3);
    ASSERT_TRUE(shown("Canvas/_settingsPanel"));
    EXPECT_FALSE(banner_visible());
    // its place button opens the cross-promotion, which keeps the banner hidden
    click("Canvas/_settingsPanel/offersBtn");
    EXPECT_EQ(interstitial_shown(), app::cross_promo_window_id);
    EXPECT_FALSE(banner_visible());
    app::cross_promo_assets().cross->crossAction = CrossAction::close;
    // Called directly, this closes the window without waiting out the cross's default countdown of
    // 15 s.
    CrossPromoManager::HideInterstitial();
    EXPECT_EQ(interstitial_shown(), "");
    // The settings panel is still open under the window, so the banner stays hidden until the
    // panel closes too.
    EXPECT_FALSE(banner_visible());
    click("Canvas/_settingsPanel/closeSettingsBtn");
    engine.run_frames(3);
    EXPECT_FALSE(shown("Canvas/_settingsPanel"));
    EXPECT_TRUE(banner_visible());
}

TEST_F(CrossPromoScenario, MissingPartsAreNamedAndNothingIsOpened) {
    // Matches a whole message, not a part of one, so the texts below must equal the logged lines
    // exactly.
    const auto logged = [](const std::string& line) {
        for (const auto& r : platform::Log::instance().history())
            if (r.message == line) return true;
        return false;
    };
    // no banners: the window opens without a video, and its page button opens nothing
    object("InterstitialManager/templates/CrossPromoWindow").get_component<CrossPromoVideoManager>()->bannersInfo.clear();
    app::cross_promo_assets().timer->crossTime = 1;
    // The banner list was emptied on the template, before opening; the follow-up window further
    // down is removed from the opened window itself.
    show_window();
    EXPECT_FALSE(player().is_playing());
    click(std::string(window_path) + "/box/openBtn");
    EXPECT_EQ(opened_pages(), "");
    // "offer" without a follow-up window: the window closes all the same
    app::cross_promo_assets().cross->crossAction = CrossAction::offer;
    object(std::string(window_path) + "/box/video/cross").get_component<CrossPromoCrossManager>()->offerPopupWindow = nullptr;
    // The countdown runs out and frees the cross even though no video plays.
    ASSERT_TRUE(wait_until([&] { return cross_ready(); }, 2));
    click(cross_button());
    EXPECT_EQ(interstitial_shown(), "");
    // The message says that there is no window for the popup offer.
    EXPECT_TRUE(logged("Нет окна для оффера попапа"));
    // a manager without its record
    object("InterstitialManager").get_component<CrossPromoManager>()->crossPromoInterstitialData = nullptr;
    // With the manager's record gone, the call logs that there is no InterstitialObject and
    // returns.
    CrossPromoManager::HideInterstitial();
    EXPECT_TRUE(logged("Нет InterstitialObject"));
}

// The service runs on manual time, so the click stays queued in it until answers() flushes it and
// steps a frame; one more step follows before the window is checked.
TEST_F(CrossPromoScenario, TheNativeBannersCrossOpensTheWindow) {
    // the menu's banner asked the host for its cross's clicks
    ASSERT_TRUE(svc::java().call_static_bool("crossClick", "()Z"));
    answers();
    engine.step();
    EXPECT_EQ(interstitial_shown(), app::cross_promo_window_id);
}

}  // namespace
