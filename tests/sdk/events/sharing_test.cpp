// The share facade: a share reaches the native service unchanged, and how it ended reaches the
// callers: completed, cancelled or failed with the error text as JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/events/sharing.h"
#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using VoxEvents::ShareParameters;
using VoxEvents::Sharing;

// Keeps the parameters of each share and answers a given list of networks.
class ShareBridge : public RecordingBridge {
public:
    // The native answer as raw text: a JSON array of names, or empty.
    std::string networks;
    std::vector<ShareParameters> shared;
    std::string GetSocialNetworks() override { return RecordingBridge::GetSocialNetworks(), networks; }
    // The base records just the network, as in "Share(twitter)", so the parameters are kept
    // separately. They arrive by reference and are copied here to be compared after the call.
    void Share(const std::string& n, const ShareParameters& p) override {
        RecordingBridge::Share(n, p);
        shared.push_back(p);
    }
};

class SharingTest : public EventsTest {
protected:
    // Installs the service and points the fixture's `bridge` at it. NativeBridge takes ownership,
    // so the test works through the reference, which is taken before the move empties the pointer.
    ShareBridge& use_share_bridge() {
        auto owned = std::make_unique<ShareBridge>();
        ShareBridge& ref = *owned;
        VoxEvents::NativeBridge::Use(std::move(owned));
        bridge = &ref;
        return ref;
    }
    // Listens the way the game's share panel does: each end of a share writes its line.
    void listen() {
        Sharing::Completed.Add([this] { seen.push_back("Completed"); });
        Sharing::Canceled.Add([this] { seen.push_back("Canceled"); });
        Sharing::Error.Add([this](std::string error) { seen.push_back("Error " + error); });
    }
    std::vector<std::string> seen;
};

TEST_F(SharingTest, AShareReachesTheServiceUnchanged) {
    auto& b = use_share_bridge();
    // Line breaks, a hash sign, a web address and a pair with both parts empty: material that
    // escaping, trimming or filtering on the way would alter.
    const ShareParameters twitter{{"text", "Follow the line\nApp Store: x\n#MosaicRealm"},
                                  {"content", "https://files.example/Spring/2.png"},
                                  {"", ""}};
    Sharing::Share("twitter", twitter);
    Sharing::Share("facebook", {});
    EXPECT_EQ(b.calls, (std::vector<std::string>{"Share(twitter)", "Share(facebook)"}));
    // An ASSERT, because the lines after it index both elements and must not run on a shorter
    // vector.
    ASSERT_EQ(b.shared.size(), 2u);
    EXPECT_EQ(b.shared[0], twitter);
    EXPECT_TRUE(b.shared[1].empty());
}

TEST_F(SharingTest, SocialNetworksAreTheNamesOfTheNativeList) {
    // the desktop service offers its three
    EXPECT_EQ(Sharing::GetSocialNetworks(), (std::vector<std::string>{"facebook", "vk", "twitter"}));
    auto& b = use_share_bridge();
    // Empty text must give an empty list, not a list with one empty name.
    b.networks = "";
    EXPECT_TRUE(Sharing::GetSocialNetworks().empty());
    b.networks = R"(["twitter","facebook"])";
    // The names come back in the order of the native array, which here differs from the desktop's.
    EXPECT_EQ(Sharing::GetSocialNetworks(), (std::vector<std::string>{"twitter", "facebook"}));
}

TEST_F(SharingTest, HowAShareEndedReachesTheCallers) {
    add_events();
    start_plugin();
    listen();
    // The results are matched exactly: "cancelled" with two l's and "Complete" with a capital
    // raise nothing. The error text is passed on as JSON, so a string keeps its quotes and
    // escapes, a missing one becomes null and a number stays 404.
    const struct {
        const char* message;
        const char* seen;  // empty: nothing raised
    } cases[] = {
        {R"({"network":"facebook","result":"complete"})", "Completed"},
        {R"({"network":"facebook","result":"canceled"})", "Canceled"},
        {R"({"network":"twitter","result":"error","errorText":"no network"})", "Error \"no network\""},
        {R"({"network":"twitter","result":"error","errorText":"say \"hi\""})", R"(Error "say \"hi\"")"},
        {R"({"network":"twitter","result":"error"})", "Error null"},
        {R"({"network":"twitter","result":"error","errorText":404})", "Error 404"},
        {R"({"network":"twitter","result":"cancelled"})", ""},
        {R"({"network":"twitter","result":"Complete"})", ""},
        {R"({"network":"twitter"})", ""},
        {"not json", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Each message is judged by itself; a leftover entry would make the next row fail.
        seen.clear();
        post("onShareHandler", c.message);
        // Tests the first character, which is the terminator for an empty string. Such a row
        // expects no entries at all, which is different from one empty entry.
        const std::vector<std::string> expected =
            *c.seen ? std::vector<std::string>{c.seen} : std::vector<std::string>{};
        EXPECT_EQ(seen, expected) << c.message;
    }
}

TEST_F(SharingTest, ACallerThatLeftHearsNoMore) {
    add_events();
    start_plugin();
    int completed = 0;
    // The handle is the caller's way out, so it has to be kept until Remove.
    const auto handle = Sharing::Completed.Add([&completed] { ++completed; });
    Sharing::Share("facebook", {{"link", "https://files.example/Spring/h_1.html"}});
    post("onShareHandler", R"({"network":"facebook","result":"complete"})");
    // One completion after a share and a message: it comes from the message, as the share alone
    // raises nothing on the desktop service.
    EXPECT_EQ(completed, 1);
    Sharing::Completed.Remove(handle);
    // The same message again, now with the callback gone: the count has to stay at 1.
    post("onShareHandler", R"({"network":"facebook","result":"complete"})");
    EXPECT_EQ(completed, 1);
}

}  // namespace
}  // namespace events_test
