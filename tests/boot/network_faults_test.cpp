// The time service and the connection check behind a misbehaving network (tests/support/
// fault_proxy.h in front of the real development server): each fault ends within the request's
// time limit with the behaviour of a missing or failed answer.
#include <gtest/gtest.h>

#include <chrono>

#include "boot/date_time_utc_request_manager.h"
#include "boot/internet_checker.h"
#include "platform/core/game_object.h"
#include "server_fixture.h"
#include "support/fault_proxy.h"

namespace boot_test {
namespace {

using platform::testing::fault_name;
using platform::testing::FaultProxy;
using platform::testing::NetFault;

double seconds_since(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

class NetworkFaultTest : public ServerTest {
protected:
    NetworkFaultTest() {
        DateTimeUTCRequestManager::ResetForTests();
        InternetChecker::ResetForTests();
    }
    ~NetworkFaultTest() override {
        DateTimeUTCRequestManager::ResetForTests();
        InternetChecker::ResetForTests();
    }
};

// Every fault is no answer: the device's time stays, nobody is told, and the line says why.
TEST_F(NetworkFaultTest, TheTimeServiceTakesNoAnswerFromAnyFaultAndEndsWithinItsLimit) {
    ASSERT_TRUE(server.fixed_time("2019-03-01T10:00-05:00"));
    for (const NetFault fault : platform::testing::kEveryNetFault) {
        SCOPED_TRACE(fault_name(fault));
        DateTimeUTCRequestManager::ResetForTests();
        platform::Log::instance().clear_history();
        int told = 0;
        DateTimeUTCRequestManager::onSendDate.Add([&](DateTime) { ++told; });
        FaultProxy proxy(FaultProxy::forward_to(server.url()), fault);
        auto& m =
            engine.create_object("DateTimeUTCRequestManager").add_component<DateTimeUTCRequestManager>();
        m.url = DateTimeUTCRequestManager::ServiceUrl(proxy.url(""));
        m.timeoutMs = 1500;
        const DateTime device = m.currentDateTime;
        const auto begin = std::chrono::steady_clock::now();
        // a transport error, or a page that came (half of it, under a wrong length) and is no answer
        const auto refused = [] {
            return line_starting("[Webrequest] error") != "none" ||
                   line_starting("[Webrequest] the answer holds no date and time") != "none";
        };
        ASSERT_TRUE(pump_until(refused, 3)) << line_starting("[Webrequest]");
        EXPECT_LT(seconds_since(begin), 2.5);
        engine.step();
        EXPECT_FALSE(DateTimeUTCRequestManager::IsLoadedConfig);
        EXPECT_EQ(told, 0);
        EXPECT_EQ(m.currentDateTime, device);
        engine.destroy_immediate(m.game_object());
    }
}

// A page that came (whole or not) is a connection; anything that ends in an error is none.
TEST_F(NetworkFaultTest, TheConnectionCheckEndsWithinItsLimitAndFailsOnEveryBrokenAnswer) {
    struct Case {
        NetFault fault;
        bool connected;
    };
    const Case cases[] = {
        {NetFault::refused, false},
        {NetFault::hang, false},
        {NetFault::trickle, false},
        {NetFault::cut, false},
        {NetFault::long_length, false},
        {NetFault::redirect_loop, false},
        {NetFault::status_500, false},
        {NetFault::bad_certificate, false},
        // the server answered 200 with a page: the network is there, whatever the page holds
        {NetFault::short_length, true},
        {NetFault::huge, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fault_name(c.fault));
        FaultProxy proxy(FaultProxy::forward_to(server.url()), c.fault);
        auto& checker = InternetChecker::Instance();
        checker.url = proxy.url(InternetChecker::PATH);
        checker.maxLoadTime = 1;
        int success = 0, fail = 0;
        checker.OnSuccess = [&] { ++success; };
        checker.OnFail = [&] { ++fail; };
        const auto begin = std::chrono::steady_clock::now();
        checker.CheckInternetConnection();
        ASSERT_TRUE(pump_until([&] { return success + fail > 0; }, 3));
        EXPECT_LT(seconds_since(begin), 2.0);
        EXPECT_EQ(success, c.connected ? 1 : 0);
        EXPECT_EQ(fail, c.connected ? 0 : 1);
        EXPECT_FALSE(checker.IsChecking());
    }
}

}  // namespace
}  // namespace boot_test
