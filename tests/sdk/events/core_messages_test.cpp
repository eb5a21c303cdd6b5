// The native service's messages, delivered by name to the "VoxEvents" object the way the host
// sends them: what each decodes to, which event callers see, and the log lines.
#include <gtest/gtest.h>

#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using VoxEvents::Ad;
using VoxEvents::Internet;
using VoxEvents::Policy;
using VoxEvents::Sharing;
using VoxEvents::VoxEvents;

// Posts string messages to the plug-in by method name and compares the events callers see, the
// ordinary log and the error log with what is expected. start() brings the plug-in up and hangs
// recorders on its events; it has to run before deliver(), which clears the record and the log,
// posts one message and returns what was recorded. Two tables carry most cases: kDecoded is run
// with debug mode on and again with it off, and the malformed messages run with it off. Smaller
// tests cover rewards that cannot be read, the policy status query and the static failed handler.
class MessagesTest : public EventsTest {
protected:
    // Starts the plug-in and writes every event callers can see into `seen`.
    void start(bool debugMode) {
        // The bridge has to be in place first, because the start itself already calls it, for
        // example with SetDebugMode.
        use_recording_bridge();
        // Set before start_plugin(), which is when the component's debug mode is passed on.
        add_events([debugMode](VoxEvents& e) { e.DebugMode = debugMode; });
        start_plugin();
        // The name is copied into the returned closure, which is called long after this argument
        // is gone. The fixture is held by pointer, so these handlers may run only while it lives.
        const auto note = [this](std::string name) { return [this, name] { seen.push_back(name); }; };
        const auto note_text = [this](std::string name) {
            return [this, name](const std::string& t) { seen.push_back(name + "(" + t + ")"); };
        };
        // The prefix tells equal event names apart: "Ad.Unknown" means no facade was chosen,
        // "Interstitial.Unknown" that the facade was found but not the event.
        Ad::Unknown.Add(note("Ad.Unknown"));
        Ad::CrossClicked.Add(note("Ad.CrossClicked"));
        Ad::FinishDisableAd.Add(
            [this](bool ok) { seen.push_back(std::string("FinishDisableAd(") + (ok ? "True)" : "False)")); });
        Ad::FinishEnableAd.Add(
            [this](bool ok) { seen.push_back(std::string("FinishEnableAd(") + (ok ? "True)" : "False)")); });
        Ad::Interstitial::Ready.Add(note("Interstitial.Ready"));
        Ad::Interstitial::CommercialReady.Add(note("Interstitial.CommercialReady"));
        Ad::Interstitial::Impression.Add(note("Interstitial.Impression"));
        Ad::Interstitial::Closed.Add(note("Interstitial.Closed"));
        Ad::Interstitial::Unknown.Add(note("Interstitial.Unknown"));
        Ad::RewardedVideo::Ready.Add(note("RewardedVideo.Ready"));
        Ad::RewardedVideo::Impression.Add(note("RewardedVideo.Impression"));
        Ad::RewardedVideo::Closed.Add(note("RewardedVideo.Closed"));
        Ad::RewardedVideo::Unknown.Add(note("RewardedVideo.Unknown"));
        // The number is written out so that a case also checks the conversion of the reward, not
        // just that the event was raised.
        Ad::RewardedVideo::Success.Add(
            [this](std::int32_t r) { seen.push_back("RewardedVideo.Success(" + std::to_string(r) + ")"); });
        Policy::Ready.Add(note("Policy.Ready"));
        Policy::Shown.Add(note("Policy.Shown"));
        Policy::Unknown.Add(note("Policy.Unknown"));
        // note_text adds parentheses but no quotes, so quotes in an expected string were part of
        // the text the event carried.
        Policy::Error.Add(note_text("Policy.Error"));
        Policy::Accepted.Add(note_text("Policy.Accepted"));
        Policy::Revoked.Add(note_text("Policy.Revoked"));
        Sharing::Completed.Add(note("Sharing.Completed"));
        Sharing::Canceled.Add(note("Sharing.Canceled"));
        Sharing::Error.Add(note_text("Sharing.Error"));
        Internet::Succeeded.Add(note("Internet.Succeeded"));
        Internet::NotEstablished.Add(note("Internet.NotEstablished"));
        VoxEvents::InterstitialLoadedEvent.Add(note("InterstitialLoaded"));
        VoxEvents::InterstitialFailedEvent.Add(note("InterstitialFailed"));
        platform::Log::instance().clear_history();
    }
    // Delivers one message and answers what callers saw and what was logged.
    std::vector<std::string> deliver(const std::string& method, const std::string& argument) {
        // Both records are emptied before the post, so the returned list and a later logs() or
        // errors() belong to this message alone. Reading logs() before deliver() would show the
        // previous message's lines.
        seen.clear();
        platform::Log::instance().clear_history();
        post(method, argument);
        // No frame is stepped after the post, so an event counts only if it is raised while the
        // message is being handled.
        return seen;
    }

