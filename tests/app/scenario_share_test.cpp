// Sharing a run, on the simulated clock, with the host's share sheet (the JVM service) and the
// development server's share files: the end panel's Share button opens the panel with the chosen
// card's preview, Facebook and Twitter get exactly the addresses and texts of that card, the level
// is put away during a Facebook share and back on every end, a preview that cannot be had shows
// the picture for it, and the privacy button of the settings panel.
#include <stb/stb_image_write.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>
#include <tuple>

#include "app/share_panel.h"
#include "frontend/carousel/re_center_cards.h"
#include "frontend/share/share_manager.h"
#include "frontend/views/open_url_policy_button.h"
#include "platform/base/log.h"
#include "platform/ui/picture_loader.h"
#include "platform/ui/raw_image.h"
#include "scenario_fixture.h"
#include "sdk/events/sharing.h"
#include "support/dev_server.h"
#include "support/fault_proxy.h"

namespace {

using scenario::plain;
namespace svc = scenario::event_service;

class ShareScenario : public scenario::JvmScenarioTest {
protected:
    void SetUp() override {
        JvmScenarioTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(server.running()) << server.error();
        log_listener = platform::Log::instance().add_listener([this](const platform::LogRecord& r) {
            if (r.message.rfind("Share", 0) == 0 || r.message.rfind("URL ", 0) == 0 ||
                r.message.rfind("WWW ", 0) == 0)
                lines.push_back(r.message);
        });
    }
    void TearDown() override { platform::Log::instance().remove_listener(log_listener); }

    share_manager& share() { return *object("Canvas/_sharePanel").get_component<share_manager>(); }
    std::string base() { return server.url(share_manager::SHARE_PATH); }

    // Card `card`'s straight run to the finish, played to its end, the share files on our server.
    void play_to_the_end(int card) {
        write_card_level(card, "!" + plain(12) + "E");
        open_menu();
        ASSERT_TRUE(wait_until([] { return bool(VoxEvents::VoxEvents::Instance); }, 5));
        share().URL = base();
        play_card(card);
        ASSERT_TRUE(wait_end());
    }
    // The Share button pressed and the preview's download waited for.
    void open_share() {
        click("Canvas/_winnerPanel/normalSet/shareBtn");
        ASSERT_TRUE(shown("Canvas/_sharePanel"));
        EXPECT_TRUE(shown("Canvas/_sharePanel/previewFrame/_lockPanel"));
        ASSERT_TRUE(wait_preview());
    }
    // The download runs on a worker in real time: frames go on until it has ended, up to 20 real
    // seconds (a loaded machine answers late; simulated frames race through far fewer).
    bool wait_preview() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shown("Canvas/_sharePanel/previewFrame/_lockPanel")) {
            if (std::chrono::steady_clock::now() > until) return false;
            engine.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::shared_ptr<const platform::Texture> preview() { return share().shareImage->texture(); }

    // The host's record of its share calls: [network, parameters].
    std::vector<nlohmann::json> share_calls() {
        std::vector<nlohmann::json> calls;
        std::istringstream record(svc::java().call_static_string("record", "()Ljava/lang/String;"));
        for (std::string line; std::getline(record, line);) {
            if (line.empty()) continue;
            const auto j = nlohmann::json::parse(line);
            if (j["method"] == "share") calls.push_back(j["args"]);
        }
        return calls;
    }
    void share_result(const char* result, const char* error_text = nullptr) {
        svc::java().call_static_void("setShareResult", "(Ljava/lang/String;Ljava/lang/String;)V",
                                     {result, error_text});
    }
    bool level_shown() { return level().game_object().active_self(); }

    platform::testing::DevServerProcess server;
    std::vector<std::string> lines;
    platform::Log::ListenerId log_listener = 0;
};

TEST_F(ShareScenario, AFacebookShareCancelledPutsTheLevelBack) {
    play_to_the_end(0);  // a won run: description 3
    open_share();
    EXPECT_EQ(share()._full_URL_icon, base() + "Spring/icon3.png");
    EXPECT_EQ(text_of("Canvas/_sharePanel/_description"), "This game has the end.\nAnd it\u2019s awesome!");
    ASSERT_TRUE(preview());
    EXPECT_NE(preview(), share().ImageNoInternet);
    EXPECT_EQ(preview()->width, 240);
    EXPECT_EQ(preview()->height, 150);
    EXPECT_EQ(share().shareImage->color(), (platform::Color{1, 1, 1, 1}));
    EXPECT_EQ(server.last(std::string(share_manager::SHARE_PATH) + "Spring/icon3.png")->method, "GET");

    share_result("canceled");
    svc::java().call_static_void("clearRecord", "()V");
    click("Canvas/_sharePanel/facebookBtn");
    EXPECT_FALSE(level_shown());  // put away while the share sheet is up
    const auto calls = share_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (nlohmann::json{"facebook", {{"link", base() + "Spring/h_3.html"}}}));
    answers();
    EXPECT_TRUE(level_shown());
    EXPECT_FALSE(level()._parentClones->children().empty()) << "a level hidden for a share keeps its path";
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4].rfind("WWW Ok!: ", 0), 0u) << lines[4];  // with the size of the picture
    lines.erase(lines.begin() + 4);
    EXPECT_EQ(lines, (std::vector<std::string>{"Share start, open alert", "URL icon = " + base() + "Spring/icon3.png",
                                               "URL html = " + base() + "Spring/h_3.html",
                                               "URL image = " + base() + "Spring/3.png", "Share start to FaceBook",
                                               "Share cancel"}));
}

