/*
 * Sends every line through write, which under the mutex echoes it to standard error if that is on,
 * appends it to the open file and stores it in the history, then calls copies of the listeners
 * after releasing its lock. The exception helpers turn whatever a catch block is handling into
 * text and feed it back through write. Write itself uses them when a listener throws.
 */
#include "platform/base/log.h"

#include <cstdio>
#include <exception>

namespace platform {

// The names are literals, so each view ends in a null byte, which write relies on when it prints
// data() with %s.
std::string_view log_level_name(LogLevel level) {
    switch (level) {
        case LogLevel::error:
            return "Error";
        case LogLevel::assert_:
            return "Assert";
        case LogLevel::warning:
            return "Warning";
        case LogLevel::log:
            return "Log";
        case LogLevel::exception:
            return "Exception";
    }
    return "Log";
}

Log& Log::instance() {
    // never destroyed: threads the process does not own (the JVM's, the audio device's) may still
    // log while static objects are being torn down at exit
    static Log* const log = new Log;
    return *log;
}

Log::Log() = default;

Log::~Log() {
    if (file_) std::fclose(file_);
}

// Rethrows the exception being handled to sort it by type; with none being handled, the bare throw
// ends the program through std::terminate.
std::string current_exception_text() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

void log_current_exception(std::string_view where) noexcept {
    try {
        std::string line(where);
        line += ": ";
        line += current_exception_text();
        Log::instance().exception(line);
    } catch (...) {
    }
}

void Log::write(LogLevel level, std::string_view message) {
    std::vector<Listener> to_call;
    LogRecord record{level, std::string(message), {}};
    {
        std::lock_guard lock(mutex_);
        if (echo_) std::fprintf(stderr, "[%s] %s\n", log_level_name(level).data(), record.message.c_str());
        if (file_) {
            std::fprintf(file_, "[%s] %s\n", log_level_name(level).data(), record.message.c_str());
            std::fflush(file_);
        }
        // A full history drops its oldest quarter in one go rather than shifting for each line: at
        // 4096 records 1024 go, 3072 stay, and this line makes 3073.
        if (history_.size() >= history_limit)
            history_.erase(history_.begin(), history_.begin() + history_limit / 4);
        history_.push_back(record);
        // Copied so that a listener may add or remove listeners while being called; one removed
        // meanwhile can still receive this record.
        for (auto& [id, l] : listeners_) to_call.push_back(l);
    }
    // listeners outside the lock, so one may log in turn without deadlocking other threads
    for (auto& l : to_call) {
        try {
            l(record);
        } catch (...) {
            // reported through the log itself, once: a listener that throws at that line too is not
            // reported again
            static thread_local bool reporting = false;
            if (reporting) continue;
            reporting = true;
            log_current_exception("log listener");
            reporting = false;
        }
    }
}

Log::ListenerId Log::add_listener(Listener listener) {
    std::lock_guard lock(mutex_);
    listeners_.emplace_back(next_id_, std::move(listener));
    return next_id_++;
}

void Log::remove_listener(ListenerId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

void Log::set_echo_to_stderr(bool on) {
    std::lock_guard lock(mutex_);
    echo_ = on;
}

bool Log::open_file(const std::string& path, std::string* error) {
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // Cleared before the attempt, so a failed open leaves no path behind.
    file_path_.clear();
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
        if (error) *error = "cannot open log file " + path;
        return false;
    }
    file_path_ = path;
    return true;
}

std::vector<LogRecord> Log::history() const {
    std::lock_guard lock(mutex_);
    return history_;
}

void Log::clear_history() {
    std::lock_guard lock(mutex_);
    history_.clear();
}

}  // namespace platform
