/*
 * Checks how PackageCache fetches a package by copy or download, verifies it, unpacks it and keeps
 * it under an address and a version. load() returns a request: a cached package is ready at once,
 * while a fetch moves forward only as poll() is called, until package() or error() holds the
 * outcome. The fixture writes a small package before each test and gives it a cache folder of its
 * own. Many cases then inspect that folder directly, because a failed or dropped request must
 * leave no file in it. The engine test reaches the same cache through PackageSystem, where frames
 * do the polling, and the last test puts a faulty proxy in the way.
 */
#include "platform/packages/package_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "platform/base/log.h"
#include "platform/net/local_http_server.h"
#include "platform/packages/package.h"
#include "platform/packages/package_system.h"
#include "support/fault_proxy.h"
#include "support/log_and_files.h"

namespace platform {
namespace {

using platform::testing::read_file;
using platform::testing::write_file;
namespace fs = std::filesystem;

// A content folder, a package made of it and a cache, all under a fresh temporary folder.
class PackageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::instance().set_echo_to_stderr(false);
        // The process id and the test name together make the folder unique, and removing it first
        // clears what an earlier run with the same id may have left.
        root_ = fs::temp_directory_path() / ("mr_packages_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        write_file(content() / "midi/Tundra.txt", "tempo 120\n" + std::string(3000, 'n'));
        write_file(content() / "maps/state_groundTundra.txt", "RRLLRRLL");
        write_file(content() / "raw/note.json", "{}");
        // The package is written last, since it is made from the content files above. Its size and
        // checksum are kept for the tests to compare with.
        written_ = write_package({content(), {"scenes/menu"}}, package());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path content() const { return root_ / "content"; }
    fs::path package() const { return root_ / "out/package"; }
    fs::path cache_dir() const { return root_ / "cache"; }
    // Every regular file under the cache: a failed request must leave none.
    std::vector<fs::path> cached_files() const {
        std::vector<fs::path> files;
        // The iterator throws if the folder doesn't exist, so call this only once a cache has been
        // set up there. Folders are skipped, so an empty one left behind doesn't count.
        for (const auto& e : fs::recursive_directory_iterator(cache_dir()))
            if (e.is_regular_file()) files.push_back(e.path());
        return files;
    }
    // Polls until done; the progress seen after each poll.
    static std::vector<float> finish(PackageRequest& r, std::chrono::milliseconds pause = {}) {
        std::vector<float> seen;
        // The bound ends the loop even if the request never finishes, so callers must still check
        // the outcome. A pause gives a download's other threads time to work; without one a fast
        // loop could use up its turns before the bytes arrive.
        for (int i = 0; i < 100000 && !r.is_done(); ++i) {
            r.poll();
            seen.push_back(r.progress());
            if (pause.count()) std::this_thread::sleep_for(pause);
        }
        return seen;
    }

    fs::path root_;
    WrittenPackage written_;
};

TEST_F(PackageCacheTest, CopiesALocalPackageWithProgressPerPollThenLoadsItFromTheCache) {
    PackageCache cache(cache_dir());
    // Small steps spread the copy over several polls, so that progress can be watched.
    cache.set_bytes_per_poll(256);
    EXPECT_FALSE(cache.find(package().string()));
    auto r = cache.load(package().string(), 1, written_.checksum);
    EXPECT_FALSE(r->is_done());
    const auto seen = finish(*r);
    ASSERT_TRUE(r->error().empty()) << r->error();
    EXPECT_FALSE(r->from_cache());
    // Rounds up to whole steps: 1000 bytes give (1000 + 255) / 256 = 4 polls, the last one for the
    // remaining 232 bytes.
    const std::size_t copy_polls = (written_.size + 255) / 256;
    ASSERT_GE(seen.size(), copy_polls);
    // Progress must grow strictly while bytes are being copied. Polls after that may do other
    // work, so only the final value is checked for them.
    for (std::size_t i = 1; i < copy_polls; ++i) EXPECT_GT(seen[i], seen[i - 1]) << "poll " << i;
    EXPECT_LT(seen.front(), 0.5f);
    EXPECT_EQ(seen.back(), 1.0f);

    auto pkg = r->package();
    ASSERT_TRUE(pkg);
    EXPECT_EQ(pkg->scene_paths(), std::vector<std::string>{"scenes/menu"});
    EXPECT_EQ(pkg->scene_names(), std::vector<std::string>{"menu"});
    EXPECT_EQ(read_file(pkg->folder() / "maps/state_groundTundra.txt"), "RRLLRRLL");
    EXPECT_EQ(read_file(pkg->folder() / "midi/Tundra.txt"), read_file(content() / "midi/Tundra.txt"));
    // The manifest is part of the archive but must not appear among the unpacked files.
    EXPECT_FALSE(fs::exists(pkg->folder() / package_manifest_entry));
    auto entry = cache.find(package().string());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->version, 1);
    EXPECT_EQ(entry->checksum, written_.checksum);

