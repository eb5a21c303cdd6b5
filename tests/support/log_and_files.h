#pragma once
// Small helpers the tests share: what the engine log received, and a file's bytes read and written.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/base/log.h"

namespace platform::testing {

// True when the engine log's history holds exactly this line at this level.
inline bool logged(LogLevel level, const std::string& message) {
    for (const auto& r : Log::instance().history())
        if (r.level == level && r.message == message) return true;
    return false;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes `text` as the file's bytes, making its folder first.
inline void write_file(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace platform::testing
