#pragma once
// The SDK's logging front: each plug-in owns a logger with a short prefix and writes through it to
// the engine log at the matching level. While the plug-in bootstrap is starting, lines also go
// straight to the on-screen console's record handler.
#include <string>
#include <string_view>

#include "platform/base/log.h"

// Log levels as the engine numbers them.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

class VoxLogger {
public:
    // A prefix that doesn't end in a space gets one.
    explicit VoxLogger(std::string prefix = {});
    static VoxLogger GetInstance(std::string prefix) { return VoxLogger(std::move(prefix)); }

    // The default logger (empty prefix), whose record handler the console attaches to the engine log.
    static VoxLogger& Logger();

    void Log(std::string_view message) const;
    void LogWarning(std::string_view message) const;
    void LogError(std::string_view message) const;
    void LogException(std::string_view error) const;

    // The console's record handler (stores records for the on-screen console).
    void HandleLog(const std::string& logString, const std::string& stackTrace, LogType type) const;

    const std::string& logPrefix() const { return logPrefix_; }

private:
    void write(platform::LogLevel level, LogType type, std::string_view message) const;
    std::string logPrefix_;
};
