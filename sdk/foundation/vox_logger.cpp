/*
 * Turns log calls into engine log lines and keeps the record lists that the on-screen console
 * shows. Each Log call prefixes its text in write, which passes the line to the engine log and,
 * during bootstrap, directly to HandleLog of the default logger; exception does the same without a
 * prefix. HandleLog splits off a leading timestamp, stores the record in the static lists of
 * VoxLoggerConsole and updates the collapsed entry for repeated text. Failures are caught here and
 * go to the engine's exception log through report_failure.
 */
#include "sdk/foundation/vox_logger.h"

#include <algorithm>
#include <cstdio>

#include "sdk/foundation/vox_logger_console.h"

namespace {

// Lines written while the bootstrap starts go to the console directly, unless the console already
// hears them through the engine log (a line is never stored twice).
bool hand_over_directly() {
    return VoxLoggerConsole::customCodeEnable && !VoxLoggerConsole::customCodeIsInit &&
           !VoxLoggerConsole::HandlerAttached();
}

// The last resort for the logger's own failures; nothing may escape from here.
void report_failure(std::string_view what) noexcept {
    try {
        platform::Log::instance().exception(what);
    } catch (...) {
    }
}

// Reads count decimal digits from position at; the caller must have checked that s is long enough.
// On false, value may hold the digits read so far, so it must not be used.
bool digits(std::string_view s, std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    return true;
}

// The month must be 1 to 12, as it indexes the table; parse_date_time tests the month before it
// calls this. February has 29 days in 2024 and 2000 but 28 in 1900, which divides by 100 and not
// by 400.
int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// A date and time of exactly 19 characters: "YYYY-MM-DD HH:MM:SS", the date's parts also divided
// by '/', the time also joined with 'T'. Returned in the SDK's form, or nothing when it is no valid
// date and time.
std::optional<std::string> parse_date_time(std::string_view s) {
    // The fixed length makes every index and digit group below valid, so this test has to stay
    // first.
    if (s.size() != 19) return std::nullopt;
    const char sep = s[4];
    if ((sep != '-' && sep != '/') || s[7] != sep || (s[10] != ' ' && s[10] != 'T') || s[13] != ':' ||
        s[16] != ':')
        return std::nullopt;
    int year, month, day, hour, minute, second;
    if (!digits(s, 0, 4, year) || !digits(s, 5, 2, month) || !digits(s, 8, 2, day) ||
        !digits(s, 11, 2, hour) || !digits(s, 14, 2, minute) || !digits(s, 17, 2, second))
        return std::nullopt;
    // The order matters: the month's range is settled before days_in_month runs. Hours end at 23
    // and seconds at 59, so "24:00:00" and a leap second are refused.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    char out[64];  // room for any int, so the compiler sees no truncation
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    // The checks above limit the year to 1 to 9999 and the other parts to two digits, so the text
    // is exactly 19 characters: "2024/02/29T08:05:00" becomes "2024-02-29 08:05:00".
    return std::string(out, 19);
}

// "[" + date and time + "] " at the front becomes the timestamp; the message starts at position 22.
void split_timestamp(const std::string& text, VoxLoggerConsole::Log& record) {
    // 20 characters are the bracket plus the 19 of the date and time. Text that fails the parse
    // stays whole as the message, and the timestamp stays empty.
    if (text.size() >= 20 && text[0] == '[') {
        if (auto when = parse_date_time(std::string_view(text).substr(1, 19))) {
            record.timestamp = "[" + *when + "] ";
            record.message = text.size() > 22 ? text.substr(22) : std::string();
            return;
        }
    }
    record.message = text;
}

// Erases from the front, where the oldest records are: 5 records with keep 3 lose the first 2. A
// list already short enough is untouched.
void drop_oldest_beyond(std::deque<VoxLoggerConsole::Log>& list, std::size_t keep) {
    if (list.size() > keep)
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - keep));
}

}  // namespace

LogType ToLogType(platform::LogLevel level) {
    switch (level) {
        case platform::LogLevel::error:
            return LogType::Error;
        case platform::LogLevel::assert_:
            return LogType::Assert;
        case platform::LogLevel::warning:
            return LogType::Warning;
        case platform::LogLevel::log:
            return LogType::Log;
        case platform::LogLevel::exception:
            return LogType::Exception;
    }
    // Reached only by a value outside the named levels, which then counts as a plain log line.
    return LogType::Log;
}

VoxLogger::VoxLogger(std::optional<std::string_view> prefix) {
    if (!prefix) return;
    logPrefix_ = std::string(*prefix);
    // "Vox" becomes "Vox ", while "Vox " and the empty prefix stay as they are.
    if (!logPrefix_.empty() && logPrefix_.back() != ' ') logPrefix_ += ' ';
}

// A string_view can't be built from a null pointer, so null is turned into nullopt before the
// other constructor sees it.
VoxLogger::VoxLogger(const char* prefix)
    : VoxLogger(prefix ? std::optional<std::string_view>(prefix) : std::nullopt) {}

