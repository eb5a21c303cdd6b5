#pragma once
// Helpers shared by the preference store tests: a scratch folder per test, whole-file reads, and
// running a piece of a test in a child process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/base/log.h"

namespace platform::prefs_test {
namespace fs = std::filesystem;

inline std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A fresh folder for each test, removed afterwards (modes are restored first, so removal works).
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::instance().set_echo_to_stderr(false);
        Log::instance().clear_history();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        dir = fs::temp_directory_path() / ("mr_prefs_" + name + "_" + std::to_string(::getpid()));
        remove_dir();
        fs::create_directories(dir);
    }
    void TearDown() override { remove_dir(); }
    void remove_dir() {
        std::error_code ec;
        if (!fs::exists(dir, ec)) return;
        for (auto& e : fs::recursive_directory_iterator(dir, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    // True when some line written to the engine log contains every one of `parts`.
    static bool logged(std::initializer_list<std::string> parts) {
        for (const auto& r : Log::instance().history()) {
            bool all = true;
            for (const auto& p : parts) all = all && r.message.find(p) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
    fs::path dir;
};

// Runs `body` in a forked child and returns the text it produced. With `unprivileged`, the child
// first becomes the user "nobody" when the tests run as root, since root ignores file modes. The
// child leaves through _exit, so nothing of the test framework runs in it.
inline std::string run_in_child(const std::function<std::string()>& body, bool unprivileged) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            out = "could not drop privileges";
        } else {
            try {
                out = body();
            } catch (const std::exception& e) {
                out = std::string("exception: ") + e.what();
            }
        }
        for (std::size_t done = 0; done < out.size();) {
            ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

}  // namespace platform::prefs_test
