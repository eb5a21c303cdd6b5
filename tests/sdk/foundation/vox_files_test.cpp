/*
 * Exercises writing and deleting files through static calls, and the component that keeps a single
 * instance across scenes. The file tests work in a temporary folder and check both the disk and
 * the log line that reports the outcome. The instance and the log are shared by the process, so
 * the fixture resets the one and clears the other before each test, and resets the instance and
 * removes the folder afterwards.
 */
#include "sdk/foundation/vox_files.h"

#include <gtest/gtest.h>

#include "support/log_and_files.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace {

using platform::Log;
using platform::LogLevel;
namespace fs = std::filesystem;

class VoxFilesTest : public ::testing::Test {
protected:
    VoxFilesTest() {
        Log::instance().set_echo_to_stderr(false);
        Log::instance().clear_history();
        VoxFiles::Reset();
        fs::create_directories(dir);
    }
    ~VoxFilesTest() override {
        // Runs before the engine member is destroyed, so the static instance is let go while the
        // engine and its objects still exist.
        VoxFiles::Reset();
        fs::remove_all(dir);
    }

    static bool logged(LogLevel level, const std::string& message) { return platform::testing::logged(level, message); }
    static std::string read_file(const fs::path& path) { return platform::testing::read_file(path); }

    // The process id keeps test programs running side by side apart. Tests within one process
    // share the name, which is why the destructor has to remove the folder.
    fs::path dir = fs::temp_directory_path() / ("mr_voxfiles_test_" + std::to_string(::getpid()));
    platform::Engine engine{std::make_unique<platform::SimClock>(1.0 / 60.0)};
};

TEST_F(VoxFilesTest, CreateMakesTheFolderAndWritesUtf8WithoutAMark) {
    // Neither saves nor slot1 exists yet, so Create has to make both levels.
    const std::string folder = (dir / "saves" / "slot1").string();
    // Two-byte UTF-8 sequences, written as escapes so that the expected bytes don't depend on the
    // encoding of the source.
    const std::string content = "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 caf\xC3\xA9\nline 2";
    VoxFiles::Create(folder, "notes.txt", content);
    const std::string path = folder + "/notes.txt";
    EXPECT_EQ(read_file(path), content);  // byte for byte: no byte-order mark in front
    EXPECT_TRUE(logged(LogLevel::log, "VoxFiles: Created file: " + path));

    VoxFiles::Create(folder, "notes.txt", "short");
    EXPECT_EQ(read_file(path), "short");  // replaced, not appended to
}

TEST_F(VoxFilesTest, CreateLargerThanTheWriteBufferKeepsEveryByte) {
    // Two full buffers and a remainder of 17 bytes, so the write has to cross the buffer boundary
    // and still flush a partly filled buffer. The differing last byte marks the true end of the
    // text.
    std::string content(VoxFiles::WRITE_BUFFER_BYTES * 2 + 17, 'x');
    content.back() = 'y';
    VoxFiles::Create(dir.string(), "big.txt", content);
    EXPECT_EQ(read_file(dir / "big.txt"), content);
}

TEST_F(VoxFilesTest, CreateErrorsReachTheCaller) {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Create is asked to use its path as a folder.
    std::ofstream(dir / "plain") << "a file, not a folder";
    EXPECT_THROW(VoxFiles::Create((dir / "plain").string(), "x.txt", "text"), fs::filesystem_error);
    // The success line must not appear when the write failed; the exception is what tells the
    // caller.
    EXPECT_FALSE(logged(LogLevel::log, "VoxFiles: Created file: " + (dir / "plain").string() + "/x.txt"));
}

TEST_F(VoxFilesTest, DeleteRemovesAnExistingFile) {
    const std::string path = (dir / "old.txt").string();
    std::ofstream(path) << "bye";
    VoxFiles::Delete(path);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(logged(LogLevel::log, "VoxFiles: " + path + " deleted successfully!"));
}

TEST_F(VoxFilesTest, DeleteOfAMissingFileWarnsAndChangesNothing) {
    const std::string missing = (dir / "never.txt").string();
    std::ofstream(dir / "other.txt") << "stays";
    fs::create_directories(dir / "folder");
    // A folder is treated like a missing file: it gets the same warning and stays, even when it is
    // empty and could be removed.
    for (const std::string& path : {missing, (dir / "folder").string()}) {
        VoxFiles::Delete(path);
        EXPECT_TRUE(logged(LogLevel::warning, "VoxFiles: " + path + " not found!")) << path;
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(read_file(dir / "other.txt"), "stays");
}

TEST_F(VoxFilesTest, FirstToStartIsTheInstanceAndStaysAcrossScenes) {
    // Both scenes are empty, so an object found after the switch can only have survived from
    // before it.
    engine.register_scene("first", [](platform::Engine&) {});
    engine.register_scene("second", [](platform::Engine&) {});
    engine.load_scene("first");
    auto& first = engine.create_object("files1").add_component<VoxFiles>();
    // The first component must start before the second is created, because the one that starts
    // first becomes the instance.
    engine.step();
    engine.create_object("files2").add_component<VoxFiles>();
    // Frames for the second component to start and for its whole object to go, not just the
    // component.
    engine.run_frames(2);
    EXPECT_EQ(engine.find("files2"), nullptr);
    EXPECT_EQ(VoxFiles::Instance.get(), &first);
    engine.load_scene("second");
    engine.step();
    EXPECT_EQ(VoxFiles::Instance.get(), &first);
    // Looks the object up by name as well, to show that it is still in the engine after the switch
    // and not merely referenced by the instance.
    EXPECT_EQ(engine.find("files1"), &first.game_object());
}

}  // namespace
