/*
 * Keeps overrides in a map guarded by a mutex and falls back to the environment, which is read
 * anew on each lookup that finds no override.
 */
#include "platform/base/settings.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

namespace platform::settings {
namespace {
std::mutex mutex;
// Made on first use, so static initializers elsewhere can already call set; callers hold the
// mutex.
std::map<std::string, std::string>& overrides() {
    static std::map<std::string, std::string> m;
    return m;
}
std::string env_name(const std::string& key) {
    std::string name = "MR_";
    for (char c : key) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}
}  // namespace

std::optional<std::string> get(const std::string& key) {
    {
        std::lock_guard lock(mutex);
        auto it = overrides().find(key);
        // An override wins even when its text is empty; only unset uncovers the environment again.
        if (it != overrides().end()) return it->second;
    }
    if (const char* v = std::getenv(env_name(key).c_str())) return std::string(v);
    return std::nullopt;
}

std::string get_or(const std::string& key, const std::string& fallback) {
    return get(key).value_or(fallback);
}

void set(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex);
    overrides()[key] = value;
}

void unset(const std::string& key) {
    std::lock_guard lock(mutex);
    overrides().erase(key);
}

}  // namespace platform::settings
