#pragma once
// The SDK's logging front: each plug-in owns a logger with a short prefix and writes through it to
// the engine log at the matching level. While the plug-in bootstrap is starting, lines also go
// straight to the on-screen console's record handler (HandleLog), so the console shows them even
// before it listens to the engine log.
//
// Missing values: where the SDK passes "no message", C++ callers pass std::nullopt or a null C
// string; such a call does nothing. An empty text is a message: it writes the prefix alone.
//
// Date and time: the SDK's text form of a date and time is "YYYY-MM-DD HH:MM:SS" (24 hours, 19
// characters). The record handler recognises a leading "[date time] " (the date's parts may also be
// divided by '/', the time joined with 'T') and keeps it, in that form, as the record's timestamp.
// Lines are written without a timestamp of their own: the editor-only "[date time] " prefix has no
// place here, as there is no editor.
//
// The logger never throws: a failure while writing (a listener of the engine log that throws, no
// memory) goes to the engine's exception log.
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/log.h"

// Log levels as the engine numbers them.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

LogType ToLogType(platform::LogLevel level);

class VoxLogger {
public:
    // A missing prefix (none, std::nullopt, a null C string) is the empty prefix; a prefix that
    // doesn't end in a space gets one.
    VoxLogger() = default;
    explicit VoxLogger(std::optional<std::string_view> prefix);
    explicit VoxLogger(const char* prefix);
    // A new logger each time.
    static VoxLogger GetInstance(std::optional<std::string_view> prefix) { return VoxLogger(prefix); }
    static VoxLogger GetInstance(const char* prefix) { return VoxLogger(prefix); }

    // The default logger (empty prefix), whose record handler the console attaches to the engine log.
    static VoxLogger& Logger();

    // Prefix + message to the engine log at level log / warning / error.
    void Log(std::optional<std::string_view> message) const;
    void Log(const char* message) const;
    void LogWarning(std::optional<std::string_view> message) const;
    void LogWarning(const char* message) const;
    void LogError(std::optional<std::string_view> message) const;
    void LogError(const char* message) const;
    // The error's description (what() for an exception) to the engine's exception log, without the
    // prefix. A missing error (std::nullopt, a null C string, a null exception_ptr) does nothing.
    void LogException(const std::exception& error) const;
    void LogException(const std::exception_ptr& error) const;
    void LogException(std::optional<std::string_view> description) const;
    void LogException(const char* description) const;
    // Runs `fn`; an exception it throws goes to LogException and no further, so that the caller
    // goes on (with the next callback of a list, the next plug-in).
    template <class F>
    void RunCatching(F&& fn) const {
        try {
            std::forward<F>(fn)();
        } catch (...) {
            LogException(std::current_exception());
        }
    }

    // The console's record handler: stores the record in VoxLoggerConsole::logs and collapsedLogs,
    // at most VoxLoggerConsole::lineSize of each (the oldest go first). A leading "[date time] " in
    // the text becomes the record's timestamp.
    void HandleLog(const std::string& logString, const std::string& stackTrace, LogType type) const;

    const std::string& logPrefix() const { return logPrefix_; }  // empty by default

private:
    void write(platform::LogLevel level, LogType type, std::string_view message) const;
    void exception(std::string_view description) const;
    std::string logPrefix_;
};