    // again, also from a second cache on the same folder (the next run of the program)
    PackageCache next_run(cache_dir());
    auto again = next_run.load(package().string(), 1, written_.checksum);
    // No poll has been made, so a cached package has to be complete when load() returns.
    EXPECT_TRUE(again->is_done());
    EXPECT_TRUE(again->from_cache());
    ASSERT_TRUE(again->package());
    EXPECT_EQ(again->package()->scene_names(), std::vector<std::string>{"menu"});
    // Both caches hand out the same unpacked folder; nothing was copied a second time.
    EXPECT_EQ(again->package()->folder(), pkg->folder());
}

TEST_F(PackageCacheTest, DownloadsOverHttpWithProgressAsTheBytesArrive) {
    const std::string bytes = read_file(package());
    testing::LocalHttpServer server([&](const testing::SeenRequest&, testing::HttpReply& reply) {
        reply.send_head(200, bytes.size(), "application/zip");
        // Adding one after the division makes four pieces at most: 1000 bytes give pieces of 251
        // starting at 0, 251, 502 and 753. Plain division could leave a short fifth piece.
        const std::size_t piece = bytes.size() / 4 + 1;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            if (!reply.send_raw(std::string_view(bytes).substr(at, piece))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
    });
    PackageCache cache(cache_dir());
    const std::string url = server.url("/bundles/package");
    auto r = cache.load(url, 3, written_.checksum);
    // Polling every 5 ms against a 60 ms gap between pieces makes it very likely that several
    // polls see a partly finished download.
    const auto seen = finish(*r, std::chrono::milliseconds(5));
    ASSERT_TRUE(r->error().empty()) << r->error();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0 && p < 1; }));
    // Equal neighbours are allowed here, unlike in the copy test, because many polls pass with no
    // new bytes.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_TRUE(r->package());
    EXPECT_EQ(read_file(r->package()->folder() / "maps/state_groundTundra.txt"), "RRLLRRLL");
    EXPECT_EQ(cache.find(url)->version, 3);
    EXPECT_FALSE(cache.find(package().string()));  // cached by its address
    EXPECT_EQ(server.seen().size(), 1u);
    EXPECT_TRUE(cache.load(url, 3, 0)->from_cache());  // CRC 0 asks for no check
    // The count is still one, so the second load was answered without contacting the server.
    EXPECT_EQ(server.seen().size(), 1u);

    // a server error is a request error
    testing::LocalHttpServer missing(
        [](const testing::SeenRequest&, testing::HttpReply& reply) { reply.send(404, "no such package"); });
    auto lost = cache.load(missing.url("/package"), 1, 0);
    finish(*lost, std::chrono::milliseconds(2));
    EXPECT_NE(lost->error().find("HTTP status 404"), std::string::npos) << lost->error();
    EXPECT_FALSE(lost->package());
}

