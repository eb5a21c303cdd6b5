// The reachability facade: checks reach the native service unchanged, and its answers reach the
// callers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/events/internet.h"
#include "tests/sdk/events/core_fixture.h"

namespace events_test {
namespace {

using VoxEvents::Internet;

// Each listener appends the name of its event to `seen`, so comparing the whole vector checks
// which event was raised and how often.
class InternetTest : public EventsTest {
protected:
    void listen() {
        Internet::Succeeded.Add([this] { seen.push_back("Succeeded"); });
        Internet::NotEstablished.Add([this] { seen.push_back("NotEstablished"); });
    }
    std::vector<std::string> seen;
};

// No component is added here: the calls go from the facade straight to the recording bridge.
TEST_F(InternetTest, ChecksReachTheServiceWithTheirArgumentsUnchanged) {
    auto& b = use_recording_bridge();
    Internet::CheckInternetAccess("https://example.org/ping?a=1&b= 2");
    Internet::StartInternetChecking("https://example.org/ping", 0);
    // An empty address and a negative number must arrive as given, which shows that the facade
    // neither rejects nor clamps its arguments.
    Internet::StartInternetChecking("", -5);
    Internet::StartInternetChecking("https://example.org/ping", 2147483647);
    Internet::StopInternetChecking();
    EXPECT_EQ(b.calls,
              (std::vector<std::string>{
                  "CheckInternetAccess(https://example.org/ping?a=1&b= 2)",
                  "StartInternetChecking(https://example.org/ping,0)", "StartInternetChecking(,-5)",
                  "StartInternetChecking(https://example.org/ping,2147483647)", "StopInternetChecking"}));
}

// The comparison is exact: other letter case, surrounding spaces, quotes and the empty answer all
// count as not reachable.
TEST_F(InternetTest, OnlyExactlyTrueMeansReachable) {
    add_events();
    start_plugin();
    listen();
    const struct {
        const char* answer;
        const char* event;
    } cases[] = {{"true", "Succeeded"},       {"True", "NotEstablished"},  {"TRUE", "NotEstablished"},
                 {"true ", "NotEstablished"}, {" true", "NotEstablished"}, {"false", "NotEstablished"},
                 {"", "NotEstablished"},      {"1", "NotEstablished"},     {"\"true\"", "NotEstablished"}};
    for (const auto& c : cases) {
        // Cleared for each answer, so one answer must raise exactly one event; raising both, or
        // one twice, fails the comparison.
        seen.clear();
        post("onInternetConnection", c.answer);
        EXPECT_EQ(seen, std::vector<std::string>{c.event}) << "answer: [" << c.answer << "]";
    }
}

}  // namespace
}  // namespace events_test
