#pragma once
// An engine on the simulated clock next to the real development server on loopback: its frames
// are stepped while the server's answers arrive in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "support/dev_server.h"

namespace boot_test {

class ServerTest : public ::testing::Test {
protected:
    explicit ServerTest(std::vector<std::string> server_args = {}) : server(std::move(server_args)) {
        platform::Log::instance().set_echo_to_stderr(false);
        platform::Log::instance().clear_history();
    }
    void SetUp() override { ASSERT_TRUE(server.running()) << server.error(); }

    // Steps frames until `done` holds or `seconds` of real time pass; true if it held.
    bool pump_until(const std::function<bool()>& done, double seconds = 5) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The first engine-log line that starts with `start`, or "none".
    static std::string line_starting(const std::string& start) {
        for (const auto& r : platform::Log::instance().history())
            if (r.message.rfind(start, 0) == 0) return r.message;
        return "none";
    }
    // A loopback address where nothing listens: the port of a server that was stopped.
    static std::string closed_address() {
        std::string url;
        {
            platform::testing::DevServerProcess gone;
            url = gone.url();
        }
        return url;
    }

    platform::testing::DevServerProcess server;
    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
};

}  // namespace boot_test
