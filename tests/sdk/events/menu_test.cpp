// The plug-in's debug menu as a tester sees it on a 1080 x 1920 phone: the folders, where each
// item sits, and what every button does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/gui/gui.h"
#include "platform/gui/recording_gui.h"
#include "sdk/events/mock_bridge.h"
#include "sdk/events/sdk_menu.h"
#include "sdk/events/vox_social_api.h"
#include "sdk/foundation/vox_json.h"
#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using platform::GuiKind;
using platform::Rect;

// The fixed beginning of the title box. position() strips it to get the folder name, so it has to
// match the menu's text exactly, line breaks included.
const std::string kTitle = "Custom Code Debug Menu\nPlugin: Vox Events\nCurrent Position: ";

// The engine draws through `gui` into `rec`; the tests read the recorded boxes and buttons and tap
// buttons by label. A tap takes effect only when the next frame is drawn, so each one has to be
// followed by a step.
class MenuTest : public EventsTest {
protected:
    MenuTest() {
        engine().device().set_screen_size(1080, 1920);
        engine().set_gui(&gui);
        using namespace std::chrono;
        // The clock is fixed because the ages in the test profiles depend on the current date.
        VoxEvents::VoxSocialAPI::localNow = [] { return local_days{year{2024} / October / 1} + hours{12}; };
    }
    ~MenuTest() override {
        // The engine must let go of `gui` here, before the member is destroyed. The clock hook is
        // static and would outlive the fixture, hence the reset after it.
        engine().set_gui(nullptr);
        VoxEvents::VoxSocialAPI::ResetForTests();
    }

    // The plug-in started with its menu on; the first frame drew "Main".
    VoxEvents::VoxEvents& open(bool recording = true) {
        // The recording service is installed before the component is added and started. Tests that
        // use `bridge` must leave `recording` on; passing false keeps the desktop service.
        if (recording) use_recording_bridge();
        auto& events = add_events([](VoxEvents::VoxEvents& e) { e.DebugMenu = true; });
        start_plugin();
        engine().step();
        return events;
    }

    // A tester's tap: the button reacts in the next frame, whose click may open another folder,
    // drawn in the frame after.
    void press(const std::string& label) {
        rec.press(label);
        engine().step();
        engine().step();
    }
    void press_path(const std::vector<std::string>& labels) {
        for (const auto& l : labels) press(l);
    }
    // The folder name shown in the title box ("" when no menu was drawn).
    std::string position() const {
        // Exactly one box is expected, so a menu drawn twice also gives "". rfind with position 0
        // tests only whether the text starts with the title.
        const auto boxes = rec.texts(GuiKind::box);
        if (boxes.size() != 1 || boxes[0].rfind(kTitle, 0) != 0) return "";
        return boxes[0].substr(kTitle.size());
    }
    std::vector<std::string> buttons() const { return rec.texts(GuiKind::button); }
    // Back to "Main", the way the bootstrap's Exit and a reopening do it.
    void reopen(VoxEvents::VoxEvents& events) {
        events.CloseDebugMenu();
        events.DebugMenu = true;
        engine().step();
    }

    // `gui` is built from `rec`, and members are initialised in the order of declaration, so `rec`
    // must stay first.
    platform::RecordingGui rec;
    platform::Gui gui{rec};
};

