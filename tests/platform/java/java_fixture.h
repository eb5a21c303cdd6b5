#pragma once
// Shared set-up of the Java bridge tests: the JVM sees the test classes (com.nimbo.test.*), which
// are compiled into their own folder next to the host classes.
#include <gtest/gtest.h>

#include "platform/base/log.h"
#include "platform/base/settings.h"
#include "platform/java/java_bridge.h"

namespace platform::testing {

class JavaTest : public ::testing::Test {
protected:
    JavaTest() {
        // Only the first start of the JVM reads it; setting it again later is harmless.
        settings::set("java_class_path", MR_JAVA_TEST_CLASS_PATH);
        settings::unset("java_disable");
        Log::instance().set_echo_to_stderr(false);
        Log::instance().clear_history();
    }
    ~JavaTest() override { settings::unset("java_disable"); }

    static JavaClass probe() { return JavaClass::bind("com.nimbo.test.BridgeProbe"); }
};

}  // namespace platform::testing
