// The consent facade: queries and commands reach the native service, and the consent screen's
// answers reach the callers' lists.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sdk/events/policy.h"
#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using VoxEvents::Policy;

// Distinct answers, so that each query shows which native operation it reached.
class PolicyBridge : public RecordingBridge {
public:
    // The base call comes first so that the operation's name is recorded; the comma operator then
    // drops the base's answer and returns the distinct one. Without the base call, the check of
    // recorded calls would find nothing.
    std::string GetPrivacyUrl() override { return RecordingBridge::GetPrivacyUrl(), "https://privacy"; }
    std::string GetEulaUrl() override { return RecordingBridge::GetEulaUrl(), "https://eula"; }
    std::string GetTosUrl() override { return RecordingBridge::GetTosUrl(), "https://tos"; }
    std::string GetRegisterText() override { return RecordingBridge::GetRegisterText(), "register"; }
    std::string GetPolicyError() override { return RecordingBridge::GetPolicyError(), "no consent"; }
    bool IsPolicyReady() override { return RecordingBridge::IsPolicyReady(), true; }
    bool IsPolicyShown() override { return RecordingBridge::IsPolicyShown(), true; }
    bool IsBasePolicyRequired() override { return RecordingBridge::IsBasePolicyRequired(), true; }
    // The accepted and revoked queries are not overridden: they answer from flags in
    // RecordingBridge, which start as false and which a test can set.
    bool IsRegisterPolicyRequired() override { return RecordingBridge::IsRegisterPolicyRequired(), true; }
};

// Adds a service with recognisable answers and a record of what the facade's lists raised. A test
// picks the parts it needs; without use_policy_bridge it runs on the desktop service.
class PolicyTest : public EventsTest {
protected:
    PolicyBridge& use_policy_bridge() {
        auto owned = std::make_unique<PolicyBridge>();
        // Taken before the move, because the unique_ptr is empty afterwards. The service belongs
        // to NativeBridge from then on, so this reference and `bridge` are good as long as it
        // stays installed.
        PolicyBridge& ref = *owned;
        VoxEvents::NativeBridge::Use(std::move(owned));
        bridge = &ref;
        return ref;
    }

    // Every list of the facade writes into `seen`.
    void listen() {
        // Ready, Shown and Unknown carry no argument, so a message's type can't show up in their
        // entries; the other three put it after the name. The callbacks hold `this` and write into
        // the fixture, so they must not run after it is gone.
        Policy::Ready.Add([this] { seen.push_back("Ready"); });
        Policy::Shown.Add([this] { seen.push_back("Shown"); });
        Policy::Unknown.Add([this] { seen.push_back("Unknown"); });
        Policy::Error.Add([this](std::string type) { seen.push_back("Error " + type); });
        Policy::Accepted.Add([this](std::string type) { seen.push_back("Accepted " + type); });
        Policy::Revoked.Add([this](std::string type) { seen.push_back("Revoked " + type); });
    }

    // Entries in the order they were raised, so comparing the whole vector checks order and count
    // as well as content.
    std::vector<std::string> seen;
};

// Each row calls one facade method and names the native operation behind it. The answers alone
// can't tell the flag queries apart, since several share the same value; the recorded name does.
TEST_F(PolicyTest, QueriesAndCommandsReachTheirNativeOperation) {
    auto& b = use_policy_bridge();
    struct Case {
        std::function<std::string()> call;  // the answer as text
        std::string answer;
        std::string native;
    };
    auto flag = [](bool v) { return std::string(v ? "true" : "false"); };
    const Case cases[] = {
        {[&] { return flag(Policy::IsReady()); }, "true", "IsPolicyReady"},
        {[] { return Policy::ShowPolicyContent(), std::string(); }, "", "ShowPolicyContent"},
        {[] { return Policy::ShowRegisterPolicyContent(), std::string(); }, "", "ShowRegisterPolicyContent"},
        {[] { return Policy::GetRegisterText(); }, "register", "GetRegisterText"},
        {[] { return Policy::GetPrivacyUrl(); }, "https://privacy", "GetPrivacyUrl"},
        {[] { return Policy::GetEulaUrl(); }, "https://eula", "GetEulaUrl"},
        {[] { return Policy::GetTosUrl(); }, "https://tos", "GetTosUrl"},
        {[] { return Policy::StartGDPR(), std::string(); }, "", "StartGDPR"},
        {[&] { return flag(Policy::IsPolicyShown()); }, "true", "IsPolicyShown"},
        {[&] { return flag(Policy::IsBasePolicyRequired()); }, "true", "IsBasePolicyRequired"},
        {[&] { return flag(Policy::IsRegisterPolicyRequired()); }, "true", "IsRegisterPolicyRequired"},
        {[&] { return flag(Policy::IsBasePolicyAccepted()); }, "false", "IsBasePolicyAccepted"},
        {[&] { return flag(Policy::IsRegisterPolicyAccepted()); }, "false", "IsRegisterPolicyAccepted"},
        {[&] { return flag(Policy::IsRegisterPolicyRevoked()); }, "false", "IsRegisterPolicyRevoked"},
        {[] { return Policy::GetPolicyError(); }, "no consent", "GetPolicyError"},
    };
    for (const auto& c : cases) {
        // With the record emptied first, the comparison below demands exactly one native call, so
        // an additional query behind the facade would fail the row too.
        b.calls.clear();
        EXPECT_EQ(c.call(), c.answer) << c.native;
        EXPECT_EQ(b.calls, std::vector<std::string>{c.native});
    }
    // Raised after the loop because the table expects these three to be false. They then have to
    // turn true at once, which shows that the facade asks the service again and doesn't keep an
    // earlier answer.
    b.basePolicyAccepted = b.registerPolicyAccepted = b.registerPolicyRevoked = true;
    EXPECT_TRUE(Policy::IsBasePolicyAccepted());
    EXPECT_TRUE(Policy::IsRegisterPolicyAccepted());
    EXPECT_TRUE(Policy::IsRegisterPolicyRevoked());
}