TEST_F(ShareScenario, ATwitterShareCompletedSendsTheTextAndTheChosenCardsPicture) {
    play_to_the_end(2);  // card 2's files are in the folder France
    ASSERT_EQ(reCenter_cards::_currentScene, 2);
    open_share();
    share_result("complete");
    svc::java().call_static_void("clearRecord", "()V");
    click("Canvas/_sharePanel/twitterBtn");
    EXPECT_TRUE(level_shown());
    const auto calls = share_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (nlohmann::json{"twitter",
                                        {{"content", base() + "France/3.png"},
                                         {"text",
                                          "Follow the line and explore fantastic Mosaic Realm.\nApp Store: "
                                          "https://mosaicrealm.example/ios\nGoogle Play: "
                                          "https://mosaicrealm.example/android\n#MosaicRealm"}}}));
    answers();
    EXPECT_TRUE(level_shown());
    EXPECT_EQ(lines.back(), "Share completed");
    // the panel closes back onto the end panel
    click("Canvas/_sharePanel/closeShareBtn");
    EXPECT_FALSE(shown("Canvas/_sharePanel"));
    EXPECT_TRUE(shown("Canvas/_winnerPanel"));
}

TEST_F(ShareScenario, AShareErrorIsOnlyLoggedAndPutsTheLevelBack) {
    play_to_the_end(0);
    open_share();
    share_result("error", "no network");
    click("Canvas/_sharePanel/facebookBtn");
    EXPECT_FALSE(level_shown());
    answers();
    EXPECT_TRUE(level_shown());
    EXPECT_EQ(lines.back(), "Share error");
}

TEST_F(ShareScenario, PreparingBuildsTheChosenCardsAddressesAndDescription) {
    write_card_level(0, "!" + plain(12) + "E");
    open_menu();
    share().URL = base();
    object("Canvas/_sharePanel").set_active(true);
    for (const auto& [card, folder] : {std::pair{0, "Spring"}, std::pair{2, "France"}, std::pair{6, "Autumn"}}) {
        reCenter_cards::_currentScene = card;
        share()._loadImageForShare(2);
        EXPECT_EQ(share()._full_URL_icon, base() + folder + "/icon2.png");
        EXPECT_EQ(share()._full_URL_html, base() + folder + "/h_2.html");
        EXPECT_EQ(share()._full_URL_shareImage, base() + folder + "/2.png");
        EXPECT_EQ(text_of("Canvas/_sharePanel/_description"), "Less than 50% of users can do it. \nBut I did.");
        ASSERT_TRUE(wait_preview());
        EXPECT_NE(preview(), share().ImageNoInternet) << folder;
    }
}

