// The remote configuration client behind a misbehaving network (tests/support/fault_proxy.h in
// front of the real development server): every fault ends the step within its time limit as a
// request error, and the configuration stored by the earlier run stays byte for byte.
#include <gtest/gtest.h>

#include <chrono>

#include "gcc_fixture.h"
#include "support/fault_proxy.h"

namespace gcc_test {
namespace {

using platform::testing::FaultProxy;
using platform::testing::NetFault;

TEST_F(GCCTest, EveryNetworkFaultEndsWithinTheLimitAndKeepsTheStoredConfiguration) {
    GCCconfigsHandler::GCCConfigs();
    const std::string good = stored();
    ASSERT_EQ(good, document({{"offers", "2"}, {"balancer", "2"}}));
    struct Case {
        NetFault fault;
        const char* reason;  // in the line the step logs
        float limit = 5.0f;  // the step's time limit: short only where the fault is the time
    };
    const Case cases[] = {
        {NetFault::refused, "Couldn't connect to server"},
        {NetFault::hang, "timeOut превышен", 1.5f},
        {NetFault::trickle, "timeOut превышен", 1.5f},  // the one-byte-a-second answer is cut by it
        {NetFault::cut, "transfer closed with "},
        {NetFault::long_length, "transfer closed with "},
        {NetFault::short_length, "is not a JSON object; the stored configuration stays"},
        {NetFault::redirect_loop, "Maximum (20) redirects followed"},
        {NetFault::status_500, "failed with HTTP status 500"},
        {NetFault::huge, "the answer is larger than 2097152 bytes"},
        {NetFault::bad_certificate, "SSL certificate problem: self-signed certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::testing::fault_name(c.fault));
        new_process();
        GCCStaticData::url_timeOut = c.limit;
        FaultProxy proxy(FaultProxy::forward_to(server->url()), c.fault);
        app_config(proxy.url(""));
        const auto begin = std::chrono::steady_clock::now();
        GCCconfigsHandler::GCCConfigs();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        EXPECT_LT(took.count(), c.limit + 1.0);
        EXPECT_EQ(GCCconfigsHandler::default_storage_configs_load, "error");
        EXPECT_EQ(GCCconfigsHandler::balancer_config, "error");
        EXPECT_EQ(stored(), good);
        EXPECT_EQ(GCCconfigsHandler::jsonNode["balancer"]["version"].as_text(), "2");
        const bool reaches = c.fault != NetFault::refused && c.fault != NetFault::bad_certificate;
        EXPECT_EQ(proxy.requests() > 0, reaches);
        bool said = false;
        std::string lines;
        for (const auto& r : platform::Log::instance().history()) {
            said |= r.message.find(c.reason) != std::string::npos;
            lines += r.message + "\n";
        }
        EXPECT_TRUE(said) << c.reason << "\nlogged:\n" << lines;
    }
}

}  // namespace
}  // namespace gcc_test
