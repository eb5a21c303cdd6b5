#pragma once
// A fresh engine on the simulated clock (60 frames a second) and a shared event record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace platform::testing {

class CoreTest : public ::testing::Test {
protected:
    CoreTest() { Log::instance().set_echo_to_stderr(false); }
    std::vector<std::string> events;  // before the engine: its objects may still write here as it goes
    Engine engine{std::make_unique<SimClock>(1.0 / 60.0)};
};

}  // namespace platform::testing
