#pragma once
// The engine log: five levels, written to standard error and to a log file in the user's data
// folder, with listeners that see every line (the SDK's console attaches here).
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { error, assert_, warning, log, exception };

// Name used when a line is written out ("Error", "Assert", "Warning", "Log", "Exception").
std::string_view log_level_name(LogLevel level);

struct LogRecord {
    LogLevel level;
    std::string message;
    std::string stack;  // empty on desktop; kept so listeners have the usual shape
};

class Log {
public:
    using Listener = std::function<void(const LogRecord&)>;
    using ListenerId = std::size_t;

    // The process-wide log. Safe to use from any thread; listeners run on the writing thread.
    static Log& instance();

    void write(LogLevel level, std::string_view message);
    void error(std::string_view m) { write(LogLevel::error, m); }
    void warning(std::string_view m) { write(LogLevel::warning, m); }
    void info(std::string_view m) { write(LogLevel::log, m); }
    void exception(std::string_view m) { write(LogLevel::exception, m); }

    ListenerId add_listener(Listener listener);
    void remove_listener(ListenerId id);

    // Standard error is on by default; tests turn it off to keep their output readable.
    void set_echo_to_stderr(bool on);
    // Opens (appending) the log file; an empty path closes it. Returns false with a reason.
    bool open_file(const std::string& path, std::string* error = nullptr);
    const std::string& file_path() const { return file_path_; }

    // Lines written so far, for tests and the headless report; capped at `history_limit`.
    std::vector<LogRecord> history() const;
    void clear_history();
    static constexpr std::size_t history_limit = 4096;

private:
    Log();
    ~Log();
    mutable std::recursive_mutex mutex_;
    std::vector<std::pair<ListenerId, Listener>> listeners_;
    ListenerId next_id_ = 1;
    bool echo_ = true;
    std::FILE* file_ = nullptr;
    std::string file_path_;
    std::vector<LogRecord> history_;
};

// For callback lists and notifications: inside a catch block, writes the exception being handled
// to the exception log as "`where`: description" (what() of a std::exception, "Unknown exception"
// otherwise), so that one failing listener neither stops the others nor reaches the raiser.
void log_current_exception(std::string_view where) noexcept;
// The description of the exception being handled, as above. Only inside a catch block.
std::string current_exception_text();

}  // namespace platform
