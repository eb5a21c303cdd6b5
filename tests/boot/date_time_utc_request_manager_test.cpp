// The server time against the real development server: the answer's date and time converted to UTC,
// answers that count as none (400, 502, a page that is not the service's, no server), one manager
// per process, and the reading of dates with offsets.
#include <gtest/gtest.h>

#include <chrono>

#include "boot/date_time_utc_request_manager.h"
#include "platform/core/game_object.h"
#include "server_fixture.h"
#include "support/log_and_files.h"

namespace boot_test {
namespace {

using namespace std::chrono;

// Drives a DateTimeUTCRequestManager against the development server, then checks date parsing and
// address building with no server at all. A server test creates a manager, points its url at the
// live server or at a closed address before the first frame, and steps the engine until a log line
// shows that the request ended. The results are then read both from the component and from the
// manager's statics. Those statics are shared by the whole process, so the fixture resets them
// around each test and the fault loop resets them again for each case.
DateTime utc(int y, unsigned mo, unsigned d, int h, int mi, int s = 0, int ms = 0) {
    return DateTime{sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s} +
                    milliseconds{ms}};
}

class ServerTimeTest : public ServerTest {
protected:
    // The base class has already built the server and engine when this runs, and the destructor's
    // reset runs while both still exist.
    ServerTimeTest() { DateTimeUTCRequestManager::ResetForTests(); }
    ~ServerTimeTest() override { DateTimeUTCRequestManager::ResetForTests(); }

