/*
 * Checks the log's listeners and its file output, and how the user data directory is chosen. Log
 * and settings are process-wide, so what a test changes in them lasts beyond it unless it is put
 * back.
 */
#include "platform/base/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/paths.h"
#include "platform/base/settings.h"

namespace platform {
namespace {

TEST(Log, ListenersSeeEveryLevelInOrderAndStopAfterRemoval) {
    auto& log = Log::instance();
    log.set_echo_to_stderr(false);
    std::vector<std::string> seen;
    // The listener holds a reference to the local vector, so it has to be removed before the test
    // returns.
    auto id = log.add_listener(
        [&](const LogRecord& r) { seen.push_back(std::string(log_level_name(r.level)) + ":" + r.message); });
    log.error("e");
    log.write(LogLevel::assert_, "a");
    log.warning("w");
    log.info("l");
    log.exception("x");
    log.remove_listener(id);
    log.info("unseen");
    EXPECT_EQ(seen, (std::vector<std::string>{"Error:e", "Assert:a", "Warning:w", "Log:l", "Exception:x"}));
}

TEST(Log, WritesLinesToTheLogFile) {
    auto dir = std::filesystem::temp_directory_path() / "mr_log_test";
    // A file left by an earlier run could add lines, and the comparison below is with the whole
    // text.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto& log = Log::instance();
    log.set_echo_to_stderr(false);
    ASSERT_TRUE(log.open_file((dir / "engine.log").string()));
    log.warning("Привет, файл");
    log.open_file("");
    std::ifstream in(dir / "engine.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[Warning] Привет, файл\n");
}

TEST(Log, UnopenableFileIsReportedWithItsPath) {
    std::string error;
    EXPECT_FALSE(Log::instance().open_file("/nonexistent-dir/x/engine.log", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x/engine.log"), std::string::npos);
}

TEST(Paths, DataDirFollowsTheSettingThenXdg) {
    auto dir = std::filesystem::temp_directory_path() / "mr_paths_test";
    settings::set("data_dir", dir.string());
    EXPECT_EQ(user_data_dir(), dir);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // The setting wins over XDG_DATA_HOME, so it must go before the variable can show. The
    // variable names only the base; the program's own folder is added to it.
    settings::unset("data_dir");
    ::setenv("XDG_DATA_HOME", (dir / "xdg").c_str(), 1);
    EXPECT_EQ(user_data_dir(), dir / "xdg" / "mosaic-realm");
}

}  // namespace
}  // namespace platform
