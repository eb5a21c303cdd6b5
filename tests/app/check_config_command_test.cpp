// `mosaic-realm --check-config DIR` on the shipped files and on broken copies of them.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/check_config_command.h"
#include "platform/base/log.h"
#include "platform/resources/resources.h"

namespace {

namespace fs = std::filesystem;

// The tests only read this folder; edits and removals go to the copies in `dir`.
const fs::path kShipped = fs::path(MR_CONTENT_DIR) / "raw";

// Binary mode here and in edit() keeps every byte outside the replaced text unchanged. A file that
// cannot be opened reads as an empty string, which edit() then reports as lacking `from`.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CheckConfigTest : public ::testing::Test {
protected:
    CheckConfigTest() {
        // The process id and test name keep folders apart when tests run in parallel processes.
        dir = fs::temp_directory_path() / ("check_config_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        for (const char* name : {"vox_project.txt", "vox_builds.txt"})
            fs::copy_file(kShipped / name, dir / name);
    }
    ~CheckConfigTest() override {
        // The log is shared by the whole process, so echoing is left off for whichever test comes
        // next.
        platform::Log::instance().set_echo_to_stderr(false);
        // With an error code remove_all reports failure instead of throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The copy with its only occurrence of `from` replaced by `to`.
    void edit(const std::string& name, const std::string& from, const std::string& to) const {
        std::string text = read(dir / name);
        auto at = text.find(from);
        // A failed ASSERT leaves only edit(), with the file untouched; the calling test carries
        // on.
        ASSERT_NE(at, std::string::npos) << name << " has no " << from;
        text.replace(at, from.size(), to);
        // The temporary stream is closed at the end of this statement, so the next run reads the
        // complete file.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    int run(const std::string& where) {
        // Output of an earlier run in the same test must go, or printed() could match a stale
        // line.
        out.str({});
        return run_check_config(where, out);
    }
    // The added newline makes the match reach the end of a line, so a longer message with the same
    // beginning fails. The start is not anchored.
    bool printed(const std::string& line) const { return out.str().find(line + "\n") != std::string::npos; }

    fs::path dir;
    std::ostringstream out;
};

TEST_F(CheckConfigTest, ShippedFilesPassWithTheirTrace) {
    EXPECT_EQ(run(kShipped.string()), 0) << out.str();
    EXPECT_TRUE(printed("Log: VoxConfigParser: VoxBuildParams.buildType = test")) << out.str();
    EXPECT_TRUE(printed("Log: VoxConfigParser: vox_builds.txt was parsed successfully!")) << out.str();
    EXPECT_TRUE(printed("Log: VoxConfigParser: vox_project.txt was parsed successfully!")) << out.str();
    EXPECT_EQ(out.str().find("Error: "), std::string::npos) << out.str();
}

TEST_F(CheckConfigTest, ABrokenBuildFileFailsWithItsMessage) {
    // The key stays and only its value is emptied, so the message is about an empty field, not an
    // absent one.
    edit("vox_builds.txt", R"("bundle": "com.mosaicrealm.desktop")", R"("bundle": "")");
    EXPECT_EQ(run(dir.string()), 1);
    EXPECT_TRUE(printed("Error: VoxConfigParser: vox_builds.txt: build_params: bundle field is empty!"))
        << out.str();
    // the other file is still checked and reported
    EXPECT_TRUE(printed("Log: VoxConfigParser: vox_project.txt was parsed successfully!")) << out.str();
}

TEST_F(CheckConfigTest, ABrokenProjectFileFailsWithItsMessage) {
    // The new value is still a string, so it is rejected for its value rather than its type.
    edit("vox_project.txt", R"("orientation": "ar")", R"("orientation": "landscape")");
    EXPECT_EQ(run(dir.string()), 1);
    EXPECT_TRUE(printed(
        "Error: VoxConfigParser: vox_project.txt: project_info: orientation field has invalid value!"))
        << out.str();
}

TEST_F(CheckConfigTest, AMissingFileFails) {
    fs::remove(dir / "vox_project.txt");
    EXPECT_EQ(run(dir.string()), 1);
    EXPECT_TRUE(printed("Error: VoxConfigParser: File reading error! Message: Could not find file '" +
                        (dir / "vox_project.txt").string() + "'."))
        << out.str();
}

TEST_F(CheckConfigTest, AFolderAddressIsFetched) {
    // The untouched copy must pass first, so that the 1 below can come only from the edit.
    EXPECT_EQ(run(platform::file_url(dir)), 0) << out.str();
    // The quotes turn the boolean into a string. Through an address the complaint arrives wrapped
    // in "File reading error! Message:", unlike the plain path above.
    edit("vox_builds.txt", R"("unlock": false)", R"("unlock": "no")");
    EXPECT_EQ(run(platform::file_url(dir)), 1);
    EXPECT_TRUE(
        printed("Error: VoxConfigParser: File reading error! Message: vox_builds.txt: build_params: unlock "
                "field is not a boolean!"))
        << out.str();
}

}  // namespace
