#pragma once
// A private X display for tests that open windows: starts Xvfb on a free display number (Xvfb
// picks it and reports it through -displayfd), points DISPLAY at it and stops it when the test
// program ends. Tests running at once each get their own. With MR_TEST_DISPLAY=host the tests use
// the DISPLAY they were started with instead (to watch them on a desktop).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

extern char** environ;

namespace test_support {

class VirtualDisplay {
public:
    // The display for this test program, started on first use; throws when Xvfb cannot start.
    static const std::string& ensure() {
        static VirtualDisplay display;
        return display.name_;
    }

    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

private:
    VirtualDisplay() {
        if (const char* mode = std::getenv("MR_TEST_DISPLAY"); mode && std::string(mode) == "host") {
            const char* d = std::getenv("DISPLAY");
            if (!d) throw std::runtime_error("MR_TEST_DISPLAY=host but DISPLAY is not set");
            name_ = d;
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                              "1280x1024x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // Xvfb's chatter
        const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            pid_ = -1;
            throw std::runtime_error("cannot start Xvfb (is the xvfb package installed?)");
        }
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) throw std::runtime_error("Xvfb did not report its display");
        name_ = ":" + number;
        setenv("DISPLAY", name_.c_str(), 1);
        // SDL must not pick a Wayland or other back end from the environment
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace test_support