TEST_F(MenuTest, FoldersSitOnTheRightHalfInAGridOfThree) {
    open();
    ASSERT_EQ(position(), "Main");
    const auto& box = rec.commands().front();
    EXPECT_EQ(box.kind, GuiKind::box);
    EXPECT_EQ(box.rect, (Rect{540, 0, 540, 1200}));  // 3 x 5 cells of 180 x 240
    EXPECT_EQ(box.style.font_size, 30);              // min(540, 1200) / 18
    EXPECT_EQ(box.style.align, platform::Align::upper_left);
    // The title takes the first row, so buttons start at y = 240, one cell height down.
    EXPECT_EQ(rec.get(GuiKind::button, "Social API").rect, (Rect{540, 240, 180, 240}));
    EXPECT_EQ(rec.get(GuiKind::button, "AD API").rect, (Rect{720, 240, 180, 240}));

    press_path({"AD API", "Banner"});
    ASSERT_EQ(position(), "Banner");
    // Buttons fill the grid row by row, with x = 540 + 180 * column and y = 240 + 240 * row.
    // "Hide\nBanner" has index 6, which is column 0 of row 2, so it sits at 540, 720.
    const struct {
        const char* label;
        Rect rect;
    } cells[] = {{"Back", {540, 240, 180, 240}},
                 {"Add\nListener ", {720, 240, 180, 240}},
                 {"Remove\nListener ", {900, 240, 180, 240}},
                 {"Get\nWidth", {540, 480, 180, 240}},
                 {"Get\nHeight", {720, 480, 180, 240}},
                 {"Show\nBanner", {900, 480, 180, 240}},
                 {"Hide\nBanner", {540, 720, 180, 240}}};
    for (const auto& c : cells) EXPECT_EQ(rec.get(GuiKind::button, c.label).rect, c.rect) << c.label;
    EXPECT_EQ(rec.commands().front().style.font_size, 30);
    EXPECT_EQ(rec.get(GuiKind::button, "Back").style, gui.skin().button);
}

TEST_F(MenuTest, EveryFolderShowsItsButtonsInOrder) {
    auto& events = open();
    // Some labels end in a space or contain a line break. Both are part of the label and must
    // match exactly here and in press().
    const struct {
        std::vector<std::string> path;
        std::string folder;
        std::vector<std::string> labels;
    } folders[] = {
        {{}, "Main", {"Social API", "AD API"}},
        {{"Social API"}, "Social API", {"Back", "FB API", "VK API"}},
        {{"AD API"},
         "AD API",
         {"Back", "Disable\nAds", "Enable\nCross", "Banner", "Interstitial", "Rewarded"}},
        {{"AD API", "Banner"},
         "Banner",
         {"Back", "Add\nListener ", "Remove\nListener ", "Get\nWidth", "Get\nHeight", "Show\nBanner",
          "Hide\nBanner"}},
        {{"AD API", "Interstitial"},
         "Interstitial",
         {"Back", "Add\nListener ", "Remove\nListener ", "Is Ready", "Show ", "Time After\nInterstitial "}},
        {{"AD API", "Rewarded"},
         "Rewarded",
         {"Back", "Add\nListener ", "Remove\nListener ", "Show ", "Is Ready"}},
    };
    for (const auto& f : folders) {
        // Each path is given from "Main", so the menu has to be brought back there before the next
        // one.
        reopen(events);
        press_path(f.path);
        EXPECT_EQ(position(), f.folder);
        EXPECT_EQ(buttons(), f.labels) << f.folder;
    }
}

// "Back" goes up one level at a time: from "Rewarded" first to "AD API", and only then to "Main".
TEST_F(MenuTest, BackReturnsToTheFolderItWasOpenedFrom) {
    open();
    press("Social API");
    press("Back");
    EXPECT_EQ(position(), "Main");
    press_path({"AD API", "Rewarded"});
    press("Back");
    EXPECT_EQ(position(), "AD API");
    press("Back");
    EXPECT_EQ(position(), "Main");
}