TEST_F(PackageCacheTest, ACrcMismatchIsARequestErrorAndNothingIsCached) {
    // Copying and downloading take different routes to the same check, so both must fail alike.
    for (const bool http : {false, true}) {
        SCOPED_TRACE(http ? "download" : "copy");
        const std::string bytes = read_file(package());
        testing::LocalHttpServer server([&](const testing::SeenRequest&, testing::HttpReply& reply) {
            reply.send(200, bytes, "application/zip");
        });
        PackageCache cache(cache_dir());
        const std::string address = http ? server.url("/package") : package().string();
        // Flipping the lowest bit always gives a different number, for example 10 becomes 11, so
        // the mismatch is certain whatever the package holds.
        auto r = cache.load(address, 1, written_.checksum ^ 1u);
        finish(*r, std::chrono::milliseconds(http ? 2 : 0));
        EXPECT_NE(r->error().find("CRC-32 mismatch: expected " + std::to_string(written_.checksum ^ 1u) +
                                  ", the package has " + std::to_string(written_.checksum)),
                  std::string::npos)
            << r->error();
        EXPECT_FALSE(r->package());
        EXPECT_FALSE(cache.find(address));
        // The archive was fetched in full before the check could fail, so this shows that its file
        // is removed again.
        EXPECT_EQ(cached_files(), std::vector<fs::path>{});
    }
}

TEST_F(PackageCacheTest, ANewVersionIsFetchedAgainAndReplacesTheOldOne) {
    PackageCache cache(cache_dir());
    auto first = cache.load(package().string(), 1, 0);
    finish(*first);
    ASSERT_TRUE(first->package());
    // The unpacked files sit one level below the entry's folder, hence the parent. The path is
    // noted now because the handle is released next.
    const fs::path old_entry = first->package()->folder().parent_path();
    // Releases the package, so that nothing still uses the old entry when the new version replaces
    // it.
    first.reset();

    write_file(content() / "maps/state_groundTundra.txt", "LLLL");
    const auto second_written = write_package({content(), {"scenes/menu", "scenes/loading"}}, package());
    // The source file has changed, but with the same version and no checksum given the cache has
    // no reason to fetch it again.
    auto same_version = cache.load(package().string(), 1, 0);
    EXPECT_TRUE(same_version->from_cache());  // the version says whether it changed
    same_version.reset();

    auto second = cache.load(package().string(), 2, second_written.checksum);
    EXPECT_FALSE(second->from_cache());
    finish(*second);
    ASSERT_TRUE(second->package()) << second->error();
    EXPECT_EQ(read_file(second->package()->folder() / "maps/state_groundTundra.txt"), "LLLL");
    EXPECT_EQ(second->package()->scene_names(), (std::vector<std::string>{"menu", "loading"}));
    EXPECT_EQ(cache.find(package().string())->version, 2);
    EXPECT_FALSE(fs::exists(old_entry));
}

