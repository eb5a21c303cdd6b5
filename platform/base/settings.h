#pragma once
// Process-wide settings: text values by key. Each key starts from the environment variable
// "MR_" + upper-cased key (data_dir -> MR_DATA_DIR) and can be overridden by the command line or
// a test. Unset keys read as the caller's default.
#include <optional>
#include <string>

namespace platform::settings {

std::optional<std::string> get(const std::string& key);
std::string get_or(const std::string& key, const std::string& fallback);
void set(const std::string& key, const std::string& value);
void unset(const std::string& key);  // back to the environment's value, if any

}  // namespace platform::settings
