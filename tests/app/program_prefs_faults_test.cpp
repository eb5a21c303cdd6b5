// The real program playing a level headless while its preference store is faulty (a corrupted
// file, a data folder it cannot write, a disk that fills up during play): one clear log line, the level is
// played to its end as usual, and nothing that was stored before is lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/prefs/preference_store.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the program with `args` and MR_DATA_DIR=`data`, `setup` applied in the child first; its
// standard output and error, and its exit status.
struct Ran {
    std::string out;
    int status = -1;
};
Ran run_program(const fs::path& data, const std::vector<std::string>& args,
                const std::function<bool()>& setup) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        if (!setup()) ::_exit(99);
        ::setenv("MR_DATA_DIR", data.c_str(), 1);
        ::unsetenv("MR_PREFS_FILE");
        ::unsetenv("MR_NATIVE_HOST");
        std::vector<std::string> all{MR_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execve(MR_PROGRAM, argv.data(), environ);
        ::_exit(98);
    }
    ::close(fds[1]);
    Ran ran;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        ran.out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
}

// Root ignores file modes: the child that must not write becomes "nobody".
bool as_nobody() { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); }

class ProgramPrefsFaults : public ::testing::Test {
protected:
    ProgramPrefsFaults() {
        root = fs::temp_directory_path() / ("mr_prefs_faults_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(data());
        fs::permissions(root, fs::perms::all);
    }
    ~ProgramPrefsFaults() override {
        std::error_code ec;
        fs::permissions(data(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    fs::path data() const { return root / "data"; }
    fs::path prefs() const { return data() / "preferences.sqlite3"; }
    // A store as an earlier run left it.
    void earlier_run() const {
        platform::PreferenceStore s;
        ASSERT_EQ(s.open(prefs()), "");
        ASSERT_TRUE(s.set_int("best_japan", 42));
        ASSERT_TRUE(s.set_string("uniqueID", "earlier-run"));
    }
    Ran play(const std::function<bool()>& setup = [] { return true; }) const {
        return run_program(data(), {"--headless", "--level", "Spring", "--autoplay"}, setup);
    }
    fs::path root;
};

TEST_F(ProgramPrefsFaults, ACorruptedFileIsMovedAsideWithItsBytesAndTheLevelPlaysOnAFreshStore) {
    const std::string garbage = "SQLite format 3" + std::string(5000, '\x7f');
    std::ofstream(prefs(), std::ios::binary) << garbage;
    const Ran ran = play();
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_THAT(ran.out, HasSubstr("Spring: won, 100%"));
    EXPECT_THAT(ran.out, HasSubstr("Preferences: cannot read " + prefs().string()));
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(data()))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read(aside[0]), garbage);
    platform::PreferenceStore s;
    EXPECT_EQ(s.open(prefs()), "");
    EXPECT_EQ(s.get_int("best_spring", -1), 100);  // the fresh store took the run's result
}

TEST_F(ProgramPrefsFaults, AReadOnlyDataFolderLeavesTheStoreUntouchedAndTheLevelPlaysInMemory) {
    earlier_run();
    fs::permissions(prefs(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(data(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const std::string before = read(prefs());
    const Ran ran = play(as_nobody);
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_THAT(ran.out, HasSubstr("Spring: won, 100%"));
    EXPECT_THAT(ran.out, HasSubstr("Preferences: cannot write " + prefs().string()));
    EXPECT_THAT(ran.out, HasSubstr("changes will not persist after this session"));
    EXPECT_EQ(read(prefs()), before);
}

TEST_F(ProgramPrefsFaults, ADiskThatFillsDuringPlayKeepsWhatWasStoredAndTheLevelPlaysInMemory) {
    earlier_run();
    const Ran ran = play([] {
        ::signal(SIGXFSZ, SIG_IGN);  // kept across exec: writes past the limit fail with EFBIG
        // room to open the store and its index, not for the run's changes in its log
        const rlimit room{64 * 1024, 64 * 1024};
        return ::setrlimit(RLIMIT_FSIZE, &room) == 0;
    });
    EXPECT_EQ(ran.status, 0) << ran.out;
    EXPECT_THAT(ran.out, HasSubstr("Spring: won, 100%"));
    EXPECT_THAT(ran.out, HasSubstr("Preferences: cannot store \"best_spring\" in " + prefs().string() +
                                   ": disk I/O error; working in "
                                   "memory, changes will not persist after this session"));
    platform::PreferenceStore s;
    EXPECT_EQ(s.open(prefs()), "");
    EXPECT_EQ(s.get_int("best_japan", -1), 42);
    EXPECT_EQ(s.get_string("uniqueID"), "earlier-run");
}

}  // namespace
