// A level that comes only in a content package: once the package is loaded, the menu's level
// runner finds its note track, ground map and song in the package and the bot wins it.
#include "menu_fixture.h"
#include "platform/packages/package.h"
#include "platform/packages/package_system.h"

namespace {

using app_testing::MenuTest;
namespace fs = std::filesystem;

class PackageLevel : public MenuTest {};

TEST_F(PackageLevel, ALevelOfALoadedPackagePlaysByItsName) {
    write_level("Tundra", "!...!..!....!...!......E");
    const fs::path level = folder / "level";
    for (const char* file : {"midi/Tundra.txt", "maps/state_groundTundra.txt", "audio/Tundra.wav"}) {
        fs::create_directories((level / file).parent_path());
        fs::rename(folder / file, level / file);  // out of the content folder, into the package only
    }
    const auto written = platform::write_package({level, {"scenes/menu"}}, folder / "package");
    fs::remove_all(level);
    EXPECT_FALSE(engine.resources().exists("midi/Tundra"));

    auto& packages = engine.system<platform::PackageSystem>();
    packages.set_cache_folder(folder / "cache");
    auto request = packages.load((folder / "package").string(), 1, written.checksum);
    ASSERT_TRUE(engine.run_until([&] { return request->is_done(); }, 60));
    ASSERT_TRUE(request->error().empty()) << request->error();

    const auto run = this->run("Tundra");
    EXPECT_EQ(run.report["result"], "won") << run.report.dump(2);
    EXPECT_EQ(run.report["progress"], 100);
}

}  // namespace