    // A manager asking `address`; it starts (and sends its request) in the next frame.
    DateTimeUTCRequestManager& manager(const std::string& address) {
        auto& m =
            engine.create_object("DateTimeUTCRequestManager").add_component<DateTimeUTCRequestManager>();
        m.url = address;
        return m;
    }
    // A success line and an error line both end this wait, so the caller still has to check which
    // outcome it was.
    bool answered() {
        return pump_until([] { return line_starting("[Webrequest]") != "none"; });
    }
};

TEST_F(ServerTimeTest, TheAnswersDateAndTimeWithItsOffsetIsKeptInUtcAndTold) {
    // 10:00 at five hours behind UTC is 15:00 UTC, the value expected below.
    ASSERT_TRUE(server.fixed_time("2019-03-01T10:00-05:00"));
    std::vector<DateTime> told;
    DateTimeUTCRequestManager::onSendDate.Add([&](DateTime t) { told.push_back(t); });
    auto& m = manager(DateTimeUTCRequestManager::ServiceUrl(server.url()));
    // A copy taken before any frame is stepped, because the answer later overwrites the field.
    const DateTime device = m.currentDateTime;
    EXPECT_LT(abs(device - DeviceUtcNow()), seconds{5});  // the device's time until the answer
    EXPECT_EQ(DateTimeUTCRequestManager::CurrentDateTime(), device);
    ASSERT_TRUE(answered());
    EXPECT_TRUE(DateTimeUTCRequestManager::IsLoadedConfig);
    EXPECT_EQ(m.currentDateTime, utc(2019, 3, 1, 15, 0));
    EXPECT_EQ(DateTimeText(DateTimeUTCRequestManager::CurrentDateTime()), "2019-03-01 15:00:00");
    EXPECT_EQ(told, std::vector<DateTime>{utc(2019, 3, 1, 15, 0)});
    EXPECT_EQ(m.serverTime.currentDateTime, "2019-03-01T10:00-05:00");
    EXPECT_GT(DateTimeUTCRequestManager::ConfigLoadTimeSinceStartup, 0.f);
    EXPECT_EQ(server.last(DateTimeUTCRequestManager::PATH)->method, "GET");
    // Both calls return the first line that matches, so they agree only if the first request line
    // in the log is the success line. A pair of "none" is ruled out by answered().
    EXPECT_EQ(line_starting("[Webrequest] successful={"), line_starting("[Webrequest]"));
    // once per process: no second request
    pump_until([] { return false; }, 0.2);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(ServerTimeTest, AnErrorStatusABrokenPageOrNoServerIsNoAnswer) {
    struct Case {
        const char* fault;  // on the time path; "" with no server at all
        const char* line;   // the start of the logged line
    };
    const Case cases[] = {
        {"status:502", "[Webrequest] error "},
        {"status:400", "[Webrequest] error "},
        {"notjson", "[Webrequest] the answer holds no date and time: "},
        {"", "[Webrequest] error on url="},
    };
    // Taken once, since each call starts and stops a whole server process.
    const std::string dead = closed_address();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        DateTimeUTCRequestManager::ResetForTests();
        // Without this the line of the previous case would end the wait at once: the first two
        // cases look for the same "[Webrequest] error " start.
        platform::Log::instance().clear_history();
        int told = 0;
        DateTimeUTCRequestManager::onSendDate.Add([&](DateTime) { ++told; });
        // The empty fault text marks the case with no server, so no fault is set and the closed
        // address is used.
        const bool served = *c.fault != 0;
        if (served) {
            ASSERT_TRUE(server.fault(DateTimeUTCRequestManager::PATH, c.fault));
        }
        const std::string base = served ? server.url() : dead;
        auto& m = manager(DateTimeUTCRequestManager::ServiceUrl(base));
        const DateTime device = m.currentDateTime;
        ASSERT_TRUE(pump_until([&] { return line_starting(c.line) != "none"; }))
            << line_starting("[Webrequest]");
        // One more frame, so that a date delivered just after the logged line would still be
        // counted.
        engine.step();
        EXPECT_FALSE(DateTimeUTCRequestManager::IsLoadedConfig);
        EXPECT_EQ(told, 0);
        EXPECT_EQ(m.currentDateTime, device);
        if (!served) {
            EXPECT_NE(line_starting("[Webrequest] error on url=" + base + DateTimeUTCRequestManager::PATH +
                                    "; error="),
                      "none");
        }
        // Removed at once rather than at the end of a frame, so the next case does not start
        // beside an old manager.
        engine.destroy_immediate(m.game_object());
    }
}

TEST_F(ServerTimeTest, OneManagerPerProcessAndNoneIsTheCallersError) {
    // Has to come before manager(), while the process has no instance. The accessor throws and
    // also logs an error.
    EXPECT_THROW(DateTimeUTCRequestManager::CurrentDateTime(), DateTimeUTCRequestManager::NoManagerError);
    EXPECT_TRUE(
        platform::testing::logged(platform::LogLevel::error, "ОБъект DateTimeUTCRequestManager не создан"));
    auto& first = manager(DateTimeUTCRequestManager::ServiceUrl(server.url()));
    // The second manager gets a differently named object so that the search below can show that
    // the whole object went, not just its component.
    auto& second_object = engine.create_object("another");
    second_object.add_component<DateTimeUTCRequestManager>();
    engine.step();
    EXPECT_EQ(DateTimeUTCRequestManager::instance.get(), &first);
    EXPECT_TRUE(engine.find_all("another").empty());
    // The new scene builds nothing, so a manager found afterwards can only be the first one
    // carried over.
    engine.load_scene(engine.register_scene("next", [](platform::Engine&) {}));
    engine.step();
    EXPECT_EQ(DateTimeUTCRequestManager::instance.get(), &first);  // across scene changes
}

TEST(DateTimeReading, OffsetsAreTakenOffAndImpossibleDatesRefused) {
    struct Case {
        const char* text;
        std::optional<DateTime> utc;
    };
    // The offset is subtracted: 22:30 at +05:30 gives 17:00, and 23:00 at -05:00 gives 04:00 on
    // the next day. The digits after the point are a fraction, so .25 is 250 ms. The refused texts
    // include 29 February in a common year, hour 24, an offset without minutes and trailing words.
    // The year limits apply to the UTC result, not to the text: 00:30 at +01:00 on the first day
    // of year 0 falls in the year before.
    const Case cases[] = {
        {"2019-03-01T10:00-05:00", utc(2019, 3, 1, 15, 0)},
        {"2019-03-01T22:30+05:30", utc(2019, 3, 1, 17, 0)},
        {"2019-12-31T23:00-05:00", utc(2020, 1, 1, 4, 0)},  // into the next year
        {"2019-03-01T10:00:15.25Z", utc(2019, 3, 1, 10, 0, 15, 250)},
        {"2019-03-01T10:00:15+0100", utc(2019, 3, 1, 9, 0, 15)},
        {"2019-03-01 10:00", utc(2019, 3, 1, 10, 0)},  // no offset: already UTC
        {"2020-02-29", utc(2020, 2, 29, 0, 0)},
        {"9999-12-31T15:59:59-08:00", utc(9999, 12, 31, 23, 59, 59)},
        {"9999-12-31T23:59:59-08:00", std::nullopt},  // UTC in the year 10000
        {"0000-01-01T00:30+01:00", std::nullopt},     // UTC in the year -1
        {"2019-02-29T10:00Z", std::nullopt},
        {"2019-03-01T24:00Z", std::nullopt},
        {"2019-03-01T10:00-05", std::nullopt},
        {"2019-03-01T10:00 tomorrow", std::nullopt},
        {"", std::nullopt},
        {"now", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDateTimeToUtc(c.text), c.utc) << c.text;
    // The first parameter follows "?", later ones "&", in the order given.
    EXPECT_EQ(DateTimeUTCRequestManager::RequestAddress("http://h/p", {{"a", "1"}, {"b", "2"}}),
              "http://h/p?a=1&b=2");
    // The slash that ends the base address is not doubled.
    EXPECT_EQ(DateTimeUTCRequestManager::ServiceUrl("http://h:1/"), "http://h:1/api/json/est/now");
}

}  // namespace
}  // namespace boot_test