// A download that fails, in each way a player meets: the server's error, no server at all.
class PreviewFailure : public ShareScenario, public ::testing::WithParamInterface<bool> {};

TEST_P(PreviewFailure, ShowsThePictureForNoPreviewAndHidesTheLockPanel) {
    const bool server_fault = GetParam();
    play_to_the_end(0);
    if (server_fault)
        server.fault(std::string(share_manager::SHARE_PATH) + "Spring/icon3.png", "status:500");
    else
        share().URL = "http://127.0.0.1:1" + std::string(share_manager::SHARE_PATH);
    open_share();
    EXPECT_EQ(preview(), share().ImageNoInternet);
    EXPECT_EQ(share().shareImage->color(), (platform::Color{1, 1, 1, 1}));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[4].rfind("WWW Error: ", 0), 0u) << lines[4];
    // the share can still be made
    share_result("complete");
    click("Canvas/_sharePanel/facebookBtn");
    answers();
    EXPECT_TRUE(level_shown());
    EXPECT_EQ(lines.back(), "Share completed");
}

INSTANTIATE_TEST_SUITE_P(Ways, PreviewFailure, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "ServerFault" : "NoServer"; });

// Every fault of a broken network or server between the game and the share files: the preview
// ends within its time limit as the picture for no preview, the lock panel goes, the cached picture
// for no preview keeps its pixels, and the next preparation against the real server shows the
// server's picture again.
TEST_F(ShareScenario, EveryNetworkFaultEndsWithinTheLimitInThePictureForNoPreview) {
    using platform::testing::FaultProxy;
    using platform::testing::NetFault;
    write_card_level(0, "!" + plain(12) + "E");
    open_menu();
    object("Canvas/_sharePanel").set_active(true);
    reCenter_cards::_currentScene = 0;
    share().previewTimeoutMs = 1500;
    const auto no_preview = share().ImageNoInternet;
    ASSERT_TRUE(no_preview);
    ASSERT_GT(no_preview->width, 0);
    // what the cache holds of it (headless: its size; with a window, its pixels too)
    const auto held = [&] { return std::tuple(no_preview->width, no_preview->height, no_preview->pixels, no_preview->revision); };
    const auto as_cached = held();
    struct Case {
        NetFault fault;
        const char* line;  // how the download's end is logged
    };
    const Case cases[] = {
        {NetFault::refused, "WWW Error: "},       {NetFault::hang, "WWW Error: "},
        {NetFault::trickle, "WWW Error: "},       {NetFault::cut, "WWW Error: "},
        {NetFault::long_length, "WWW Error: "},   {NetFault::redirect_loop, "WWW Error: "},
        {NetFault::status_500, "WWW Error: "},    {NetFault::bad_certificate, "WWW Error: "},
        // a page came: half the picture, or 8 MiB of no picture (the most a preview may be)
        {NetFault::short_length, "WWW Ok!: "},    {NetFault::huge, "WWW Ok!: 8388608 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::testing::fault_name(c.fault));
        FaultProxy proxy(FaultProxy::forward_to(server.url()), c.fault);
        share().URL = proxy.url(share_manager::SHARE_PATH);
        lines.clear();
        const auto begin = std::chrono::steady_clock::now();
        share()._loadImageForShare(2);
        ASSERT_TRUE(wait_preview());
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 4.0);
        EXPECT_EQ(preview(), no_preview);
        EXPECT_EQ(share().shareImage->color(), (platform::Color{1, 1, 1, 1}));
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[4].rfind(c.line, 0), 0u) << lines[4];
        EXPECT_EQ(held(), as_cached);

        share().URL = base();
        share()._loadImageForShare(2);
        ASSERT_TRUE(wait_preview());
        ASSERT_TRUE(preview());
        EXPECT_NE(preview(), no_preview);
        EXPECT_EQ(preview()->width, 240);
    }
    EXPECT_EQ(share().ImageNoInternet, no_preview);
    EXPECT_EQ(platform::load_texture(engine.resources(), "share_no_internet"), no_preview)
        << "the content cache still hands out the same picture";
}

