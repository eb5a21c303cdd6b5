#pragma once
#include "platform/core/engine.h"

namespace test_support {

// The way of tearing down a test asks for, put back to the default however the test ends.
struct QuickTeardown {
    explicit QuickTeardown(bool on) { platform::Engine::set_quick_teardown(on); }
    ~QuickTeardown() { platform::Engine::set_quick_teardown(true); }
};

}  // namespace test_support