// Created on first use, so it can be called during the start-up of other static objects.
VoxLogger& VoxLogger::Logger() {
    static VoxLogger logger;
    return logger;
}

void VoxLogger::write(platform::LogLevel level, LogType type, std::string_view message) const {
    try {
        std::string line;
        line.reserve(logPrefix_.size() + message.size());
        line.append(logPrefix_).append(message);
        platform::Log::instance().write(level, line);
        // Runs after the engine log has taken the line; if that call throws, the direct hand-over
        // is skipped too. The type travels beside the level because HandleLog expects a LogType.
        if (hand_over_directly()) Logger().HandleLog(line, std::string(), type);
    } catch (const std::exception& e) {
        report_failure(e.what());
    } catch (...) {
        report_failure("VoxLogger: unknown failure while writing a line");
    }
}

void VoxLogger::Log(std::optional<std::string_view> message) const {
    if (message) write(platform::LogLevel::log, LogType::Log, *message);
}
void VoxLogger::Log(const char* message) const {
    if (message) write(platform::LogLevel::log, LogType::Log, message);
}
void VoxLogger::LogWarning(std::optional<std::string_view> message) const {
    if (message) write(platform::LogLevel::warning, LogType::Warning, *message);
}
void VoxLogger::LogWarning(const char* message) const {
    if (message) write(platform::LogLevel::warning, LogType::Warning, message);
}
void VoxLogger::LogError(std::optional<std::string_view> message) const {
    if (message) write(platform::LogLevel::error, LogType::Error, *message);
}
void VoxLogger::LogError(const char* message) const {
    if (message) write(platform::LogLevel::error, LogType::Error, message);
}

void VoxLogger::exception(std::string_view description) const {
    try {
        platform::Log::instance().exception(description);
        if (hand_over_directly())
            Logger().HandleLog(std::string(description), std::string(), LogType::Exception);
    } catch (const std::exception& e) {
        report_failure(e.what());
    } catch (...) {
        report_failure("VoxLogger: unknown failure while writing an exception");
    }
}

void VoxLogger::LogException(const std::exception& error) const { exception(error.what()); }

void VoxLogger::LogException(const std::exception_ptr& error) const {
    if (!error) return;
    try {
        // Rethrowing is the only standard way to reach the object behind an exception_ptr.
        // Something that isn't a std::exception has no what(), so it gets a fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        exception(e.what());
    } catch (...) {
        exception("Unknown exception");
    }
}

void VoxLogger::LogException(std::optional<std::string_view> description) const {
    if (description) exception(*description);
}
void VoxLogger::LogException(const char* description) const {
    if (description) exception(description);
}

void VoxLogger::HandleLog(const std::string& logString, const std::string& stackTrace, LogType type) const {
    // A failure reported from here comes back through the engine log; that echo is not stored.
    static bool busy = false;
    if (busy) return;
    busy = true;
    try {
        auto& logs = VoxLoggerConsole::logs;
        auto& collapsed = VoxLoggerConsole::collapsedLogs;
        // The lists are optional, and the console drops them while it is disabled, so they are
        // created again on demand.
        if (!logs) logs.emplace();
        if (!collapsed) collapsed.emplace();
        const std::int32_t limit = VoxLoggerConsole::lineSize;
        if (limit <= 0) {
            // a console that keeps nothing
            logs->clear();
            collapsed->clear();
        } else {
            // Room for one more. Beyond the usual one record, this also trims lists left longer by
            // a lineSize lowered since.
            const auto keep = static_cast<std::size_t>(limit) - 1;
            // With lineSize 300, keep is 299 and the push below brings the list back to 300 at
            // most.
            drop_oldest_beyond(*logs, keep);
            drop_oldest_beyond(*collapsed, keep);

            VoxLoggerConsole::Log record;
            split_timestamp(logString, record);
            record.stackTrace = stackTrace;
            record.type = type;
            record.logCount = 1;
            logs->push_back(record);

            // Timestamp and type are left out of the comparison, so the same text logged at
            // different times falls into one collapsed entry, which keeps the timestamp and type
            // of its first record.
            auto same = [&](const VoxLoggerConsole::Log& r) {
                return r.message == record.message && r.stackTrace == record.stackTrace;
            };
            // Counts the records still held in logs, including the one just pushed, not all ever
            // written. With lineSize 3 and A, B, A stored, another A drops the oldest, leaving B,
            // A, A and a count of 2.
            const auto n = static_cast<std::int32_t>(std::count_if(logs->begin(), logs->end(), same));
            auto found = std::find_if(collapsed->begin(), collapsed->end(), same);
            if (found == collapsed->end()) {
                record.logCount = n;
                collapsed->push_back(std::move(record));
            } else {
                found->logCount = n;
            }
        }
    } catch (const std::exception& e) {
        report_failure(e.what());
    } catch (...) {
        report_failure("VoxLogger: unknown failure while storing a record");
    }
    // Reached after success and failure alike, as both handlers above swallow the exception. If it
    // were skipped, later records would all be ignored.
    busy = false;
}