TEST(SharePreview, OnlyA32BitRGBAPictureIsAPreview) {
    const auto png = [](int channels) {
        std::vector<unsigned char> pixels(4 * 3 * static_cast<std::size_t>(channels), 200);
        std::string bytes;
        stbi_write_png_to_func(
            [](void* out, void* data, int size) {
                static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
            },
            &bytes, 4, 3, channels, pixels.data(), 4 * channels);
        return bytes;
    };
    const auto rgba = share_manager::decode_preview(png(4));
    ASSERT_TRUE(rgba);
    EXPECT_EQ(rgba->width, 4);
    EXPECT_EQ(rgba->height, 3);
    EXPECT_TRUE(rgba->has_pixels());
    EXPECT_FALSE(share_manager::decode_preview(png(3)));  // RGB
    EXPECT_FALSE(share_manager::decode_preview(png(1)));  // grey
    EXPECT_FALSE(share_manager::decode_preview("<html>not found</html>"));
    EXPECT_FALSE(share_manager::decode_preview(""));
    // the picture decoder's bound and checks hold for a preview: no more than the side it allows,
    // and an empty image-data chunk first (stb would copy it from a null buffer)
    EXPECT_FALSE(share_manager::decode_preview(png(4), 3));
    std::string empty_first = png(4);
    empty_first.insert(8 + 25, std::string("\x00\x00\x00\x00IDAT\x35\xaf\x06\x1e", 12));
    const auto odd = share_manager::decode_preview(empty_first);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->pixels, rgba->pixels);
}

TEST_F(ShareScenario, TheControllerLeavesTheShareCallbacksWhenDestroyed) {
    write_card_level(0, "!" + plain(12) + "E");
    open_menu();
    const std::size_t before = VoxEvents::Sharing::Completed.Count();
    object("Canvas/_sharePanel").set_active(true);
    engine.step();  // started: registered
    EXPECT_EQ(VoxEvents::Sharing::Completed.Count(), before + 1);
    EXPECT_EQ(VoxEvents::Sharing::Canceled.Count(), VoxEvents::Sharing::Completed.Count());
    engine.destroy(object("Canvas/_sharePanel"));
    engine.step();
    EXPECT_EQ(VoxEvents::Sharing::Completed.Count(), before);
    VoxEvents::Sharing::OnCompletedEvent();  // nothing left to call
}

// The privacy button: the host's privacy page opens on a click; without one the button is dimmed
// and does nothing.
class PrivacyButton : public scenario::JvmScenarioTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(PrivacyButton, OpensTheHostsPrivacyPageOrSaysThereIsNone) {
    const std::string url = GetParam();
    svc::java().call_static_void("setPolicyLinks", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                                 {url, "https://nimbo.example/eula", "https://nimbo.example/tos"});
    write_card_level(0, "!" + plain(12) + "E");
    open_menu();
    auto& policy = *object("Canvas/_settingsPanel/privacyBtn").get_component<OpenUrlPolicyButton>();
    std::vector<std::vector<std::string>> opened;
    policy.launcher = [&](const std::vector<std::string>& argv) {
        opened.push_back(argv);
        return true;
    };
    click("Canvas/menuPanel/settingsBtn");
    engine.step();
    EXPECT_EQ(policy.policyUrl, url);
    EXPECT_EQ(shown("Canvas/_settingsPanel/privacyBtn/disconnectImg"), url.empty());
    click("Canvas/_settingsPanel/privacyBtn");
    if (url.empty())
        EXPECT_TRUE(opened.empty());
    else
        EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"xdg-open", url}}));
}

INSTANTIATE_TEST_SUITE_P(Address, PrivacyButton,
                         ::testing::Values(std::string("https://nimbo.example/privacy"), std::string()),
                         [](const auto& info) { return info.param.empty() ? "None" : "Given"; });

}  // namespace