    // Kept in the order raised and compared as a whole list, so a doubled or swapped event fails a
    // case just as a lost one does.
    std::vector<std::string> seen;
};

// One message and its full outcome. An empty seen is a check of its own: the message must raise
// none of the events recorded by start().
struct Case {
    const char* method;
    const char* text;
    std::vector<std::string> seen;
    std::vector<std::string> debugLines;  // written only with DebugMode on
};

// The bannerType picks the facade and the event picks its member; a name the facade does not take
// ends in its Unknown, as "success" does for an interstitial. A reward may be a number or numeric
// text, and 2.5 arrives as 2. Letter case differs by handler: "Complete" raises nothing for
// sharing and "True" counts as no connection, yet both "SUCCESS" and "Success" succeed for the ad
// switches. The sharing error text keeps its JSON quotes and escapes, and is null when absent.
const std::vector<Case> kDecoded{
    {"onAdEvent",
     R"({"bannerType":"interstitial","event":"ready"})",
     {"Interstitial.Ready"},
     {"Interstitial ready event handled"}},
    {"onAdEvent",
     R"({"bannerType":"interstitial","event":"commercialReady"})",
     {"Interstitial.CommercialReady"},
     {"Interstitial commercial ready event handled"}},
    {"onAdEvent",
     R"({"bannerType":"interstitial","event":"imp"})",
     {"Interstitial.Impression"},
     {"Interstitial impression event handled"}},
    {"onAdEvent",
     R"({"bannerType":"interstitial","event":"closed"})",
     {"Interstitial.Closed"},
     {"Interstitial closed event handled"}},
    {"onAdEvent", R"({"bannerType":"interstitial","event":"success"})", {"Interstitial.Unknown"}, {}},
    {"onAdEvent",
     R"({"bannerType":"rewardedVideo","event":"ready"})",
     {"RewardedVideo.Ready"},
     {"Rewarded video ready event handled"}},
    {"onAdEvent",
     R"({"bannerType":"rewardedVideo","event":"imp"})",
     {"RewardedVideo.Impression"},
     {"Rewarded video impression event handled"}},
    {"onAdEvent",
     R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":5}})",
     {"RewardedVideo.Success(5)"},
     {"Rewarded video success event handled with value: 5"}},
    {"onAdEvent",
     R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":"12"}})",
     {"RewardedVideo.Success(12)"},
     {"Rewarded video success event handled with value: 12"}},
    {"onAdEvent",
     R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":2.5}})",
     {"RewardedVideo.Success(2)"},
     {"Rewarded video success event handled with value: 2"}},
    {"onAdEvent",
     R"({"bannerType":"rewardedVideo","event":"closed"})",
     {"RewardedVideo.Closed"},
     {"Rewarded video closed event handled"}},
    {"onAdEvent",
     R"({"bannerType":"rewardedVideo","event":"commercialReady"})",
     {"RewardedVideo.Unknown"},
     {}},
    {"onAdEvent", R"({"bannerType":"banner","event":"ready"})", {"Ad.Unknown"}, {}},
    {"onPolicyHandler",
     R"({"event":"ready","type":"base"})",
     {"Policy.Ready"},
     {"Policy ready event handled"}},
    {"onPolicyHandler",
     R"({"event":"shown","type":"base"})",
     {"Policy.Shown"},
     {"Policy shown event handled"}},
    {"onPolicyHandler",
     R"({"event":"error","type":"base"})",
     {"Policy.Error(base)"},
     {"Policy error event handled: base"}},
    {"onPolicyHandler",
     R"({"event":"accepted","type":"register"})",
     {"Policy.Accepted(register)"},
     {"Policy accepted event handled: register"}},
    {"onPolicyHandler",
     R"({"event":"revoked","type":"register"})",
     {"Policy.Revoked(register)"},
     {"Policy revoked event handled: register"}},
    {"onPolicyHandler", R"({"event":"dismissed","type":"base"})", {}, {}},
    {"onShareHandler", R"({"network":"vk","result":"complete"})", {"Sharing.Completed"}, {}},
    {"onShareHandler", R"({"network":"vk","result":"canceled"})", {"Sharing.Canceled"}, {}},
    {"onShareHandler",
     R"({"network":"vk","result":"error","errorText":"no \"net\""})",
     {R"(Sharing.Error("no \"net\""))"},
     {}},
    {"onShareHandler", R"({"network":"vk","result":"error"})", {"Sharing.Error(null)"}, {}},
    {"onShareHandler", R"({"network":"vk","result":"Complete"})", {}, {}},
    {"onShareHandler", R"(not json)", {}, {}},
    {"onInternetConnection", "true", {"Internet.Succeeded"}, {}},
    {"onInternetConnection", "True", {"Internet.NotEstablished"}, {}},
    {"onInternetConnection", "", {"Internet.NotEstablished"}, {}},
    {"AdDisabledMessageHandler",
     "SUCCESS",
     {"FinishDisableAd(True)"},
     {"Disable Ads event handled with message: SUCCESS"}},
    {"AdDisabledMessageHandler",
     "failed",
     {"FinishDisableAd(False)"},
     {"Disable Ads event handled with message: failed"}},
    {"AdEnabledMessageHandler",
     "Success",
     {"FinishEnableAd(True)"},
     {"Enable Ads event handled with message: Success"}},
    {"AdEnabledMessageHandler", "", {"FinishEnableAd(False)"}, {"Enable Ads event handled with message: "}},
    {"onCrossClicked", "", {"Ad.CrossClicked"}, {"Cross clicked event handled"}},
    {"onInterstitialLoaded", "", {"InterstitialLoaded"}, {"interstitialLoadedEvent"}},
    {"onInterstitialFailed", "", {"InterstitialFailed"}, {}},
};

