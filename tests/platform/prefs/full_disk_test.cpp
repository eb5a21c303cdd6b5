// A disk that fills up in the middle of play (a file-size limit in a forked child stands in for
// it): every write that returned while the store was on disk is there afterwards in a file that
// opens as it is, and the session goes on in memory with what was stored and what came after.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "platform/prefs/preference_store.h"
#include "prefs_test_util.h"

namespace platform {
namespace {
using namespace prefs_test;
using ::testing::HasSubstr;

using PreferenceStoreFullDisk = ScratchTest;

std::string text_for(int i) { return "запись " + std::to_string(i) + " " + std::string(3000, 'a' + i % 26); }

TEST_F(PreferenceStoreFullDisk, EveryCompletedWriteStaysAndTheSessionGoesOnInMemory) {
    const fs::path file = dir / "preferences.sqlite3";
    {
        PreferenceStore s;
        ASSERT_EQ(s.open(file), "");
        ASSERT_TRUE(s.set_int("best_spring", 40));
        ASSERT_TRUE(s.set_string("uniqueID", "ключ"));
    }
    const auto limit = static_cast<rlim_t>(fs::file_size(file) + 48 * 1024);
    const std::string out = run_in_child(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of killing
            const rlimit fsize{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &fsize) != 0) return std::string("no limit");
            PreferenceStore s;
            std::string r = "open=" + s.open(file) + "\n";
            int on_disk = 0;
            for (int i = 0; i < 200; ++i) {
                const bool ok = s.set_string("k" + std::to_string(i), text_for(i));
                if (!s.persistent()) {
                    r += "failed_write_returned=" + std::to_string(ok) + "\n";
                    r += "failed_write_reads=" +
                         std::to_string(s.get_string("k" + std::to_string(i)) == text_for(i)) + "\n";
                    break;
                }
                if (!ok) {
                    r += "lost k" + std::to_string(i) + " while on disk\n";
                    break;
                }
                on_disk = i + 1;
            }
            r += "on_disk=" + std::to_string(on_disk) + "\n";
            r +=
                "logged=" +
                std::to_string(logged({"Preferences: cannot store \"k", file.string(), "will not persist"})) +
                "\n";
            r += "best=" + std::to_string(s.get_int("best_spring", -1)) + "\n";
            r += "uniqueID=" + s.get_string("uniqueID") + "\n";
            bool earlier = true;
            for (int i = 0; i < on_disk; ++i)
                earlier = earlier && s.get_string("k" + std::to_string(i)) == text_for(i);
            r += "earlier=" + std::to_string(earlier) + "\n";
            r += "set_after=" + std::to_string(s.set_int("best_spring", 100)) + "\n";
            r += "best_after=" + std::to_string(s.get_int("best_spring", -1)) + "\n";
            return r;
        },
        false);
    EXPECT_THAT(out, HasSubstr("open=\n"));
    EXPECT_THAT(out, HasSubstr("failed_write_returned=1\nfailed_write_reads=1\n"));
    EXPECT_THAT(out, HasSubstr("logged=1\n"));
    EXPECT_THAT(out, HasSubstr("best=40\nuniqueID=ключ\nearlier=1\n"));
    EXPECT_THAT(out, HasSubstr("set_after=1\nbest_after=100\n"));
    const auto at = out.find("on_disk=");
    ASSERT_NE(at, std::string::npos) << out;
    const int on_disk = std::stoi(out.substr(at + 8));
    EXPECT_GT(on_disk, 3);    // the limit left room for a few
    EXPECT_LT(on_disk, 200);  // and was reached

    // the next run, with room again: the file opens as it is and holds every completed write
    PreferenceStore s;
    EXPECT_EQ(s.open(file), "");
    EXPECT_EQ(s.get_int("best_spring"), 40);  // the change made in memory did not persist
    EXPECT_EQ(s.get_string("uniqueID"), "ключ");
    for (int i = 0; i < on_disk; ++i) EXPECT_EQ(s.get_string("k" + std::to_string(i)), text_for(i)) << i;
}

}  // namespace
}  // namespace platform
