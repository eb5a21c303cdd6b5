/*
 * Exercises a typed key-value store kept in an SQLite file, mostly by writing through one store
 * object, destroying it and reading the same path through another, so the values can only come
 * from disk. The failure tests first spoil the file or its folder, then compare what open()
 * returns, what the log holds and which bytes remain. After either kind of failure the store is
 * expected to stay usable, on a fresh file or in memory, while open() returns a non-empty text
 * saying what happened. Read-only cases run in a forked child that reports back as text.
 */
#include "platform/prefs/preference_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/base/settings.h"
#include "prefs_test_util.h"

namespace platform {
namespace {
using namespace prefs_test;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using PreferenceStoreTest = ScratchTest;

// The 255 bytes hold each value from 1 to 255 once, so control characters, both kinds of quote and
// sequences that are not valid UTF-8 are covered. Zero is left out, so the text has no terminator
// inside it.
std::string binaryish() {
    std::string s;
    for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
    return s;
}

// Adds whole lines until the text reaches 102400 bytes, so the result can end slightly above that.
// Each line carries the length so far, which makes the lines differ, and repeated calls give
// identical bytes.
std::string big_text() {
    std::string s;
    while (s.size() < 100 * 1024)
        s += "Строка " + std::to_string(s.size()) + " with 'quotes', \"quotes\"; and more\n";
    return s;
}

// Keys and texts that would break SQL built by concatenation, or a store that assumes ASCII.
const std::vector<std::string> awkward = {
    "",
    "plain",
    "it's",
    "say \"hi\"",
    "a;b;c",
    "x'); DROP TABLE prefs; --",
    "Кириллица: лучший результат",
    binaryish(),
    big_text(),
};

TEST_F(PreferenceStoreTest, EveryTypeRoundTripsAndSurvivesReopening) {
    const std::vector<std::int32_t> ints = {
        0, 1, -1, 100, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    // The list mixes values that a detour through decimal text or double could disturb: 0.1f has
    // no exact binary form, 1e-45f becomes the smallest subnormal, and infinity has no ordinary
    // digits.
    const std::vector<float> floats = {0.0f,      -0.0f,   0.5f,   0.1f,
                                       -3.25e-7f, 3.4e38f, 1e-45f, std::numeric_limits<float>::infinity()};
    // Runs twice, on the store that wrote the values and on one reopened from the file. The
    // defaults 7, 7.0f, "default" and -5 match no stored value, so a lost key fails instead of
    // passing by luck.
    auto check = [&](const PreferenceStore& s) {
        for (std::size_t i = 0; i < ints.size(); ++i)
            EXPECT_EQ(s.get_int("int" + std::to_string(i), 7), ints[i]);
        for (std::size_t i = 0; i < floats.size(); ++i) {
            float f = s.get_float("float" + std::to_string(i), 7.0f);
            EXPECT_EQ(f, floats[i]);
            // -0.0f == 0.0f is true, so the comparison above cannot notice a lost minus sign.
            EXPECT_EQ(std::signbit(f), std::signbit(floats[i]));
        }
        // NaN is unequal even to itself, so it cannot sit in the list that is compared with
        // EXPECT_EQ.
        EXPECT_TRUE(std::isnan(s.get_float("nan", 7.0f)));
        // Each awkward text is tried in both roles, as the value under a plain key and as a key
        // whose value is its index. For example "it's" is stored under "text2" and, as a key,
        // holds 2.
        for (std::size_t i = 0; i < awkward.size(); ++i) {
            EXPECT_EQ(s.get_string("text" + std::to_string(i), "default"), awkward[i]) << "value " << i;
            EXPECT_EQ(s.get_int(awkward[i], -5), static_cast<int>(i)) << "key " << i;
        }
    };
    const fs::path file = dir / "preferences.sqlite3";
    {
        PreferenceStore s;
        ASSERT_EQ(s.open(file), "");
        EXPECT_TRUE(s.persistent());
        EXPECT_EQ(s.path(), file);
        for (std::size_t i = 0; i < ints.size(); ++i)
            ASSERT_TRUE(s.set_int("int" + std::to_string(i), ints[i]));
        for (std::size_t i = 0; i < floats.size(); ++i)
            ASSERT_TRUE(s.set_float("float" + std::to_string(i), floats[i]));
        ASSERT_TRUE(s.set_float("nan", std::numeric_limits<float>::quiet_NaN()));
        for (std::size_t i = 0; i < awkward.size(); ++i) {
            ASSERT_TRUE(s.set_string("text" + std::to_string(i), awkward[i]));
            ASSERT_TRUE(s.set_int(awkward[i], static_cast<int>(i)));
        }
        check(s);
    }  // no save(): every set is already on disk
    // The first store was destroyed at the end of the block, so nothing it held in memory can
    // answer these reads.
    PreferenceStore again;
    ASSERT_EQ(again.open(file), "");
    check(again);
}

TEST_F(PreferenceStoreTest, AbsentKeysAndOtherTypesReadAsTheDefault) {
    PreferenceStore s;
    EXPECT_EQ(s.get_int("best_spring", 3), 3);  // not open yet: defaults, and sets refuse
    EXPECT_FALSE(s.set_int("best_spring", 1));
    ASSERT_EQ(s.open(dir / "p.sqlite3"), "");
    EXPECT_EQ(s.get_int("best_spring"), 0);
    EXPECT_EQ(s.get_float("music_vol", 0.5f), 0.5f);
    EXPECT_EQ(s.get_string("uniqueID", "none"), "none");
    EXPECT_FALSE(s.has_key("best_spring"));

    s.set_int("i", 5);
    s.set_float("f", 2.5f);
    s.set_string("s", "12");
    // The stored int 5 is not widened to 5.0, and below the float 2.5 is not cut to 2: a read of
    // another type gives the caller's default.
    EXPECT_EQ(s.get_float("i", -1.0f), -1.0f);
    EXPECT_EQ(s.get_string("i", "d"), "d");
    EXPECT_EQ(s.get_int("f", -1), -1);
    EXPECT_EQ(s.get_string("f", "d"), "d");
    EXPECT_EQ(s.get_int("s", -1), -1);  // a text of digits is still a text
    EXPECT_EQ(s.get_float("s", -1.0f), -1.0f);

    s.set_string("i", "now a text");  // a set replaces the value whatever its type
    // A key has one value, not one per type. If the old 5 were still kept beside the text, this
    // read would return it.
    EXPECT_EQ(s.get_int("i", -1), -1);
    EXPECT_EQ(s.get_string("i"), "now a text");
}

TEST_F(PreferenceStoreTest, HasDeleteAndDeleteAllLastAcrossReopening) {
    const fs::path file = dir / "p.sqlite3";
    {
        PreferenceStore s;
        ASSERT_EQ(s.open(file), "");
        // Four keys let the two removals be told apart: "a" goes by delete_key, and "b", "c" and
        // "d" remain for delete_all in the next store.
        for (auto key : {"a", "b", "c", "d"}) s.set_int(key, 1);
        EXPECT_TRUE(s.has_key("a"));
        EXPECT_TRUE(s.delete_key("a"));
        // Deleting a key that does not exist counts as success, so callers need not ask has_key
        // first.
        EXPECT_TRUE(s.delete_key("never there"));
        EXPECT_FALSE(s.has_key("a"));
        EXPECT_TRUE(s.has_key("b"));
    }
    {
        PreferenceStore s;
        ASSERT_EQ(s.open(file), "");
        EXPECT_FALSE(s.has_key("a"));
        EXPECT_TRUE(s.has_key("d"));
        EXPECT_TRUE(s.delete_all());
        EXPECT_FALSE(s.has_key("b"));
        // Written after delete_all and not removed by it, which shows at the last reopening that
        // the deletion was finished before this set and does not come back later.
        s.set_int("after", 2);
    }
    PreferenceStore s;
    ASSERT_EQ(s.open(file), "");
    for (auto key : {"a", "b", "c", "d"}) EXPECT_FALSE(s.has_key(key)) << key;
    EXPECT_EQ(s.get_int("after"), 2);
}

// Readers that keep what they read check the change count: every change moves it, reads do not.
TEST_F(PreferenceStoreTest, TheChangeCountMovesWithEveryChangeAndNoRead) {
    PreferenceStore s;
    ASSERT_EQ(s.open(dir / "c.sqlite3"), "");
    // The baseline is taken after open(), so the first comparison measures set_int alone.
    std::uint64_t last = s.changes();
    // The order matters: delete_key needs the "a" set by the first entry, delete_all needs "b" and
    // "c" still present, and the final open needs the close before it.
    const std::vector<std::function<void()>> changes = {
        [&] { s.set_int("a", 1); },         [&] { s.set_float("b", 2); }, [&] { s.set_string("c", "x"); },
        [&] { s.delete_key("a"); },         [&] { s.delete_all(); },      [&] { s.close(); },
        [&] { s.open(dir / "c.sqlite3"); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        // Only growth is required, not a step of exactly one, so a change may move the count by
        // more.
        EXPECT_GT(s.changes(), last) << i;
        last = s.changes();
        // These reads also run right after close(), when the store has no file; even then they
        // must leave the count as it is.
        s.get_int("a");
        s.has_key("b");
        s.get_string("c");
        EXPECT_EQ(s.changes(), last) << i;
    }
}

TEST_F(PreferenceStoreTest, DefaultFileIsInTheDataFolderUnlessTheSettingNamesOne) {
    // Settings are reached through free functions and not through the store, so the test clears
    // this one before relying on its absence and unsets both at the end.
    settings::unset("prefs_file");
    settings::set("data_dir", (dir / "data").string());
    EXPECT_EQ(PreferenceStore::default_path(), dir / "data" / "preferences.sqlite3");
    {
        PreferenceStore s;
        // Nothing in the test has created the "data" folder, so open() has to make the missing
        // parent folder as well as the file.
        ASSERT_EQ(s.open(), "");
        EXPECT_EQ(s.path(), dir / "data" / "preferences.sqlite3");
        s.set_int("isVibrate", 1);
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "data" / "preferences.sqlite3"));

    settings::set("prefs_file", (dir / "elsewhere" / "mine.db").string());
    {
        PreferenceStore s;
        ASSERT_EQ(s.open(), "");
        EXPECT_EQ(s.path(), dir / "elsewhere" / "mine.db");
        // The setting switches to a separate store; values from the default file are not carried
        // over.
        EXPECT_FALSE(s.has_key("isVibrate"));
        s.set_int("isVibrate", 0);
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "elsewhere" / "mine.db"));
    settings::unset("prefs_file");
    settings::unset("data_dir");
}

// A file the store cannot read is kept, byte for byte, under another name, and a fresh store starts.
struct BadFile {
    // Also names the case's own folder under the scratch folder, so it must be unique in the table
    // and usable as a file name.
    const char* name;
    const char* reason;                                            // expected in the error text
    std::function<std::string(const fs::path& file)> make;         // returns the bytes to be kept
    std::function<std::string(const fs::path& moved)> kept_bytes;  // reads them back where they went
};

// More than 100 KiB of text is larger than any single SQLite page, so the file spans several pages
// and halving it loses some. The store is closed when the function returns, before the caller
// touches the file.
std::string make_store_with_big_text(const fs::path& file) {
    PreferenceStore s;
    s.open(file);
    s.set_string("default_storage_configs", big_text());
    for (int i = 0; i < 50; ++i) s.set_int("key" + std::to_string(i), i);
    return {};
}

const std::vector<BadFile> bad_files = {
    {"garbage", "not a database",
     [](const fs::path& file) {
         std::string bytes;
         for (int i = 0; i < 200; ++i)
             bytes += "this is a saved game of another program, line " + std::to_string(i) + "\n";
         write_bytes(file, bytes);
         return bytes;
     },
     [](const fs::path& moved) { return read_bytes(moved); }},
    {"truncated", "malformed",
     [](const fs::path& file) {
         make_store_with_big_text(file);
         // Were data still in the log, the halved main file would not be the whole store, and the
         // bytes compared later would miss part of it.
         EXPECT_FALSE(fs::exists(file.string() + "-wal"));  // closing folds the log into the file
         // The first half keeps the valid header, so the file still passes as a database and fails
         // as "malformed" instead of "not a database".
         fs::resize_file(file, fs::file_size(file) / 2);
         return read_bytes(file);
     },
     [](const fs::path& moved) { return read_bytes(moved); }},
    {"folder", "folder",
     [](const fs::path& file) {
         // Here a folder occupies the store's own path. The note inside shows that it is moved
         // with its contents.
         fs::create_directories(file);
         write_bytes(file / "note.txt", "keep me");
         return std::string("keep me");
     },
     [](const fs::path& moved) { return read_bytes(moved / "note.txt"); }},
};

TEST_F(PreferenceStoreTest, UnreadableFileIsMovedAsideWithItsBytesAndAFreshStoreWorks) {
    for (const auto& bad : bad_files) {
        SCOPED_TRACE(bad.name);
        const fs::path file = dir / bad.name / "preferences.sqlite3";
        fs::create_directories(file.parent_path());
        const std::string original = bad.make(file);
        // Making the bad file can itself open a store, so the history is emptied to let only the
        // lines of the open below count.
        Log::instance().clear_history();

        PreferenceStore s;
        // A non-empty return does not mean the store is unusable here: it reports the move, and
        // the checks further down write through the same object.
        const std::string error = s.open(file);
        EXPECT_THAT(error, HasSubstr(file.string()));
        EXPECT_THAT(error, HasSubstr(bad.reason));
        // An assertion, since the later checks read from this path.
        ASSERT_THAT(s.moved_aside().string(), StartsWith(file.string() + ".corrupt-"));
        EXPECT_THAT(error, HasSubstr(s.moved_aside().string()));
        // The space after the path matters. The moved name begins with the same text followed by
        // ".corrupt-", so without the space a line holding only the new name would also match.
        EXPECT_TRUE(logged({file.string() + " ", s.moved_aside().string(), bad.reason}));
        EXPECT_EQ(bad.kept_bytes(s.moved_aside()), original);

        EXPECT_TRUE(s.persistent());
        // The truncated case did write "key1" before its file was cut, so finding it would mean
        // old content leaked into the fresh store.
        EXPECT_FALSE(s.has_key("key1"));
        EXPECT_TRUE(s.set_int("after", 7));
        s.close();
        // An empty result the second time shows that the replacement on disk is a sound store and
        // no second move is needed.
        ASSERT_EQ(s.open(file), "");
        EXPECT_EQ(s.get_int("after"), 7);
    }
}

TEST_F(PreferenceStoreTest, SecondMoveAsideInTheSameSecondGetsItsOwnName) {
    const fs::path file = dir / "preferences.sqlite3";
    std::vector<fs::path> moved;
    for (const char* bytes : {"first garbage", "second garbage"}) {
        // In the second round this overwrites the fresh database the first round left at the same
        // path, so a second move is needed.
        write_bytes(file, std::string(bytes) + std::string(600, '!'));
        PreferenceStore s;
        s.open(file);
        moved.push_back(s.moved_aside());
    }
    // The rounds run back to back, so a name made from the time alone would very likely repeat,
    // and the first garbage would be replaced by the second.
    ASSERT_NE(moved[0], moved[1]);
    EXPECT_THAT(read_bytes(moved[0]), StartsWith("first garbage"));
    EXPECT_THAT(read_bytes(moved[1]), StartsWith("second garbage"));
}

// Where the store cannot write, it keeps the readable values in memory and leaves the file alone.
struct ReadOnlyPlace {
    const char* name;
    // Decides the expected values too: stored ones when a file was prepared, the defaults when
    // not.
    bool file_exists;
    // file_mode is applied only when file_exists is true.
    fs::perms folder_mode, file_mode;
};

TEST_F(PreferenceStoreTest, ReadOnlyLocationWorksInMemoryAndLeavesTheFileAlone) {
    using fs::perms;
    // Lets everyone list and enter the folder but create nothing in it.
    const perms r_x = perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                      perms::others_read | perms::others_exec;
    const perms r = perms::owner_read | perms::group_read | perms::others_read;
    // In the first case the owner may write the file but cannot create SQLite's side files next to
    // it; in the last, side files could be created but the file itself cannot be written.
    const std::vector<ReadOnlyPlace> places = {
        {"folder read-only, file present", true, r_x, r | perms::owner_write},
        {"folder read-only, no file yet", false, r_x, perms::none},
        {"file read-only in a writable folder", true, perms::all, r},
    };
    fs::permissions(dir, r_x | perms::owner_all);  // the unprivileged child must reach inside
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        // The distance from the first element is the index, so the cases use folders "0", "1" and
        // "2".
        const fs::path folder = dir / std::to_string(&place - places.data());
        const fs::path file = folder / "preferences.sqlite3";
        fs::create_directories(folder);
        if (place.file_exists) {
            PreferenceStore s;
            ASSERT_EQ(s.open(file), "");
            s.set_int("best_japan", 42);
            s.set_string("uniqueID", "Ключ 'a'");
            s.close();
            fs::permissions(file, place.file_mode);
        }
        // Comes after the file is prepared, because creating a file needs a writable folder.
        fs::permissions(folder, place.folder_mode);
        const std::string before = place.file_exists ? read_bytes(file) : "";

        // The child leaves through _exit, so a failed expectation inside it would never reach the
        // test report. It returns its findings as lines of text, and the parent checks those.
        std::string out = run_in_child(
            [&] {
                PreferenceStore s;
                std::string error = s.open(file);
                std::string result = "error=" + error + "\n";
                result += "logged=" + std::to_string(logged({file.string(), "will not persist"})) + "\n";
                result += "persistent=" + std::to_string(s.persistent()) + "\n";
                result += "best_japan=" + std::to_string(s.get_int("best_japan", -1)) + "\n";
                result += "uniqueID=" + s.get_string("uniqueID", "-") + "\n";
                // A set succeeds even without a writable file, and the next read must give the new
                // 0 and not the default -1.
                result += "set=" + std::to_string(s.set_int("sound", 0)) + "\n";
                result += "sound=" + std::to_string(s.get_int("sound", -1)) + "\n";
                return result;
            },
            true);
        EXPECT_THAT(out, HasSubstr("error=Preferences: cannot write " + file.string()));
        EXPECT_THAT(out, HasSubstr("changes will not persist"));
        EXPECT_THAT(out, HasSubstr("logged=1\n"));
        EXPECT_THAT(out, HasSubstr("persistent=0\n"));
        EXPECT_THAT(out, HasSubstr(place.file_exists ? "best_japan=42\n" : "best_japan=-1\n"));
        EXPECT_THAT(out, HasSubstr(place.file_exists ? "uniqueID=Ключ 'a'\n" : "uniqueID=-\n"));
        EXPECT_THAT(out, HasSubstr("set=1\nsound=0\n"));
        if (place.file_exists) {
            // Compared after the child's set, so this shows that the change stayed in memory.
            EXPECT_EQ(read_bytes(file), before);
        }
        std::vector<fs::path> files;  // nothing moved aside, no stray log or index left behind
        for (auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
        EXPECT_EQ(files, place.file_exists ? std::vector<fs::path>{file} : std::vector<fs::path>{});
    }
}

}  // namespace
}  // namespace platform