// All rows run against one started plug-in, so a row must also hold after the messages before it.
TEST_F(MessagesTest, EachMessageRaisesItsEventAndWritesItsLineInDebugMode) {
    start(true);
    for (const Case& c : kDecoded) {
        SCOPED_TRACE(std::string(c.method) + " " + c.text);
        EXPECT_EQ(deliver(c.method, c.text), c.seen);
        EXPECT_EQ(logs(), c.debugLines);
        // This covers the odd rows too: onShareHandler drops "not json" without an error line.
        EXPECT_TRUE(errors().empty());
    }
}

// Debug mode may change only the log, so the same rows must raise the same events as with it on.
TEST_F(MessagesTest, WithoutDebugModeOnlyTheAlwaysWrittenLinesAppear) {
    start(false);
    for (const Case& c : kDecoded) {
        SCOPED_TRACE(std::string(c.method) + " " + c.text);
        EXPECT_EQ(deliver(c.method, c.text), c.seen);
        // the loaded-interstitial line of the start popup is written whatever the debug mode says
        const bool always = std::string(c.method) == "onInterstitialLoaded";
        EXPECT_EQ(logs(), always ? c.debugLines : std::vector<std::string>{});
    }
}

// Needs no field for the log line, since the test builds it from a prefix and the message text.
struct Malformed {
    const char* method;
    const char* text;
    std::vector<std::string> seen;
};

