#pragma once
// What every fuzz target shares: a reader that takes small choices off the front of the input and
// hands the rest on as the text or bytes under test, and a quiet engine log.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <unistd.h>

#include "platform/base/log.h"

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // One byte off the front (0 once the input is used up).
    std::uint8_t byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }
    // A number below `n` (n > 0) from one byte.
    std::size_t below(std::size_t n) { return byte() % n; }

    std::string_view rest_text() const { return {reinterpret_cast<const char*>(data_), size_}; }
    std::span<const std::uint8_t> rest_bytes() const { return {data_, size_}; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// The log keeps its lines (the readers write to it on every bad input) but writes none to stderr,
// and forgets them each run so its history does not grow across runs.
inline void quiet_log() {
    static const bool once = [] {
        platform::Log::instance().set_echo_to_stderr(false);
        return true;
    }();
    (void)once;
    platform::Log::instance().clear_history();
}

// A folder of this process for the files a target needs ("<tmp>/fuzz_<name>_<pid>"), made empty
// on first use and removed when the process ends.
inline const std::filesystem::path& scratch_dir(const char* name) {
    struct Dir {
        std::filesystem::path path;
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir{[name] {
        const auto p = std::filesystem::temp_directory_path() /
                       ("fuzz_" + std::string(name) + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        return p;
    }()};
    return dir.path;
}

// A property the reader promised and broke: reported and stopped, so libFuzzer keeps the input.
[[noreturn]] inline void broken(const char* what) {
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    std::abort();
}

}  // namespace fuzz
