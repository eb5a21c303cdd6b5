// A process killed in the middle of a burst of writes must lose none of the writes that had returned,
// and must never leave a file that cannot be opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <thread>
#include <variant>

#include "platform/base/settings.h"
#include "platform/prefs/preference_store.h"
#include "prefs_test_util.h"

namespace platform {
namespace {
using namespace prefs_test;

const std::vector<std::string> keys = {
    "best_spring", "best_japan", "isVibrate",     "sound_vol", "music_vol", "default_storage_configs",
    "uniqueID",    "Session",    "it's; \"odd\"", "ключ",      "k10",       "k11",
};

enum Op : std::uint32_t { set_int, set_float, set_string, erase };

// One change of the child, sent before the call ("begin") and again after it returned ("done").
struct Record {
    std::uint32_t done;
    std::uint32_t op;
    std::uint32_t key;
    std::int32_t int_value;
    float float_value;
    std::uint32_t text_seed;  // the text is made from the key and this number
};

// Texts grow with the child's write count, up to about 20 kB, so some span many pages.
std::string text_for(std::uint32_t key, std::uint32_t seed) {
    const std::string unit = "k" + std::to_string(key) + "#" + std::to_string(seed) + " «ж» '\";";
    std::string text;
    for (std::size_t length = (seed % 400) * 53; text.size() <= length;) text += unit;
    return text;
}

using Value = std::variant<std::monostate, std::int32_t, float, std::string>;

Value value_of(const Record& r) {
    switch (r.op) {
        case set_int:
            return r.int_value;
        case set_float:
            return r.float_value;
        case set_string:
            return text_for(r.key, r.text_seed);
        default:
            return std::monostate{};
    }
}

// True when the store holds exactly `v` under `key` (each default differs from the value sought).
bool holds(const PreferenceStore& s, const std::string& key, const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return !s.has_key(key);
    if (auto* i = std::get_if<std::int32_t>(&v)) return s.get_int(key, ~*i) == *i;
    if (auto* f = std::get_if<float>(&v)) return s.get_float(key, *f == 1.5f ? 2.5f : 1.5f) == *f;
    const auto& text = std::get<std::string>(v);
    return s.get_string(key, text + "?") == text;
}

void send(int fd, const Record& r) {
    // a record is far below PIPE_BUF, so it arrives whole or not at all
    if (::write(fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) ::_exit(3);
}

[[noreturn]] void write_burst(const fs::path& file, std::uint32_t seed, int fd) {
    PreferenceStore store;
    store.open(file);
    std::mt19937 rng(seed);
    for (std::uint32_t n = 0; n < 1'000'000; ++n) {
        std::uint32_t dice = rng() % 100;
        Record r{0,
                 dice < 35   ? set_int
                 : dice < 55 ? set_float
                 : dice < 90 ? set_string
                             : erase,
                 static_cast<std::uint32_t>(rng() % keys.size()),
                 static_cast<std::int32_t>(rng()),
                 static_cast<float>(rng() % 100000) / 1000.0f,
                 n};
        send(fd, r);
        const std::string& key = keys[r.key];
        bool ok = r.op == set_int      ? store.set_int(key, r.int_value)
                  : r.op == set_float  ? store.set_float(key, r.float_value)
                  : r.op == set_string ? store.set_string(key, text_for(r.key, r.text_seed))
                                       : store.delete_key(key);
        if (!ok) ::_exit(2);
        r.done = 1;
        send(fd, r);
    }
    ::_exit(0);
}

TEST(PreferenceStoreCrash, KilledWriterLosesNoCompletedWriteAndLeavesAnOpenableFile) {
    Log::instance().set_echo_to_stderr(false);
    const fs::path dir = fs::temp_directory_path() / ("mr_prefs_crash_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "preferences.sqlite3";

    std::uint32_t master_seed = std::random_device{}();
    if (auto s = settings::get("prefs_crash_seed")) master_seed = static_cast<std::uint32_t>(std::stoul(*s));
    std::printf("crash test seed %u (MR_PREFS_CRASH_SEED=%u repeats it)\n", master_seed, master_seed);
    SCOPED_TRACE("seed " + std::to_string(master_seed));
    std::mt19937 rng(master_seed);

    std::vector<Value> model(keys.size());  // what the store must hold before each round
    int rounds_killed_mid_burst = 0;
    std::string completed_per_round;
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round % 5 == 0) {  // now and then start from no file, so some kills land in its creation
            for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix);
            model.assign(keys.size(), std::monostate{});
        }
        const std::uint32_t child_seed = rng();
        const auto delay = std::chrono::microseconds(rng() % (round % 5 == 0 ? 10000 : 40000));

        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::fflush(nullptr);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            write_burst(file, child_seed, fds[1]);
        }
        ::close(fds[1]);

        // Sleep through the burst rather than read along: a reader woken by every report would
        // pull the kill towards the moments right after a report, between two writes. The pipe is
        // made big enough to hold every report of the longest burst, so the child never waits on it.
        ::fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
        std::string bytes;
        char buffer[1 << 16];
        // The delay runs from the child's first report, so a slow start cannot eat it, except
        // in the rounds on a fresh file, where it runs from the fork and may end inside the open.
        if (round % 5 != 0) {
            ssize_t n = ::read(fds[0], buffer, sizeof(Record));
            if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        }
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(n));
        std::optional<Record> in_flight;
        int completed = 0;
        for (std::size_t at = 0; at + sizeof(Record) <= bytes.size(); at += sizeof(Record)) {
            Record r;
            std::memcpy(&r, bytes.data() + at, sizeof r);
            if (!r.done) {
                in_flight = r;
                continue;
            }
            model[r.key] = value_of(r);
            in_flight.reset();
            ++completed;
        }
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "child ended with status " << status;
        if (completed > 0 && in_flight) ++rounds_killed_mid_burst;
        completed_per_round += " " + std::to_string(completed) + (in_flight ? "+" : "");

        PreferenceStore store;
        ASSERT_EQ(store.open(file), "");
        ASSERT_TRUE(store.moved_aside().empty());
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (holds(store, keys[k], model[k])) continue;
            // only the change in flight may have gone either way
            const bool new_value =
                in_flight && in_flight->key == k && holds(store, keys[k], value_of(*in_flight));
            ASSERT_TRUE(new_value) << "key " << keys[k] << " lost a completed write after " << completed
                                   << " writes";
            model[k] = value_of(*in_flight);
        }
    }
    std::printf("completed writes per round:%s\n", completed_per_round.c_str());
    // the kills must mostly land inside the burst, or this shows nothing
    EXPECT_GE(rounds_killed_mid_burst, rounds / 2);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace platform