// The two handlers part ways when the event cannot be read: an ad message still raises an Unknown,
// while a policy message raises none of the recorded events, Policy.Unknown included. Debug mode
// is off, so the parse line does not depend on it.
TEST_F(MessagesTest, MalformedAdAndPolicyMessagesAreLoggedAndDispatchedAsUnknown) {
    start(false);
    const std::vector<Malformed> cases{
        {"onAdEvent", "not json", {"Ad.Unknown"}},
        {"onAdEvent", "", {"Ad.Unknown"}},
        {"onAdEvent", "[1,2]", {"Ad.Unknown"}},
        {"onAdEvent", R"({"bannerType":5,"event":"ready"})", {"Ad.Unknown"}},
        {"onAdEvent", R"({"event":"ready"})", {"Ad.Unknown"}},
        // the kind was read before the event failed, so it still picks the facade
        {"onAdEvent", R"({"bannerType":"interstitial"})", {"Interstitial.Unknown"}},
        {"onAdEvent", R"({"bannerType":"rewardedVideo","event":null})", {"RewardedVideo.Unknown"}},
        {"onPolicyHandler", "{", {}},
        {"onPolicyHandler", R"({"type":"base"})", {}},
        // the event was read: the type becomes "none"
        {"onPolicyHandler", R"({"event":"error"})", {"Policy.Error(none)"}},
        {"onPolicyHandler", R"({"event":"accepted","type":7})", {"Policy.Accepted(none)"}},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.text);
        EXPECT_EQ(deliver(c.method, c.text), c.seen);
        // The prefixes differ by one space before the colon, and the comparison is exact, so they
        // cannot be merged into one.
        const std::string prefix =
            std::string(c.method) == "onAdEvent" ? "Error Parse Event. json : " : "Error Parse Event. json: ";
        // Exactly one line is allowed, in the ordinary log. It repeats the message unchanged, so
        // for the empty message it ends right after the prefix.
        EXPECT_EQ(logs(), std::vector<std::string>{prefix + c.text});
    }
}

// Success is raised even when the reward fails, with 0 in its place. The five texts fail at
// different points: no data, data that is a number, data without a reward, a reward that is not
// numeric, and 1e12, which is beyond the 32-bit limit of 2147483647.
TEST_F(MessagesTest, ARewardThatCannotBeReadIsZeroAfterAnErrorLine) {
    start(true);
    for (const char* text : {R"({"bannerType":"rewardedVideo","event":"success"})",
                             R"({"bannerType":"rewardedVideo","event":"success","data":5})",
                             R"({"bannerType":"rewardedVideo","event":"success","data":{}})",
                             R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":"lots"}})",
                             R"({"bannerType":"rewardedVideo","event":"success","data":{"reward":1e12}})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(deliver("onAdEvent", text), std::vector<std::string>{"RewardedVideo.Success(0)"});
        const auto e = errors();
        // Stops here when the count is wrong, because the lines below index the first entry.
        ASSERT_EQ(e.size(), 1u);
        // Only the start of the entry is fixed: prefix, message, line break. The reason after it
        // is checked for being present, not for its wording.
        const std::string head = std::string("Error Parse Event. json : ") + text + "\n";
        EXPECT_EQ(e[0].substr(0, head.size()), head);
        EXPECT_GT(e[0].size(), head.size());  // the reason follows
        // The failure went to the error log, so the ordinary log holds just the debug line, which
        // reports the replacement value 0.
        EXPECT_EQ(logs(), std::vector<std::string>{"Rewarded video success event handled with value: 0"});
    }
}

// With all three answers true, Accepted comes twice, for the base and the register policy, with
// Revoked between them. The type is passed on as JSON text, so "gdpr" keeps its quotes.
TEST_F(MessagesTest, CheckStatusPolicyAsksTheThreeQueriesInOrder) {
    start(false);
    bridge->basePolicyAccepted = true;
    bridge->registerPolicyRevoked = true;
    bridge->registerPolicyAccepted = true;
    EXPECT_EQ(deliver("CheckStatusPolicy", R"({"type":"gdpr"})"),
              (std::vector<std::string>{R"(Policy.Accepted("gdpr"))", R"(Policy.Revoked("gdpr"))",
                                        R"(Policy.Accepted("gdpr"))"}));
    // Leaves only the revoked answer true, so one event remains. The message has no type, which
    // reaches callers as null without quotes.
    bridge->basePolicyAccepted = bridge->registerPolicyAccepted = false;
    EXPECT_EQ(deliver("CheckStatusPolicy", "{}"), std::vector<std::string>{"Policy.Revoked(null)"});
}

// Before the start there is no instance, and the call must return without raising the event,
// although a subscriber is already there.
TEST_F(MessagesTest, TheStaticFailedHandlerNeedsAnInstance) {
    int failed = 0;
    VoxEvents::InterstitialFailedEvent.Add([&] { ++failed; });
    VoxEvents::onInterstitialFailedStatic();
    EXPECT_EQ(failed, 0);
    // This also adds a recorder to the same event, but that one writes to seen and leaves the
    // counter alone.
    start(false);
    VoxEvents::InterstitialFailedEvent.Add([&] { ++failed; });
    VoxEvents::onInterstitialFailedStatic();
    EXPECT_EQ(failed, 2);  // the one added before the start is still there
}

}  // namespace
}  // namespace events_test
