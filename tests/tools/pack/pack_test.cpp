/*
 * Packs a small folder, then loads the result through the game's own PackageCache and compares
 * scene names, checksum and file contents, so that the writer and the reader are held to one
 * format. SetUp builds a fresh tree for each test with three files that belong in a package and
 * one under raw/AssetBundles that does not. A cache request is polled until it is done, and only
 * then is its package read.
 */
#include "tools/pack/pack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/packages/package.h"
#include "platform/packages/package_cache.h"
#include "support/log_and_files.h"

namespace tools::pack {
namespace {

using platform::testing::read_file;
using platform::testing::write_file;
namespace fs = std::filesystem;

class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time in separate
        // processes out of each other's folders.
        root_ = fs::temp_directory_path() / ("mr_pack_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        write_file(level() / "midi/Tundra.txt", "track");
        write_file(level() / "maps/state_groundTundra.txt", "RRLL");
        // The length is passed because the text holds zero bytes: without it the string would end
        // after "OggS". Four letters, two zeros and \x02 make 7.
        write_file(level() / "audio/Tundra.ogg", std::string("OggS\0\0\x02", 7));
        write_file(level() / "raw/AssetBundles/Linux/package", "an older package");  // not packed again
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path level() const { return root_ / "level"; }
    fs::path root_;
};

TEST_F(PackTest, PacksTheFolderWithItsScenesAndDescribesThePackage) {
    const auto r = make_pack({level(), root_ / "out", {"menu", "loading"}, 3});
    EXPECT_EQ(r.files, 3u);
    const auto info = nlohmann::ordered_json::parse(read_file(root_ / "out/info.json"));
    // The whole text is compared, so the order of the keys counts. ordered_json keeps the order of
    // the file, where plain json would sort checksum to the front.
    EXPECT_EQ(info.dump(), "{\"size\":" + std::to_string(fs::file_size(root_ / "out/package")) +
                               ",\"version\":3,\"checksum\":" +
                               std::to_string(platform::file_crc32(root_ / "out/package")) + "}");
    EXPECT_EQ(info["checksum"].get<std::uint32_t>(), r.checksum);

    // what the game's cache makes of it
    platform::PackageCache cache(root_ / "cache");
    auto request = cache.load((root_ / "out/package").string(), 3, r.checksum);
    while (!request->is_done()) request->poll();
    ASSERT_TRUE(request->package()) << request->error();
    const auto& pkg = *request->package();
    EXPECT_EQ(pkg.scene_names(), (std::vector<std::string>{"menu", "loading"}));
    EXPECT_EQ(pkg.scene_paths(), (std::vector<std::string>{"scenes/menu", "scenes/loading"}));
    EXPECT_EQ(read_file(pkg.folder() / "maps/state_groundTundra.txt"), "RRLL");
    EXPECT_EQ(read_file(pkg.folder() / "audio/Tundra.ogg"), read_file(level() / "audio/Tundra.ogg"));
    EXPECT_FALSE(fs::exists(pkg.folder() / "raw/AssetBundles"));
    for (const auto& e : fs::directory_iterator(root_ / "out"))  // no temporary file left
        EXPECT_TRUE(e.path().filename() == "package" || e.path().filename() == "info.json") << e.path();
}

TEST_F(PackTest, DefaultsToTheMenuAndVersionOneAndLeavesItsOwnOutputOut) {
    make_pack({level(), level() / "raw/AssetBundles/Linux"});  // straight into the folder it packs
    // The second run finds the first run's package and info.json inside the folder it packs, which
    // is the case under test.
    const auto again = make_pack({level(), level() / "raw/AssetBundles/Linux"});
    EXPECT_EQ(again.files, 3u);  // neither the package nor info.json went in
    EXPECT_EQ(nlohmann::json::parse(read_file(again.info))["version"], 1);
    platform::PackageCache cache(root_ / "cache");
    auto request = cache.load(again.package.string(), 1, again.checksum);
    while (!request->is_done()) request->poll();
    ASSERT_TRUE(request->package()) << request->error();
    EXPECT_EQ(request->package()->scene_names(), std::vector<std::string>{"menu"});
}

TEST_F(PackTest, RefusesAMissingFolderAndBadSceneNames) {
    EXPECT_THROW(make_pack({root_ / "nowhere", root_ / "out"}), std::runtime_error);
    EXPECT_THROW(make_pack({level(), root_ / "out", {"scenes/menu"}}), std::runtime_error);
    EXPECT_THROW(make_pack({level(), root_ / "out", {""}}), std::runtime_error);
    // A refused call leaves no package behind, not even a partial one.
    EXPECT_FALSE(fs::exists(root_ / "out/package"));
}

}  // namespace
}  // namespace tools::pack