// Neither a service nor a plug-in is set up here: the queries must work through the facade alone,
// giving false for flags and empty text for strings.
TEST_F(PolicyTest, OnTheDesktopServiceEveryConsentQueryAnswersNo) {
    EXPECT_FALSE(Policy::IsReady());
    EXPECT_FALSE(Policy::IsPolicyShown());
    EXPECT_FALSE(Policy::IsBasePolicyAccepted());
    EXPECT_EQ(Policy::GetPrivacyUrl(), "");
    EXPECT_EQ(Policy::GetPolicyError(), "");
}

// Each post is a message as the consent screen would send it. No frame is run in between, so the
// lists are raised during the post itself. Six messages give five entries.
TEST_F(PolicyTest, ConsentScreenAnswersReachTheCallersInOrder) {
    add_events();
    start_plugin();
    listen();
    post("onPolicyHandler", R"({"event":"ready","type":"gdpr"})");
    post("onPolicyHandler", R"({"event":"shown","type":"gdpr"})");
    post("onPolicyHandler", R"({"event":"accepted","type":"gdpr"})");
    post("onPolicyHandler", R"({"event":"revoked","type":"register"})");
    post("onPolicyHandler", R"({"event":"error","type":"ccpa"})");
    post("onPolicyHandler", R"({"event":"closed","type":"gdpr"})");  // no such event: ignored
    EXPECT_EQ(seen, (std::vector<std::string>{"Ready", "Shown", "Accepted gdpr", "Revoked register",
                                              "Error ccpa"}));
}

TEST_F(PolicyTest, AnUnreadableTypeArrivesAsNone) {
    add_events();
    start_plugin();
    listen();
    // The type is a number where text is expected. The event must still be raised, with "none" in
    // place of the type, so that a caller doesn't miss an acceptance.
    post("onPolicyHandler", R"({"event":"accepted","type":7})");
    EXPECT_EQ(seen, std::vector<std::string>{"Accepted none"});
}

TEST_F(PolicyTest, ACallbackAddedTwiceRunsTwiceAndRemovalTakesOneAway) {
    add_events();
    start_plugin();
    int runs = 0;
    // Adding the same callback twice makes two separate entries, each with a handle of its own.
    // Both copies refer to the same counter.
    auto count = [&runs](std::string) { ++runs; };
    Policy::Accepted.Add(count);
    const auto second = Policy::Accepted.Add(count);
    post("onPolicyHandler", R"({"event":"accepted","type":"gdpr"})");
    EXPECT_EQ(runs, 2);
    // The handle removes its own entry and leaves the first: the count goes from 2 to 3, not to 4
    // and not staying at 2.
    Policy::Accepted.Remove(second);
    post("onPolicyHandler", R"({"event":"accepted","type":"gdpr"})");
    EXPECT_EQ(runs, 3);
}

TEST_F(PolicyTest, TheStatusCheckReportsWhatTheServiceHoldsWithTheTypeAsJson) {
    auto& b = use_policy_bridge();
    // One flag of each kind is set and registerPolicyAccepted stays false, so two entries are
    // expected and not three. The service is installed before the plug-in starts, so the plug-in
    // works with it from the beginning.
    b.basePolicyAccepted = true;
    b.registerPolicyRevoked = true;
    add_events();
    start_plugin();
    listen();
    // Unlike the consent events above, which pass on plain gdpr, this message passes its type on
    // as JSON text, so the quotes are part of what the callers get.
    post("CheckStatusPolicy", R"({"type":"gdpr"})");
    EXPECT_EQ(seen, (std::vector<std::string>{"Accepted \"gdpr\"", "Revoked \"gdpr\""}));
}

}  // namespace
}  // namespace events_test
