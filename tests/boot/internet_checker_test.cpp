// Reachability: the device's state answering at once (flight mode included), the stored callbacks,
// the network check against the real development server (a page, error statuses, an empty page,
// a server slower than the limit, no server), one checker per process, the notification views and
// the internet button.
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <string>

#include "boot/button_internet_check.h"
#include "boot/internet_checker.h"
#include "boot/notification.h"
#include "platform/core/game_object.h"
#include "platform/ui/button.h"
#include "server_fixture.h"
#include "support/log_and_files.h"

namespace boot_test {
namespace {

using platform::NetworkReachability;

// Exercises the two ways InternetChecker answers: at once from the device's reachability, and
// after a network check that asks for a page. Both end in stored callbacks, which here count into
// success and fail. A network test sets the url, zeroes the counters, stores the callbacks, starts
// the check and steps frames until a counter moves. The checker is one per process, so the fixture
// resets it before and after each test. The last test leaves the server aside and drives
// notification views and a button on an engine of its own.
class CheckerTest : public ServerTest {
protected:
    // The arguments go on to the server process, which lets a derived fixture serve another
    // folder.
    explicit CheckerTest(std::vector<std::string> args = {}) : ServerTest(std::move(args)) {
        InternetChecker::ResetForTests();
    }
    ~CheckerTest() override { InternetChecker::ResetForTests(); }

    // The checker is made on the first call, so a setting it reads when made, such as
    // serverAddress, must be in place before that.
    InternetChecker& checker() { return InternetChecker::Instance(); }
    // Stores callbacks that count into `success` and `fail`.
    void request() {
        // The device's state decides at once which callback runs. The other one stays stored and
        // can still run later.
        checker().InternetRequest([this] { ++success; }, [this] { ++fail; });
    }
    // Stores both without running either. A callback is dropped once it has run, so a test stores
    // them again before each further check.
    void store() {
        checker().OnSuccess = [this] { ++success; };
        checker().OnFail = [this] { ++fail; };
    }
    // Runs a network check to its end; false if it did not end within `seconds`.
    bool network_check(double seconds = 5) {
        // Both counters must be zero on entry, or the wait ends at once on the result of an
        // earlier check.
        checker().CheckInternetConnection();
        return pump_until([this] { return success + fail > 0; }, seconds);
    }

    int success = 0, fail = 0;
};

TEST_F(CheckerTest, InFlightModeOnlyTheFailureRunsAndTheStoredSuccessRunsLater) {
    engine.device().set_reachability(NetworkReachability::not_reachable);
    EXPECT_FALSE(InternetChecker::IsInternetEnabled());
    // No frame is stepped before the counters are read, so the failure has to run inside this
    // call.
    InternetChecker::Check([this] { ++success; }, [this] { ++fail; });
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(success, 0);
    checker().InternetIsNotAvailable();  // cleared once run
    EXPECT_EQ(fail, 1);
    // This is the success callback handed to Check above: it was kept when the failure ran, and it
    // runs only once.
    checker().InternetAvailable();
    EXPECT_EQ(success, 1);
    checker().InternetAvailable();
    EXPECT_EQ(success, 1);

    for (auto reach : {NetworkReachability::reachable_via_carrier_data_network,
                       NetworkReachability::reachable_via_local_area_network}) {
        engine.device().set_reachability(reach);
        EXPECT_TRUE(InternetChecker::IsInternetEnabled());
        success = fail = 0;
        request();
        EXPECT_EQ(success, 1);
        EXPECT_EQ(fail, 0);
    }
    // The last request in the loop ran only its success, so its failure callback is still there to
    // be called.
    checker().InternetIsNotAvailable();  // the failure stayed stored
    EXPECT_EQ(fail, 1);
}

TEST_F(CheckerTest, TheNetworkCheckSucceedsOnlyOnAPageThatCame) {
    struct Case {
        const char* fault;
        bool succeeds;
    };
    const Case cases[] = {
        {"none", true}, {"status:502", false}, {"status:400", false}, {"status:500", false}};
    checker().url = server.url(InternetChecker::PATH);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(server.fault(InternetChecker::PATH, c.fault));
        success = fail = 0;
        store();
        ASSERT_TRUE(network_check());
        // An extra frame, so that a second callback from the same check would show in the
        // counters.
        engine.step();
        EXPECT_EQ(success, c.succeeds ? 1 : 0);
        EXPECT_EQ(fail, c.succeeds ? 0 : 1);
    }
    // no server at all
    checker().url = closed_address() + InternetChecker::PATH;
    success = fail = 0;
    store();
    ASSERT_TRUE(network_check());
    EXPECT_EQ(fail, 1);
}

TEST_F(CheckerTest, ACheckSlowerThanItsLimitFailsAtTheLimitAndANewCheckStopsTheOldOne) {
    // The page takes 3 seconds against a limit of 1, so the limit has to end the check.
    ASSERT_TRUE(server.fault(InternetChecker::PATH, "delay:3"));
    checker().url = server.url(InternetChecker::PATH);
    checker().maxLoadTime = 1;
    store();
    checker().CheckInternetConnection();  // stopped by the next one: it never answers
    const auto began = std::chrono::steady_clock::now();
    // Waiting 2.5 seconds stops short of the delayed page, so a failure seen here cannot come from
    // the server's answer.
    ASSERT_TRUE(network_check(2.5));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(success, 0);
    // The limit runs in real time. The frames advance the simulated clock far faster, so a limit
    // counted on that clock would end the check well before 0.9 seconds.
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 2.5);
    EXPECT_FALSE(checker().IsChecking());
}

