#include "sdk/foundation/vox_logger.h"

VoxLogger::VoxLogger(std::string prefix) : logPrefix_(std::move(prefix)) {
    if (!logPrefix_.empty() && logPrefix_.back() != ' ') logPrefix_ += ' ';
}

VoxLogger& VoxLogger::Logger() {
    static VoxLogger logger;
    return logger;
}

void VoxLogger::write(platform::LogLevel level, LogType, std::string_view message) const {
    platform::Log::instance().write(level, logPrefix_ + std::string(message));
}

void VoxLogger::Log(std::string_view message) const { write(platform::LogLevel::log, LogType::Log, message); }

void VoxLogger::LogWarning(std::string_view message) const {
    write(platform::LogLevel::warning, LogType::Warning, message);
}

void VoxLogger::LogError(std::string_view message) const { write(platform::LogLevel::error, LogType::Error, message); }

void VoxLogger::LogException(std::string_view error) const {
    platform::Log::instance().write(platform::LogLevel::exception, std::string(error));
}
