#pragma once
// The game program built beside the benchmarks (app/mosaic-realm), started as a process of its own
// with its output thrown away, for the benchmarks that measure a whole run of it.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench_support {

inline std::filesystem::path game_program() {
    char self[4096] = {};
    const auto n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return std::filesystem::canonical(std::filesystem::path(std::string(self, n > 0 ? n : 0)).parent_path() / ".." /
                                      "app" / "mosaic-realm");
}

// Starts `program` with `args` (its name first) and the environment `env` ("NAME=value" each); its
// id, or 0 when it could not start.
inline pid_t start_game(const std::filesystem::path& program, std::vector<std::string> args,
                        std::vector<std::string> env) {
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

}  // namespace bench_support