TEST_F(MenuTest, AdButtonsReachTheService) {
    auto& events = open();
    bridge->bannerWidth = 540;
    bridge->bannerHeight = 84;
    // Disabling ads comes last, and the flag it sets is checked after the loop.
    const struct {
        std::vector<std::string> path;
        std::string label;
        std::vector<std::string> calls;
    } cases[] = {
        {{"AD API", "Banner"}, "Add\nListener ", {"AddAdListener(VoxEvents,banner)"}},
        {{"AD API", "Banner"}, "Remove\nListener ", {"RemoveAdListener(VoxEvents,banner)"}},
        {{"AD API", "Banner"}, "Get\nWidth", {"GetBannerWidth"}},
        {{"AD API", "Banner"}, "Get\nHeight", {"GetBannerHeight"}},
        {{"AD API", "Banner"}, "Show\nBanner", {"SetBannerVisible(True)"}},
        {{"AD API", "Banner"}, "Hide\nBanner", {"SetBannerVisible(False)"}},
        {{"AD API", "Interstitial"}, "Add\nListener ", {"AddAdListener(VoxEvents,interstitial)"}},
        {{"AD API", "Interstitial"}, "Remove\nListener ", {"RemoveAdListener(VoxEvents,interstitial)"}},
        {{"AD API", "Interstitial"}, "Is Ready", {"IsInterstitialReady"}},
        {{"AD API", "Interstitial"}, "Show ", {"ShowInterstitial"}},
        {{"AD API", "Interstitial"}, "Time After\nInterstitial ", {"TimeAfterInterstitial"}},
        {{"AD API", "Rewarded"}, "Add\nListener ", {"AddAdListener(VoxEvents,rewardedVideo)"}},
        {{"AD API", "Rewarded"}, "Remove\nListener ", {"RemoveAdListener(VoxEvents,rewardedVideo)"}},
        {{"AD API", "Rewarded"}, "Is Ready", {"IsRewardedVideoReady"}},
        {{"AD API", "Rewarded"}, "Show ", {"IsRewardedVideoReady"}},  // not ready: nothing shown
        {{"AD API"}, "Enable\nCross", {"EnableCross(VoxEvents)"}},
        {{"AD API"}, "Disable\nAds", {"IsAdDisabled", "DisableAd(VoxEvents)"}},
    };
    for (const auto& c : cases) {
        reopen(events);
        press_path(c.path);
        // Cleared after walking to the folder, so that only the calls of the tested button are
        // compared.
        bridge->calls.clear();
        rec.press(c.label);
        // One frame is enough for the click itself; the second one in press() serves to draw a
        // newly opened folder.
        engine().step();
        EXPECT_EQ(bridge->calls, c.calls) << c.label;
    }
    // This test never posts an answer to the request, so disabling still counts as in progress.
    EXPECT_TRUE(VoxEvents::Ad::disablingAdsIsInProgress);

    // "Show " asks whether a video is ready before showing it. The table covered the refusal; with
    // the flag set, the same button must make both calls.
    bridge->rewardedReady = true;
    reopen(events);
    press_path({"AD API", "Rewarded"});
    bridge->calls.clear();
    rec.press("Show ");
    engine().step();
    EXPECT_EQ(bridge->calls, (std::vector<std::string>{"IsRewardedVideoReady", "ShowRewardedVideo"}));
}

TEST_F(MenuTest, DisableAdsWhileTheServiceReportsThemOffSendsNothing) {
    open(false);  // the desktop service
    // A cast to a reference throws if the service is not the mock, so the test fails here and does
    // not go on with the wrong one.
    auto& mock = dynamic_cast<VoxEvents::MockBridge&>(VoxEvents::NativeBridge::nativeBridge());
    mock.DebugMode = true;  // its lines show what reached it
    std::vector<bool> finished;
    VoxEvents::Ad::FinishDisableAd.Add([&finished](bool ok) { finished.push_back(ok); });
    press("AD API");

    const auto count = [](const std::string& line) {
        std::size_t n = 0;
        for (const auto& l : logs()) n += l == line;
        return n;
    };
    press("Disable\nAds");  // on: switched off, answered at once
    EXPECT_EQ(count("Call Mock. DisableAd. gameObjectName: VoxEvents"), 1u);
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(count("Ad is already disabled"), 0u);

    // Both further taps end at the check: each logs one line, while the service call count and the
    // listener's results stay as the first tap left them.
    press("Disable\nAds");
    press("Disable\nAds");
    EXPECT_EQ(count("Ad is already disabled"), 2u);
    EXPECT_EQ(count("Call Mock. DisableAd. gameObjectName: VoxEvents"), 1u);
    EXPECT_EQ(finished, std::vector<bool>{true});
}