TEST_F(CheckerTest, TheCheckerIsMadeOnceAndTakesTheServerOfTheGame) {
    // Set before the first checker() call, since the url is built from it when the checker is
    // made.
    InternetChecker::serverAddress = server.url();
    auto& first = checker();
    EXPECT_EQ(first.game_object().name(), "InternetChecker");
    EXPECT_EQ(first.url, server.url("/admin/files/check_connection.html"));
    EXPECT_EQ(first.maxLoadTime, 10);
    EXPECT_EQ(&checker(), &first);
    // A checker added by hand while one exists is removed together with its object in the next
    // frame.
    engine.create_object("second").add_component<InternetChecker>();
    engine.step();
    EXPECT_TRUE(engine.find_all("second").empty());
    EXPECT_EQ(engine.find_all("InternetChecker").size(), 1u);
}

// The studio's page came back empty: that is no connection either.
class EmptyPageTest : public CheckerTest {
protected:
    // folder() is static, so it can be called here before the base class is constructed.
    EmptyPageTest() : CheckerTest({"--folder", folder().string()}) {}
    static std::filesystem::path folder() {
        // Written once per process. The process id in the name keeps test processes running side
        // by side out of each other's folder.
        static const auto dir = [] {
            auto d = std::filesystem::temp_directory_path() / ("empty_site_" + std::to_string(::getpid()));
            platform::testing::write_file(d / "check_connection.html", "");
            return d;
        }();
        return dir;
    }
};

TEST_F(EmptyPageTest, AnEmptyPageIsAFailure) {
    // The request itself succeeds here, so only the empty body can make the check fail.
    checker().url = server.url(InternetChecker::PATH);
    store();
    ASSERT_TRUE(network_check());
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(success, 0);
}

// A view that counts what it was told.
class CountingView : public platform::ComponentOf<CountingView, Notification> {
public:
    NotificationType kind = NotificationType::NoInternet;
    int shown = 0, hidden = 0;
    NotificationType type() const override { return kind; }
    void Show() override { ++shown; }
    void Hide() override { ++hidden; }
};

TEST(NotificationViews, ViewsOfTheRaisedTypeShowAndHideAndAButtonRaisesNoInternetOnlyOffline) {
    // The notification events are static and outlive the engine, so listeners are cleared at the
    // start and again at the end.
    Notification::ResetForTests();
    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
    auto& internet = engine.create_object("internet").add_component<CountingView>();
    auto& load_object = engine.create_object("load");
    auto& load = load_object.add_component<CountingView>();
    // Set after the view was added, yet the events below must already treat it as a Load view.
    load.kind = NotificationType::Load;
    // Showing one type and hiding the other checks both events against both views: each view may
    // react only to its own type.
    Notification::ShowNotification.Invoke(NotificationType::NoInternet);
    Notification::HideNotification.Invoke(NotificationType::Load);
    EXPECT_EQ(internet.shown, 1);
    EXPECT_EQ(internet.hidden, 0);
    EXPECT_EQ(load.shown, 0);
    EXPECT_EQ(load.hidden, 1);

    auto& button_object = engine.create_object("continue");
    auto& button = button_object.add_component<platform::Button>();
    button_object.add_component<ButtonInternetCheck>();
    engine.device().set_reachability(NetworkReachability::reachable_via_local_area_network);
    button.click();
    EXPECT_EQ(internet.shown, 1);  // with a connection: nothing
    engine.device().set_reachability(NetworkReachability::not_reachable);
    button.click();
    // The count goes from 1 to 2 because the click while connected raised nothing.
    EXPECT_EQ(internet.shown, 2);
    EXPECT_EQ(load.shown, 0);

    engine.destroy_immediate(load_object);                  // a destroyed view listens no more
    EXPECT_EQ(Notification::ShowNotification.Count(), 2u);  // the empty callback and `internet`
    Notification::ResetForTests();
}

}  // namespace
}  // namespace boot_test
