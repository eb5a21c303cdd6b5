#pragma once
// Runs a shell command for a test: what it printed (standard output and error together) and how it
// ended.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace platform::testing {

struct CommandRun {
    std::string output;
    int status = -1;  // the exit status; -1 when the command could not start or did not exit
};

inline CommandRun run_command(const std::string& command) {
    CommandRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) run.output.append(buf, n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace platform::testing
