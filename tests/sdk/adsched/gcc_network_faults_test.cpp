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
    for (const NetFault fault : platform::testing::kEveryNetFault) {
        SCOPED_TRACE(platform::testing::fault_name(fault));
        new_process();
        GCCStaticData::url_timeOut = 1.5f;  // the one-byte-a-second answer is cut by it
        FaultProxy proxy(FaultProxy::forward_to(server->url()), fault);
        app_config(proxy.url(""));
        const auto begin = std::chrono::steady_clock::now();
        GCCconfigsHandler::GCCConfigs();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
        EXPECT_LT(took.count(), 2.5);
        EXPECT_EQ(GCCconfigsHandler::default_storage_configs_load, "error");
        EXPECT_EQ(GCCconfigsHandler::balancer_config, "error");
        EXPECT_EQ(stored(), good);
        EXPECT_EQ(GCCconfigsHandler::jsonNode["balancer"]["version"].as_text(), "2");
        const bool reaches = fault != NetFault::refused && fault != NetFault::bad_certificate;
        EXPECT_EQ(proxy.requests() > 0, reaches);
        if (fault == NetFault::hang || fault == NetFault::trickle) {
            EXPECT_TRUE(logged(platform::LogLevel::log, "timeOut превышен"));
        }
    }
}

}  // namespace
}  // namespace gcc_test
