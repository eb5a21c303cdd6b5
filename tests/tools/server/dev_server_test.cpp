/*
 * Tests the fault parser and the time answers as plain functions, then a DevServer that runs on
 * its own thread and is asked over loopback HTTP. The fixture writes the served files, binds the
 * port, starts run() and waits for a first answer; its destructor stops the server, joins the
 * thread and only then deletes the files. Faults and the time are changed through the server
 * object or the /control paths, and later requests show the effect. The last test stops the server
 * at varied moments of its start.
 */
#include "tools/server/dev_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

namespace mosaic_server {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, since ofstream does not. The stream is a temporary, so the
// file is closed when the statement ends.
void write_file(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Fault, ParsesItsTextForm) {
    struct Case {
        const char* text;
        const char* described;  // nullptr: refused
    };
    // Each text is paired with its normalised form: the empty text becomes none, a delay is shown
    // with six decimals, and huge without a number gets 8388608. Refused are a status of 99,
    // trailing letters, a negative delay, an unknown word and a delay without its value.
    for (const Case& c :
         {Case{"", "none"}, Case{"none", "none"}, Case{"hang", "hang"}, Case{"status:500", "status:500"},
          Case{"delay:1.5,status:404", "delay:1.500000,status:404"}, Case{"notjson", "notjson"},
          Case{"cut", "cut"}, Case{"huge", "huge:8388608"}, Case{"huge:100", "huge:100"},
          Case{"status:99", nullptr}, Case{"status:5x", nullptr}, Case{"delay:-1", nullptr},
          Case{"slow", nullptr}, Case{"delay", nullptr}}) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto fault = Fault::parse(c.text, error);
        ASSERT_EQ(fault.has_value(), c.described != nullptr) << error;
        if (fault) {
            EXPECT_EQ(fault->describe(), c.described);
        } else {
            // A refusal must quote the text it refused, so that a caller can see which setting was
            // wrong.
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
    }
}

TEST(TimeJson, FixedTimeKeepsItsTextAndDerivesTheOtherFields) {
    const auto text = time_json("2019-03-01T10:00-05:00");
    ASSERT_TRUE(text);
    const auto j = nlohmann::json::parse(*text);
    EXPECT_EQ(j["currentDateTime"], "2019-03-01T10:00-05:00");
    EXPECT_EQ(j["utcOffset"], "-05:00:00");
    EXPECT_EQ(j["isDayLightSavingsTime"], false);
    EXPECT_EQ(j["dayOfTheWeek"], "Friday");
    EXPECT_EQ(j["timeZoneName"], "Eastern Standard Time");
    // 31 days of January, 28 of February and 1 of March make 60.
    EXPECT_EQ(j["ordinalDate"], 60);
    // 2019-03-01 15:00 UTC in 100 ns steps since 1601
    EXPECT_EQ(j["currentFileTime"], std::to_string((1551452400LL + 11644473600LL) * 10000000LL));
    // The four cases are text that is no date, a day that February does not have, a time without
    // an offset, and an hour past the end of the day.
    for (const char* bad : {"yesterday", "2019-02-30T10:00-05:00", "2019-03-01T10:00", "2019-03-01T25:00Z"})
        EXPECT_FALSE(time_json(bad)) << bad;
}

TEST(TimeJson, ClockTimeIsShownInEasternStandardTime) {
    using namespace std::chrono;
    // 03:07 UTC on 31 December is 22:07 the evening before at five hours behind. Weekday and day
    // of the year must follow the shifted date: 30 December is day 365 of the leap year 2024.
    const auto j = nlohmann::json::parse(time_json(sys_days{2024y / December / 31} + 3h + 7min));
    EXPECT_EQ(j["currentDateTime"], "2024-12-30T22:07-05:00");
    EXPECT_EQ(j["dayOfTheWeek"], "Monday");
    EXPECT_EQ(j["ordinalDate"], 365);
}

const std::string kConfig = R"({"offers":{"version":"1","config":{}}})";

class DevServerTest : public ::testing::Test {
protected:
    DevServerTest() {
        write_file(dir / "config.json", kConfig);
        write_file(dir / "share" / "0" / "pic.png", "PNG!");
        write_file(dir / "secret.txt", "keep out");
        Options options;
        options.folder = dir;
        // Port 0 lets the system choose a free port, which bind() returns, so runs at the same
        // time do not collide.
        options.port = 0;
        options.faults["/api/json/est/now"] = *Fault::parse("status:502", error);
        server = std::make_unique<DevServer>(options);
        port = server->bind();
        EXPECT_GT(port, 0);
        // run() blocks until stop(), so it needs a thread of its own. bind() comes first, so the
        // port is known before a client is made.
        runner = std::thread([this] { server->run(); });
        server_ready();
    }
    ~DevServerTest() override {
        // The order matters: stop() makes run() return, and join() waits for it. Destroying a
        // thread that was not joined would end the process, and deleting the folder earlier would
        // take files from a server still running.
        server->stop();
        runner.join();
        fs::remove_all(dir);
    }
    // Any answer counts, whatever its status, because the result is false only when no response
    // came. After 200 tries with 5 ms pauses it gives up without a failure of its own, and the
    // test's requests then fail.
    void server_ready() {
        for (int i = 0; i < 200 && !client().Get("/control/last"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Each call makes a new client, so threads need not share one. The read timeout turns an
    // answer that never comes into a failed request after 5 seconds.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(5, 0);
        return c;
    }

    std::string error;
    fs::path dir = fs::temp_directory_path() / ("mosaic_server_test_" + std::to_string(::getpid()));
    std::unique_ptr<DevServer> server;
    int port = 0;
    std::thread runner;
};

TEST_F(DevServerTest, ServesItsPathsAndRecordsTheLastRequest) {
    auto c = client();
    auto config =
        c.Post("/api/v1/get-config", {{"Content%20Type", "application/json"}}, "{\"a\": 1}", "text/plain");
    ASSERT_TRUE(config);
    EXPECT_EQ(config->status, 200);
    EXPECT_EQ(config->body, kConfig);
    const auto seen = server->last("/api/v1/get-config");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->body, "{\"a\": 1}");
    bool header = false;
    // Results are gathered with |= because the client sends headers of its own too, and the one
    // looked for may be anywhere among them.
    for (const auto& [name, value] : seen->headers)
        header |= name == "Content%20Type" && value == "application/json";
    EXPECT_TRUE(header);

    // the record as tests read it over HTTP
    auto last = c.Get("/control/last?path=%2Fapi%2Fv1%2Fget-config");
    ASSERT_TRUE(last);
    const auto j = nlohmann::json::parse(last->body);
    EXPECT_EQ(j["method"], "POST");
    EXPECT_EQ(j["body"], "{\"a\": 1}");
    // A path that was never requested has no record.
    EXPECT_EQ(c.Get("/control/last?path=/never")->status, 404);

    EXPECT_EQ(c.Get("/admin/files/check_connection.html")->status, 200);
    auto picture = c.Get("/Mosaic_Realm/files/MosaicRealm_share_files/0/pic.png");
    EXPECT_EQ(picture->body, "PNG!");
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    // secret.txt lies beside the share folder, one level above what this address serves, so the
    // step up must not reach it.
    EXPECT_EQ(c.Get("/Mosaic_Realm/files/MosaicRealm_share_files/../secret.txt")->status, 404);
    EXPECT_EQ(c.Get("/Mosaic_Realm/files/MosaicRealm_share_files/0/missing.png")->status, 404);
    EXPECT_EQ(c.Get("/nothing/here")->status, 404);
}

TEST_F(DevServerTest, FaultsAreSetPerPathFromTheCommandLineAndAtRunTime) {
    auto c = client();
    EXPECT_EQ(c.Get("/api/json/est/now")->status, 502);  // from the options

    // Posting none lifts the fault that came from the options.
    ASSERT_EQ(c.Post("/control/fault?path=/api/json/est/now", "none", "text/plain")->status, 200);
    auto now = c.Get("/api/json/est/now");
    EXPECT_EQ(now->status, 200);
    EXPECT_TRUE(nlohmann::json::parse(now->body).contains("currentDateTime"));
    ASSERT_EQ(c.Post("/control/time", "2019-03-01T10:00-05:00", "text/plain")->status, 200);
    EXPECT_EQ(nlohmann::json::parse(c.Get("/api/json/est/now")->body)["currentDateTime"],
              "2019-03-01T10:00-05:00");
    EXPECT_EQ(c.Post("/control/time", "soon", "text/plain")->status, 400);

    const std::string config = "/control/fault?path=/api/v1/get-config";
    EXPECT_EQ(c.Post(config, "teapot", "text/plain")->status, 400);
    ASSERT_EQ(c.Post(config, "notjson", "text/plain")->status, 200);
    EXPECT_FALSE(nlohmann::json::accept(c.Post("/api/v1/get-config", "", "text/plain")->body));
    ASSERT_EQ(c.Post(config, "cut", "text/plain")->status, 200);
    // The configuration is 38 bytes long, so the cut answer is its first 19, ending inside the
    // word version.
    EXPECT_EQ(c.Post("/api/v1/get-config", "", "text/plain")->body, kConfig.substr(0, kConfig.size() / 2));
    ASSERT_EQ(c.Post(config, "huge:100000", "text/plain")->status, 200);
    const auto huge = c.Post("/api/v1/get-config", "", "text/plain")->body;
    EXPECT_EQ(huge.size(), 100000u);
    // The large answer is still valid JSON of exactly the requested size, so a client meets the
    // size alone and not a parse error.
    EXPECT_TRUE(nlohmann::json::accept(huge));
    ASSERT_EQ(c.Post(config, "delay:0.2,status:500", "text/plain")->status, 200);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Post("/api/v1/get-config", "", "text/plain")->status, 500);
    // The bound is 10 ms below the delay, to leave room for timer precision.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(190));
    // other paths are untouched, and a reset clears every fault
    EXPECT_EQ(c.Get("/admin/files/check_connection.html")->status, 200);
    ASSERT_EQ(c.Post("/control/reset", "", "text/plain")->status, 200);
    EXPECT_EQ(c.Post("/api/v1/get-config", "", "text/plain")->status, 200);
}

TEST_F(DevServerTest, HungAnswerIsLetGoWhenItsFaultChanges) {
    server->set_fault("/api/v1/get-config", *Fault::parse("hang", error));
    // Atomic because the waiting thread writes it while this one reads. It stays 0 when the
    // request fails or times out.
    std::atomic<int> status{0};
    std::thread waiting([&] {
        auto c = client();
        if (auto r = c.Post("/api/v1/get-config", "", "text/plain")) status = r->status;
    });
    // Once the request is on record the server has received it. The pause that follows gives an
    // answer time to arrive if the fault failed to hold it back.
    for (int i = 0; i < 400 && !server->last("/api/v1/get-config"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(status, 0);  // still waiting
    // An empty Fault replaces the hang, and the same request, still open, must then be answered
    // normally.
    server->set_fault("/api/v1/get-config", Fault{});
    waiting.join();
    EXPECT_EQ(status, 200);
}

}  // namespace
}  // namespace mosaic_server

namespace mosaic_server {
namespace {

// A stop that comes as the server begins to run (a signal right after "listening on") ends it,
// whether it lands before run(), before the listening loop or inside it.
TEST(DevServerStop, AStopAsTheServerStartsEndsItsRun) {
    // The outcome depends on timing, so the start is repeated with three patterns: stop at once,
    // after a yield, or after a short sleep.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Options options;
        options.port = 0;
        auto server = std::make_unique<DevServer>(options);
        ASSERT_GT(server->bind(), 0);
        std::atomic<bool> ended{false};
        std::thread runner([&ended, s = server.get()] {
            s->run();
            ended = true;
        });
        if (round % 3 == 1) std::this_thread::yield();
        // The sleep runs from 0 to 300 microseconds: round 5 waits 250. This moves the stop to
        // different points of the start.
        if (round % 3 == 2) std::this_thread::sleep_for(std::chrono::microseconds(50 * (round % 7)));
        server->stop();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // std::thread has no join with a time limit, so the flag is polled until the deadline.
        while (!ended && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!ended) {  // left running: the rest of the process must not wait for it
            server.release();
            runner.detach();
            FAIL() << "run() did not end";
        }
        runner.join();
    }
}

}  // namespace
}  // namespace mosaic_server