TEST_F(MenuTest, SocialButtonsSendTheTestProfiles) {
    open();
    press("Social API");
    // Later matches overwrite earlier ones, so the newest profile in the log is returned. A line
    // that cannot be decoded yields an empty value.
    const auto last_profile = []() -> VoxJSON::Value {
        const std::string prefix = "json social: ";
        VoxJSON::Value found;
        for (const auto& l : logs())
            if (l.rfind(prefix, 0) == 0)
                found = VoxJSON::JsonDecode(l.substr(prefix.size())).value_or(VoxJSON::Value());
        return found;
    };
    // Returns a marker when the member is missing or not a string, so an age sent as a number
    // would fail the comparison with "23".
    const auto text = [](const VoxJSON::Value& v, const char* key) {
        const auto* m = v.find(key);
        return m && m->as_string() ? *m->as_string() : std::string("<not a text>");
    };

    bridge->calls.clear();
    press("FB API");
    auto fb = last_profile();
    EXPECT_EQ(text(fb, "gender"), "male");
    EXPECT_EQ(text(fb, "birthday"), "2000:10:02");
    EXPECT_EQ(text(fb, "marital_status"), "single");
    // On the fixed date, 1 October 2024, the birthday of 2 October is still a day away, so the age
    // is 2024 - 2000 - 1 = 23. The second profile's February birthday has passed, giving 2024 -
    // 1990 = 34.
    EXPECT_EQ(text(fb, "age"), "23");
    // The profile itself appears only in the log; the debug switch is the single call the service
    // receives.
    EXPECT_EQ(bridge->calls, std::vector<std::string>{"SetDebugMode(True)"});

    press("VK API");
    auto vk = last_profile();
    EXPECT_EQ(text(vk, "gender"), "female");
    EXPECT_EQ(text(vk, "birthday"), "1990:02:20");
    EXPECT_EQ(text(vk, "marital_status"), "actively searching");
    EXPECT_EQ(text(vk, "age"), "34");
}

TEST_F(MenuTest, AfterClosingTheNextDrawStartsAtMain) {
    auto& events = open();
    press_path({"AD API", "Interstitial"});
    ASSERT_EQ(position(), "Interstitial");
    // Closing does not empty the stack: reopening puts a new "Main" on top of the old entries, so
    // the size grows by one.
    const std::size_t depth = VoxEvents::VoxEvents::newMenu->stackCalls.size();

    events.CloseDebugMenu();
    engine().step();
    EXPECT_TRUE(rec.commands().empty());  // closed: nothing drawn
    events.DebugMenu = true;
    engine().step();
    EXPECT_EQ(position(), "Main");
    // the folders opened before stay below
    EXPECT_EQ(VoxEvents::VoxEvents::newMenu->stackCalls.size(), depth + 1);
    // "Back" must lead to the new "Main" and not to the "Interstitial" folder that still lies
    // below it.
    press_path({"AD API", "Back"});
    EXPECT_EQ(position(), "Main");
}

TEST_F(MenuTest, TheComponentDrawsItOnlyWhenAskedAndNotUnderTheBootstrap) {
    auto& events = open();
    ASSERT_EQ(position(), "Main");
    events.DebugMenu = false;
    engine().step();
    EXPECT_TRUE(rec.commands().empty());

    // the bootstrap owns the switches and draws the menu itself
    VoxEvents::VoxEvents::customCodeEnable = true;
    // The static switches override the component's own: DebugMenu was turned off above and is on
    // again after one frame, yet the component draws nothing.
    VoxEvents::VoxEvents::ccDebugMenu = true;
    VoxEvents::VoxEvents::ccAutoInterstitial = true;
    engine().step();
    EXPECT_TRUE(events.DebugMenu);
    EXPECT_TRUE(rec.commands().empty());
}

TEST_F(MenuTest, TheLayoutIsTheOneOfTheScreenWhenTheMenuWasBuilt) {
    // The cell size is computed in the constructor, 180 x 240 for this screen, and Show() does not
    // recompute it. On the later 720-wide screen the "AD API" button therefore starts at x = 720,
    // right at the screen's edge.
    VoxEvents::Menu menu(1080, 1920);
    engine().device().set_screen_size(720, 1280);  // turned or resized later
    // The frame is opened and closed by hand because the menu is drawn directly here, without a
    // component or an engine step.
    gui.begin_frame(720, 1280);
    menu.Show(gui);
    gui.end_frame();
    EXPECT_EQ(rec.get(GuiKind::button, "AD API").rect, (Rect{720, 240, 180, 240}));
    EXPECT_EQ(menu.mainMenuFolder->dx, 180);
    EXPECT_EQ(menu.mainMenuFolder->dy, 240);
}

}  // namespace
}  // namespace events_test