TEST_F(PackageCacheTest, BrokenPackagesAreRequestErrorsAndLeaveNothingBehind) {
    const std::string bytes = read_file(package());
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    // Only the first case pins the detail of the message; the others check its common beginning.
    // Losing a single byte is enough to break a zip archive, because its closing record stands at
    // the very end of the file.
    const Case cases[] = {
        {"not a zip", "this is a text file, not an archive", "not a readable package: Not a zip archive"},
        {"truncated", bytes.substr(0, bytes.size() / 2), "not a readable package: "},
        {"cut by one byte", bytes.substr(0, bytes.size() - 1), "not a readable package: "},
        {"empty", "", "not a readable package: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same path, so a broken package that had been cached by mistake
        // would turn up in the next round as well.
        write_file(root_ / "bad/package", c.bytes);
        PackageCache cache(cache_dir());
        auto r = cache.load((root_ / "bad/package").string(), 1, 0);
        finish(*r);
        EXPECT_NE(r->error().find(c.error), std::string::npos) << r->error();
        EXPECT_FALSE(r->package());
        EXPECT_FALSE(cache.find((root_ / "bad/package").string()));
        EXPECT_EQ(cached_files(), std::vector<fs::path>{});
    }
    PackageCache cache(cache_dir());
    auto missing = cache.load((root_ / "nowhere/package").string(), 1, 0);
    // A source that can't be opened fails inside load() itself, with no poll needed.
    EXPECT_TRUE(missing->is_done());
    EXPECT_NE(missing->error().find("cannot read"), std::string::npos) << missing->error();

    // a package with no scene loads; what to make of that is the caller's
    write_package({content(), {}}, root_ / "sceneless/package");
    auto sceneless = cache.load((root_ / "sceneless/package").string(), 1, 0);
    finish(*sceneless);
    ASSERT_TRUE(sceneless->package()) << sceneless->error();
    EXPECT_TRUE(sceneless->package()->scene_paths().empty());
}

TEST_F(PackageCacheTest, APackageIsWrittenUnderATemporaryNameAndRenamedOnlyWhenComplete) {
    // a folder left by a run that ended while copying
    fs::create_directories(cache_dir() / "0123456789abcdef/1.part-1-1/files");
    // The half-written archive makes this look like an interrupted copy, which creating the cache
    // below must clear away.
    write_file(cache_dir() / "0123456789abcdef/1.part-1-1/package.zip", "half");
    PackageCache cache(cache_dir());
    EXPECT_FALSE(fs::exists(cache_dir() / "0123456789abcdef/1.part-1-1"));
    cache.set_bytes_per_poll(512);

    auto r = cache.load(package().string(), 1, 0);
    // One poll copies at most 512 bytes, less than the package holds, so the request is caught in
    // the middle.
    r->poll();
    ASSERT_FALSE(r->is_done());
    EXPECT_FALSE(cache.find(package().string()));
    const auto half_way = cached_files();
    // At this point the partly copied archive is the only file; nothing has been unpacked yet.
    ASSERT_EQ(half_way.size(), 1u);
    // The folder name starts with the version and carries the .part- mark, which keeps find() from
    // reporting an unfinished package.
    EXPECT_NE(half_way[0].parent_path().filename().string().find("1.part-"), std::string::npos);
    EXPECT_LT(fs::file_size(half_way[0]), written_.size);
    r.reset();  // dropped half way: its folder goes with it
    EXPECT_EQ(cached_files(), std::vector<fs::path>{});

    auto whole = cache.load(package().string(), 1, 0);
    finish(*whole);
    // After success no path may still carry the mark, neither the archive's nor that of an
    // unpacked file.
    for (const auto& file : cached_files())
        EXPECT_EQ(file.string().find(".part-"), std::string::npos) << file;
}

TEST_F(PackageCacheTest, ClearingKeepsOnlyThePackagesStillLoaded) {
    PackageCache cache(cache_dir());
    auto r = cache.load(package().string(), 1, 0);
    finish(*r);
    auto pkg = r->package();
    // With the request gone, pkg is the only handle left, so the refusal below shows that holding
    // the package alone is enough to protect its files.
    r.reset();
    EXPECT_FALSE(cache.clear_all());  // in use
    EXPECT_TRUE(cache.find(package().string()));
    EXPECT_TRUE(fs::exists(pkg->folder() / "midi/Tundra.txt"));
    pkg.reset();
    // The same call succeeds once the last handle is released.
    EXPECT_TRUE(cache.clear_all());
    EXPECT_FALSE(cache.find(package().string()));
    EXPECT_EQ(cached_files(), std::vector<fs::path>{});
}

TEST_F(PackageCacheTest, TheSameFolderAlwaysMakesTheSameBytes) {
    // Writes to another place at a later moment, so neither the output path nor the time of
    // writing may affect the bytes. Checksums that callers store depend on this.
    const auto again = write_package({content(), {"scenes/menu"}}, root_ / "again/package");
    EXPECT_EQ(again.checksum, written_.checksum);
    EXPECT_EQ(again.size, written_.size);
    // Counts the three content files; the manifest isn't included.
    EXPECT_EQ(again.files, 3u);
    EXPECT_EQ(file_crc32(package()), written_.checksum);
    EXPECT_EQ(text_crc32("123456789"), 0xCBF43926u);  // the CRC-32 check value
}

TEST_F(PackageCacheTest, TheEngineMountsALoadedPackageBeforeTheContentFolders) {
    // Uses the same path as a file in the package but other text, so the result of a lookup tells
    // which folder answered.
    write_file(root_ / "shipped/maps/state_groundTundra.txt", "shipped map");
    write_file(root_ / "shipped/loc.txt", "shipped loc");
    Engine engine{std::make_unique<SimClock>(1.0 / 60.0)};
    engine.resources().add_folder(root_ / "shipped");
    auto& packages = engine.system<PackageSystem>();
    packages.set_cache_folder(cache_dir());
    packages.cache().set_bytes_per_poll(1024);
    auto r = packages.load(package().string(), 1, written_.checksum);
    // Asking for a package mounts nothing yet; the shipped file is found until the load has
    // finished.
    EXPECT_EQ(engine.resources().load_text("maps/state_groundTundra"), "shipped map");
    engine.run_frames(1);
    EXPECT_FALSE(r->is_done());  // a frame copies 1 KiB of it
    // The limit of 100 frames makes a stuck load fail the test instead of running on.
    ASSERT_TRUE(engine.run_until([&] { return r->is_done(); }, 100));
    ASSERT_EQ(packages.loaded().size(), 1u);
    EXPECT_EQ(engine.resources().load_text("maps/state_groundTundra"), "RRLLRRLL");
    EXPECT_EQ(engine.resources().load_text("loc"), "shipped loc");  // not in the package
    EXPECT_EQ(engine.resources().raw_file("note.json"), packages.loaded()[0]->folder() / "raw/note.json");

    // loading it again gives the same files, from the cache, mounted once
    auto again = packages.load(package().string(), 1, written_.checksum);
    EXPECT_TRUE(again->from_cache());
    EXPECT_EQ(packages.loaded().size(), 1u);
    EXPECT_EQ(engine.resources().folders().size(), 3u);
    // Unloading also takes the package's folder out of the search, so the shipped file shows
    // through again.
    packages.unload_all();
    EXPECT_EQ(engine.resources().load_text("maps/state_groundTundra"), "shipped map");
}

// A download through a misbehaving network ends (a stalled line within the stall limit) as a
// request error and leaves every byte of the cache as it was.
TEST_F(PackageCacheTest, EveryNetworkFaultIsARequestErrorThatLeavesTheCacheAsItWas) {
    PackageCache cache(cache_dir());
    // Keeps the stalled faults short enough to fit the 3 second bound checked below.
    cache.set_stall_seconds(1);
    auto kept = cache.load(package().string(), 1, 0);
    finish(*kept);
    ASSERT_TRUE(kept->package()) << kept->error();
    // Dropped so that the entry has to survive on its own and not because a handle is holding it.
    kept.reset();
    // Maps each file's path to its contents, so comparing two snapshots reveals added, missing and
    // altered files alike.
    const auto snapshot = [&] {
        std::map<fs::path, std::string> bytes;
        for (const auto& e : fs::recursive_directory_iterator(cache_dir()))
            if (e.is_regular_file()) bytes[e.path()] = read_file(e.path());
        return bytes;
    };
    const auto before = snapshot();
    for (const auto fault : testing::kEveryNetFault) {
        SCOPED_TRACE(testing::fault_name(fault));
        testing::FaultProxy proxy(testing::FaultProxy::fixed(read_file(package()), "application/zip"), fault);
        const std::string url = proxy.url("/bundles/package");
        const auto begin = std::chrono::steady_clock::now();
        // The real checksum is passed so that a reply which arrives complete but damaged is
        // refused too.
        auto r = cache.load(url, 2, written_.checksum);
        // Has its own 5 second bound, so a request that never ends fails the assertion below and
        // doesn't hang the test.
        while (!r->is_done() && std::chrono::steady_clock::now() - begin < std::chrono::seconds(5)) {
            r->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(r->is_done());
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count(), 3.0);
        EXPECT_FALSE(r->error().empty());
        EXPECT_FALSE(r->package());
        EXPECT_FALSE(cache.find(url));
        // The request goes before the snapshot is taken, so that whatever it still held is
        // released first.
        r.reset();
        EXPECT_EQ(snapshot(), before);
    }
    // The good entry must still be usable after every fault, not merely have the same bytes on
    // disk.
    EXPECT_TRUE(cache.load(package().string(), 1, 0)->from_cache());
}

}  // namespace
}  // namespace platform
