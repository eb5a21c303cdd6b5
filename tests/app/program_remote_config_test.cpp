// The program asks the configuration server that a --content folder's raw/app_config.json names
// (read before the shipped file), stores the answer, and a later start without the server plays
// on with it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/dev_server.h"
#include "support/run_command.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Starts the real program twice as a child process and checks that configuration fetched from a
// local server outlives that server. The fixture serves a site folder, points a content folder's
// configuration at the server's address, and gives both starts one data folder. That shared data
// folder is what carries the answer from the first start to the second, so the two runs must come
// in this order, with the server stopped between them.
class ProgramRemoteConfig : public ::testing::Test {
protected:
    ProgramRemoteConfig() {
        folder = std::filesystem::temp_directory_path() / ("program_acs_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        for (const char* sub : {"mod/raw", "site", "data"}) std::filesystem::create_directories(folder / sub);
        std::ofstream(folder / "site/config.json")
            << R"({"offers": {"version": "7", "config": {}}, "overlay": {"version": "8", "config": {}}})";
        server = std::make_unique<platform::testing::DevServerProcess>(
            std::vector<std::string>{"--folder", (folder / "site").string()});
        // Written only after the server has started, because the text embeds server->url(), which
        // names the address the child must ask.
        std::ofstream(folder / "mod/raw/app_config.json")
            << R"({"acs": {"options": [{"provider": "offers"}, {"provider": "overlay"}], "main_acs_domain": ")"
            << server->url() << R"(", "reserve_acs_domain": "none"}})";
    }
    // The server goes first, since it serves files out of the folder that is deleted next.
    ~ProgramRemoteConfig() override {
        server.reset();
        std::filesystem::remove_all(folder);
    }

    // The menu for a second, headless; standard output and error.
    std::string run_menu() {
        // Both variables are dropped so that settings in the tester's own shell cannot reach the
        // child.
        const std::string command = "env -u MR_PREFS_FILE -u MR_NATIVE_HOST MR_DATA_DIR='" +
                                    (folder / "data").string() + "' '" + MR_PROGRAM +
                                    "' --headless --seconds 1 --content '" + (folder / "mod").string() +
                                    "' 2>&1";
        auto ran = platform::testing::run_command(command);
        EXPECT_EQ(ran.status, 0) << ran.output;
        return ran.output;
    }

    std::filesystem::path folder;
    std::unique_ptr<platform::testing::DevServerProcess> server;
};

TEST_F(ProgramRemoteConfig, TheContentFoldersAppConfigNamesTheServerAndItsAnswerOutlivesIt) {
    ASSERT_TRUE(server->running()) << server->error();
    const std::string first = run_menu();
    const auto seen = server->last("/api/v1/get-config");
    ASSERT_TRUE(seen) << first;
    // The request lists the providers in the order of the "options" array written by the fixture.
    EXPECT_THAT(seen->body, HasSubstr(R"("configs":[{"provider":"offers"},{"provider":"overlay"}]})"));
    EXPECT_THAT(first, HasSubstr("init balancer"));
    EXPECT_THAT(first, HasSubstr(R"("offers":"7")"));
    EXPECT_THAT(first, HasSubstr(R"("overlay":"8")"));

    server.reset();  // the next start finds no server
    // With the server gone, versions 7 and 8 can only come from what the first run left in the
    // data folder.
    const std::string second = run_menu();
    EXPECT_THAT(second, HasSubstr(R"("offers":"7")"));
    EXPECT_THAT(second, HasSubstr(R"("overlay":"8")"));
    EXPECT_THAT(second, Not(HasSubstr(R"("offers":"1")")));  // not the shipped default
}

}  // namespace
