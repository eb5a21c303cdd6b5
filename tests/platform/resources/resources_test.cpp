/*
 * Runs resource lookup against real files in a temporary directory. A resource is named by a
 * relative path without its extension, and the folders are tried in order until one has it:
 * mounted packages, then added folders, then those given to the constructor. The tests put the
 * same name in several folders with different texts, so the text that comes back shows which
 * folder won. Failures arrive as ResourceError, and the tests compare its message because it must
 * name the file and the reason.
 */
#include "platform/resources/resources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace platform {
namespace {
namespace fs = std::filesystem;

// Two content folders under a fresh temporary directory: `shipped` and `extra`.
class ResourcesTest : public ::testing::Test {
protected:
    // The process id and test name keep tests that run at the same time apart. Whatever an earlier
    // run left under the same name is removed first, so each test starts with two empty folders.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("mr_resources_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(shipped());
        fs::create_directories(extra());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path shipped() const { return root_ / "content"; }
    fs::path extra() const { return root_ / "mods"; }
    // The stream is a temporary, so the file is flushed and closed before the next statement can
    // read it. Opening it truncates, which lets a test replace a file by writing it again; binary
    // mode keeps the bytes as given.
    static void write(const fs::path& file, std::string_view text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Only ResourceError is turned into text; another exception escapes and fails the test. When
    // nothing is thrown, the result contains none of the fragments the tests search for, so a
    // missing error fails the check too.
    static std::string error_of(const std::function<void()>& f) {
        try {
            f();
        } catch (const ResourceError& e) {
            return e.what();
        }
        return "no error";
    }
    fs::path root_;
};

TEST_F(ResourcesTest, AddedFoldersAreSearchedBeforeTheShippedOne) {
    write(shipped() / "midi/Spring.txt", "shipped spring");
    write(shipped() / "loc.txt", "<body/>");
    write(extra() / "midi/Spring.txt", "modded spring");
    Resources res({shipped()});
    res.add_folder(extra());
    EXPECT_EQ(res.load_text("midi/Spring"), "modded spring");
    EXPECT_EQ(res.load_text("loc"), "<body/>");
    EXPECT_TRUE(res.exists("loc"));
    EXPECT_FALSE(res.exists("midi"));  // a folder, not a text resource

    fs::create_directories(root_ / "second");
    res.add_folder(root_ / "second");  // after the first added folder, before the shipped one
    EXPECT_EQ(res.folders(), (std::vector<fs::path>{extra(), root_ / "second", shipped()}));
    EXPECT_NE(error_of([&] { res.add_folder(root_ / "nowhere"); }).find("is not a directory"),
              std::string::npos);
}

TEST_F(ResourcesTest, MountedPackagesAreSearchedFirstUntilUnmounted) {
    write(shipped() / "midi/Spring.txt", "shipped spring");
    write(extra() / "midi/Spring.txt", "modded spring");
    write(root_ / "package/midi/Spring.txt", "packaged spring");
    // Raw files lie under a "raw" subfolder, which callers of raw_file leave out of the name.
    write(root_ / "package/raw/AssetBundles/Linux/info.json", "{}");
    Resources res({shipped()});
    res.mount_package(root_ / "package");
    res.add_folder(extra());  // a content folder added later still comes after the package
    EXPECT_EQ(res.folders(), (std::vector<fs::path>{root_ / "package", extra(), shipped()}));
    EXPECT_EQ(res.load_text("midi/Spring"), "packaged spring");
    EXPECT_EQ(res.raw_file("AssetBundles/Linux/info.json"),
              root_ / "package/raw/AssetBundles/Linux/info.json");
    EXPECT_TRUE(res.unmount_package(root_ / "package"));
    EXPECT_FALSE(res.unmount_package(root_ / "package"));
    EXPECT_FALSE(res.unmount_package(extra()));  // a content folder is no package
    EXPECT_EQ(res.load_text("midi/Spring"), "modded spring");
    EXPECT_NE(error_of([&] { res.mount_package(root_ / "nowhere"); }).find("is not a directory"),
              std::string::npos);
}

TEST_F(ResourcesTest, MissingResourceNamesThePathAndTheFoldersSearched) {
    Resources res({extra(), shipped()});
    std::string message = error_of([&] { res.load_text("midi/Nope"); });
    EXPECT_NE(message.find("\"midi/Nope\" not found"), std::string::npos) << message;
    EXPECT_NE(message.find("midi/Nope.txt"), std::string::npos) << message;
    // The folders are listed in search order, here the order given to the constructor.
    EXPECT_NE(message.find(extra().string() + ", " + shipped().string()), std::string::npos) << message;
    EXPECT_FALSE(res.try_load_text("midi/Nope"));
    EXPECT_FALSE(res.exists("midi/Nope"));
}

TEST_F(ResourcesTest, TextIsCheckedUtf8WithoutByteOrderMark) {
    // Each invalid case opens with the two good bytes "ab", so the expected offset is always 2:
    // the place where the bad sequence starts, even when the fault shows only at its end. The
    // bytes are passed as a C string, so a case cannot contain a zero byte.
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"Победа 🎵", true},
        {"\xEF\xBB\xBFloc", true},      // the mark is dropped
        {"ab\xC0\xAF", false},          // overlong '/'
        {"ab\xED\xA0\x80", false},      // a surrogate
        {"ab\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"ab\xE2\x82", false},          // cut short at the end
        {"ab\x80", false},              // a lone continuation byte
    };
    Resources res({shipped()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        write(shipped() / "t.txt", c.bytes);
        if (c.valid) {
            std::string expected = c.bytes;
            if (expected.starts_with("\xEF\xBB\xBF")) expected.erase(0, 3);
            EXPECT_EQ(res.load_text("t"), expected);
        } else {
            EXPECT_EQ(error_of([&] { res.load_text("t"); }),
                      (shipped() / "t.txt").string() + " is not valid UTF-8 (at byte 2)");
        }
    }
}

TEST_F(ResourcesTest, BrokenFilesNameTheFileAndTheReason) {
    // A directory that bears the name of a text file: loading must say why it fails, while exists
    // just answers false.
    fs::create_directories(shipped() / "odd.txt");
    Resources res({shipped()});
    EXPECT_NE(error_of([&] {
                  res.load_text("odd");
              }).find((shipped() / "odd.txt").string() + " is not a regular file"),
              std::string::npos);
    EXPECT_FALSE(res.exists("odd"));

    write(shipped() / "locked.txt", "secret");
    fs::permissions(shipped() / "locked.txt", fs::perms::none);
    if (::geteuid() != 0) {  // root reads it anyway
        EXPECT_NE(error_of([&] {
                      res.load_text("locked");
                  }).find("cannot read " + (shipped() / "locked.txt").string()),
                  std::string::npos);
    }
    // Reached even if the check above fails, since EXPECT does not leave the test.
    fs::permissions(shipped() / "locked.txt", fs::perms::owner_all);
}

TEST_F(ResourcesTest, PathsOutsideTheContentFoldersAreRefused) {
    // This file really exists where "../secret" would lead from the shipped folder, so the refusal
    // must come from the path's form and not from a missing file.
    write(root_ / "secret.txt", "no");
    Resources res({shipped()});
    for (const char* path :
         {"../secret", "/etc/passwd", "midi//Spring", "", "midi\\Spring", "./loc", "midi/"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(error_of([&] { res.load_text(path); }).find("invalid resource path"), std::string::npos);
    }
}

TEST_F(ResourcesTest, LoadAllTextsIsRecursiveSortedAndTheFirstFolderWins) {
    write(shipped() / "CustomCode/VoxEvents.txt", "shipped events");
    write(shipped() / "CustomCode/EventManager.txt", "manager");
    write(shipped() / "CustomCode/deep/Inner.txt", "inner");
    write(shipped() / "CustomCode/picture.png", "not text");
    write(shipped() / "Other/x.txt", "elsewhere");
    write(extra() / "CustomCode/VoxEvents.txt", "modded events");
    Resources res({extra(), shipped()});

    // A trailing slash is accepted for a folder here, though load_text refuses one.
    auto all = res.load_all_texts("CustomCode/");
    std::vector<std::pair<std::string, std::string>> got;
    for (auto& r : all) got.emplace_back(r.path, r.text);
    // The order is by character code, where capitals precede small letters: "VoxEvents" comes
    // before "deep/Inner". "VoxEvents" appears once although two folders have it, and the picture
    // is left out.
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, std::string>>{{"CustomCode/EventManager", "manager"},
                                                                {"CustomCode/VoxEvents", "modded events"},
                                                                {"CustomCode/deep/Inner", "inner"}}));
    // The empty name stands for the whole content: three texts under CustomCode, with the doubled
    // one counted once, and Other/x make four.
    EXPECT_EQ(res.load_all_texts("").size(), 4u);
    EXPECT_TRUE(res.load_all_texts("Nowhere").empty());
}

TEST_F(ResourcesTest, EachRawFileIsTakenFromTheFirstFolderThatHasIt) {
    write(extra() / "raw/vox_project.txt", "modded project");
    write(shipped() / "raw/vox_project.txt", "shipped project");
    write(shipped() / "raw/vox_builds.txt", "shipped builds");
    Resources res({shipped()});
    res.add_folder(extra());
    EXPECT_EQ(res.raw_file("vox_project.txt"), extra() / "raw/vox_project.txt");
    EXPECT_EQ(res.raw_file("vox_builds.txt"), shipped() / "raw/vox_builds.txt");  // not in the mod
    // in no folder: the shipped place, so that reading it fails with that name
    EXPECT_EQ(res.raw_file("app_config.json"), shipped() / "raw/app_config.json");
    EXPECT_TRUE(res.raw_file("vox_builds.txt").is_absolute());
    EXPECT_NE(error_of([&] { res.raw_file("../secret.txt"); }), "no error");
    // Slashes stay as they are, while the space becomes %20 and "#" becomes %23, as it would
    // otherwise begin a URL fragment. Other letters are escaped byte by byte in UTF-8, so "ф"
    // gives the two escapes %D1%84.
    EXPECT_EQ(file_url("/tmp/a b/файл#1.txt"), "file:///tmp/a%20b/%D1%84%D0%B0%D0%B9%D0%BB%231.txt");
}

TEST_F(ResourcesTest, FindFileForOtherKindsOfResource) {
    write(extra() / "Image/checkbox_true.png", "png");
    write(shipped() / "Image/checkbox_true.png", "png");
    Resources res({extra(), shipped()});
    // The caller supplies the extension, dot included, and gets a path rather than the content.
    EXPECT_EQ(res.find_file("Image/checkbox_true", ".png"), extra() / "Image/checkbox_true.png");
    EXPECT_FALSE(res.find_file("Image/checkbox_false", ".png"));
}

TEST_F(ResourcesTest, SharedTextsStayUntilReleasedUnused) {
    write(shipped() / "loc.txt", "first");
    Resources res({shipped()});
    auto a = res.shared_text("loc");
    auto b = res.shared_text("loc");
    EXPECT_EQ(a.get(), b.get());
    write(shipped() / "loc.txt", "second");
    EXPECT_EQ(res.assets().release_unused(), 0u);  // still held here
    // The file already says "second", but the cached entry answers without reading it again. The
    // pointer returned here is a temporary, so it does not keep the text alive past this line.
    EXPECT_EQ(*res.shared_text("loc"), "first");
    a.reset();
    b.reset();
    // With both pointers reset the cache is the only holder, so the entry goes and the next
    // request reads the file anew.
    EXPECT_EQ(res.assets().release_unused(), 1u);
    EXPECT_EQ(*res.shared_text("loc"), "second");
    EXPECT_THROW(res.shared_text("missing"), ResourceError);
    // The stored type is const std::string, and the type is part of the key, so the const is
    // needed to ask about the right entry. A failed load must leave none behind.
    EXPECT_FALSE(res.assets().contains<const std::string>("missing"));
}

}  // namespace
}  // namespace platform
