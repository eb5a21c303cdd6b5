// The logger's lines, its start-up hand-over to the console and the record handler's lists.
#include <stdexcept>

#include "console_fixture.h"

namespace vox_test {
namespace {

using LoggerTest = ConsoleStateTest;

// Pins how a prefix is put in front of a message. A prefix without a trailing space gets one and a
// prefix that has one is left alone, so both spellings give "VoxEvents: started". No prefix, a
// null pointer, nullopt and empty text add nothing, not even a lone space.
TEST_F(LoggerTest, APrefixWithOrWithoutItsTrailingSpaceWritesTheSameLine) {
    VoxLogger("VoxEvents:").Log("started");
    VoxLogger("VoxEvents: ").Log("started");
    VoxLogger::GetInstance(std::string("VoxEvents:")).Log("started");
    VoxLogger().Log("no prefix");
    VoxLogger(static_cast<const char*>(nullptr)).Log("missing prefix");
    VoxLogger(std::nullopt).Log("missing prefix");
    VoxLogger("").Log("empty prefix");
    EXPECT_EQ(engine_lines(),
              (std::vector<std::string>{"Log|VoxEvents: started", "Log|VoxEvents: started",
                                        "Log|VoxEvents: started", "Log|no prefix", "Log|missing prefix",
                                        "Log|missing prefix", "Log|empty prefix"}));
    // The getter returns the prefix with its space added, not the text handed to the constructor.
    EXPECT_EQ(VoxLogger("Statlane:").logPrefix(), "Statlane: ");
}

// Covers each level with the argument types it takes. Null and nullopt count as no message and
// write nothing, while empty text still writes a line. An exception line carries the exception's
// own text without the logger's prefix.
TEST_F(LoggerTest, EachCallWritesAtItsLevelAndAMissingMessageWritesNothing) {
    const VoxLogger logger("Statlane: ");
    logger.Log("a");
    logger.LogWarning(std::string("b"));
    logger.LogError(std::string_view("c"));
    logger.LogException(std::runtime_error("d failed"));
    logger.LogException(std::make_exception_ptr(std::logic_error("e failed")));
    // An int is not a std::exception and has no text to read, so the fixed "Unknown exception" is
    // written.
    logger.LogException(std::make_exception_ptr(42));
    logger.Log("");  // empty is a message: the prefix alone

    logger.Log(std::nullopt);
    logger.Log(static_cast<const char*>(nullptr));
    logger.LogWarning(std::nullopt);
    logger.LogWarning(static_cast<const char*>(nullptr));
    logger.LogError(std::nullopt);
    logger.LogError(static_cast<const char*>(nullptr));
    // An empty exception_ptr counts as a missing message, not as an unknown exception.
    logger.LogException(std::exception_ptr());
    logger.LogException(std::nullopt);
    logger.LogException(static_cast<const char*>(nullptr));

    // The whole list is compared, which also shows that the nine calls with a missing message
    // added no line.
    EXPECT_EQ(engine_lines(),
              (std::vector<std::string>{"Log|Statlane: a", "Warning|Statlane: b", "Error|Statlane: c",
                                        "Exception|d failed", "Exception|e failed",
                                        "Exception|Unknown exception", "Log|Statlane: "}));
}

// The start-up window is open while customCodeEnable is true and customCodeIsInit is still false.
// This test attaches no handler, so the two lines written inside the window can reach the
// console's list only by the direct hand-over.
TEST_F(LoggerTest, WhileTheBootstrapStartsLinesGoStraightToTheConsole) {
    const VoxLogger logger("CustomResourceManager: ");
    logger.Log("before the bootstrap");  // not in the window yet
    VoxLoggerConsole::customCodeEnable = true;
    logger.LogWarning("starting");
    logger.LogException(std::runtime_error("plug-in failed"));
    VoxLoggerConsole::customCodeIsInit = true;
    logger.Log("started");  // the window has closed

    // logs is an optional that may still be unset, so its presence is asserted before the elements
    // are read.
    ASSERT_TRUE(VoxLoggerConsole::logs.has_value());
    ASSERT_EQ(logs().size(), 2u);
    EXPECT_EQ(logs()[0].message, "CustomResourceManager: starting");
    EXPECT_EQ(logs()[0].type, LogType::Warning);
    EXPECT_EQ(logs()[0].stackTrace, "");
    EXPECT_EQ(logs()[1].message, "plug-in failed");
    EXPECT_EQ(logs()[1].type, LogType::Exception);
}

// With the handler attached during the window a line has two ways into the console: through the
// handler and by the direct hand-over. It must be stored once.
TEST_F(LoggerTest, AConsoleThatListensAlreadyStoresAStartUpLineOnce) {
    VoxLoggerConsole::customCodeEnable = true;
    VoxLoggerConsole::AttachHandler();
    VoxLoggerConsole::AttachHandler();  // a second attach changes nothing
    VoxLogger("VoxEvents: ").Log("bound");
    EXPECT_EQ(messages(logs()), (std::vector<std::string>{"VoxEvents: bound"}));
    VoxLoggerConsole::DetachHandler();
    // The window is still open but nobody listens now, so the direct hand-over has to store the
    // line.
    VoxLogger("VoxEvents: ").Log("direct");
    EXPECT_EQ(messages(logs()), (std::vector<std::string>{"VoxEvents: bound", "VoxEvents: direct"}));
}

// A listener that throws must not break the caller. The line itself stays in the log and the
// failure follows as a separate exception line.
TEST_F(LoggerTest, AFailureWhileWritingGoesToTheExceptionLogAndNeverEscapes) {
    auto id = platform::Log::instance().add_listener([](const platform::LogRecord& r) {
        // Throws for this one message only. The exception line has another text, so writing it
        // does not set off a second failure.
        if (r.message == "VoxEvents: boom") throw std::runtime_error("listener failed");
    });
    EXPECT_NO_THROW(VoxLogger("VoxEvents:").Log("boom"));
    // The log is one shared instance, so a listener left behind would also see the lines of later
    // tests.
    platform::Log::instance().remove_listener(id);
    EXPECT_EQ(engine_lines(),
              (std::vector<std::string>{"Log|VoxEvents: boom", "Exception|log listener: listener failed"}));
}

TEST_F(LoggerTest, TheOldestRecordMakesRoomForThe301st) {
    const auto& logger = VoxLogger::Logger();
    for (int i = 1; i <= 301; ++i) logger.HandleLog("line " + std::to_string(i), "", LogType::Log);
    ASSERT_EQ(logs().size(), 300u);
    EXPECT_EQ(logs().front().message, "line 2");
    EXPECT_EQ(logs().back().message, "line 301");
    // The texts all differ, so nothing collapses and the dropped record must take its collapsed
    // entry with it.
    ASSERT_EQ(collapsed().size(), 300u);
    EXPECT_EQ(collapsed().front().message, "line 2");
}

// Two records are twins when message and stack trace match after the timestamp is cut off. Neither
// the time nor the level takes part, so the Warning and the Error below merge. The entry keeps the
// timestamp and level of the first one.
TEST_F(LoggerTest, CollapsedRecordsCountTheirTwinsAndKeepTheFirstLook) {
    const auto& logger = VoxLogger::Logger();
    logger.HandleLog("[2024-03-05 07:08:09] same", "", LogType::Warning);
    logger.HandleLog("other", "", LogType::Log);
    logger.HandleLog("[2024-03-05 07:08:10] same", "", LogType::Error);
    logger.HandleLog("same", "at main()", LogType::Log);  // another stack trace: another record

    EXPECT_EQ(logs().size(), 4u);
    ASSERT_EQ(collapsed().size(), 3u);
    const auto& twin = collapsed()[0];
    EXPECT_EQ(twin.message, "same");
    EXPECT_EQ(twin.logCount, 2);
    EXPECT_EQ(twin.timestamp, "[2024-03-05 07:08:09] ");
    EXPECT_EQ(twin.type, LogType::Warning);
    EXPECT_EQ(collapsed()[1].logCount, 1);
    EXPECT_EQ(collapsed()[2].stackTrace, "at main()");
    EXPECT_EQ(collapsed()[2].logCount, 1);
    // Counting happens in the collapsed list alone. The full list keeps one entry with count 1 for
    // each call.
    for (const auto& r : logs()) EXPECT_EQ(r.logCount, 1) << r.message;
}

// Five equal records with room for three leave three stored. The collapsed count must go down as
// old records leave, so it ends at 3 and not 5.
TEST_F(LoggerTest, TheCountFollowsTheRecordsStillStored) {
    VoxLoggerConsole::lineSize = 3;
    for (int i = 0; i < 5; ++i) VoxLogger::Logger().HandleLog("again", "", LogType::Log);
    EXPECT_EQ(logs().size(), 3u);
    ASSERT_EQ(collapsed().size(), 1u);
    EXPECT_EQ(collapsed()[0].logCount, 3);
}

TEST_F(LoggerTest, ALeadingBracketedDateTimeBecomesTheTimestamp) {
    struct Case {
        std::string text, timestamp, message;
    };
    // Slashes and a T between date and time are accepted, but the timestamp is rewritten with
    // dashes and a space. If a part is missing or out of range, such as hour 24 or 29 February
    // 2023, nothing is cut off and the whole text stays the message.
    const Case cases[] = {
        {"[2024-03-05 07:08:09] hello", "[2024-03-05 07:08:09] ", "hello"},
        {"[2024/03/05T23:59:59] slashes", "[2024-03-05 23:59:59] ", "slashes"},
        {"[2024-02-29 00:00:00] leap day", "[2024-02-29 00:00:00] ", "leap day"},
        {"[2024-03-05 07:08:09] ", "[2024-03-05 07:08:09] ", ""},
        {"[2023-02-29 00:00:00] no leap day", "", "[2023-02-29 00:00:00] no leap day"},
        {"[2024-13-05 07:08:09] month", "", "[2024-13-05 07:08:09] month"},
        {"[2024-03-05 24:00:00] hour", "", "[2024-03-05 24:00:00] hour"},
        {"[2024-03-05 07:08] short", "", "[2024-03-05 07:08] short"},
        {"2024-03-05 07:08:09] no bracket", "", "2024-03-05 07:08:09] no bracket"},
        {"[Error] VoxEvents: failed", "", "[Error] VoxEvents: failed"},
        {"[", "", "["},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Empties the list so that each case finds its own record at index 0.
        VoxLoggerConsole::ClearLogs();
        VoxLogger::Logger().HandleLog(c.text, "", LogType::Log);
        ASSERT_EQ(logs().size(), 1u);
        EXPECT_EQ(logs()[0].timestamp, c.timestamp) << c.text;
        EXPECT_EQ(logs()[0].message, c.message) << c.text;
    }
}

TEST_F(LoggerTest, ALoweredLineSizeTrimsBothListsAtTheNextRecord) {
    const auto& logger = VoxLogger::Logger();
    for (int i = 1; i <= 10; ++i) logger.HandleLog("line " + std::to_string(i), "", LogType::Log);
    VoxLoggerConsole::lineSize = 4;
    logger.HandleLog("line 11", "", LogType::Log);
    EXPECT_EQ(messages(logs()), (std::vector<std::string>{"line 8", "line 9", "line 10", "line 11"}));
    EXPECT_EQ(messages(collapsed()), messages(logs()));

    VoxLoggerConsole::lineSize = 0;  // keeps nothing
    logger.HandleLog("line 12", "", LogType::Log);
    EXPECT_TRUE(logs().empty());
    EXPECT_TRUE(collapsed().empty());
}

}  // namespace
}  // namespace vox_test
