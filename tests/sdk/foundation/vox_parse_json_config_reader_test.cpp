// The reader as a scene object: one per process, callbacks, snapshots, the fetch path and the
// shipped files.
#include <algorithm>
#include <stdexcept>

#include "config_fixture.h"
#include "platform/resources/resources.h"

namespace config_test {
namespace {

// A component that needs the configuration, as the plug-ins are.
struct Needy : platform::ComponentOf<Needy> {
    // The counter is borrowed and must outlive the component and a callback that may still be
    // waiting.
    explicit Needy(int* calls) : calls(calls) {}
    // Asks for the configuration as soon as the component is added, before any frame has run. If
    // no reader is live yet, the wait also creates one.
    void awake() override {
        // Copies the pointer into the callback, so the callback does not depend on this component
        // still being there.
        VoxParseJsonConfig::WaitForConfig([c = calls] { ++*c; });
    }
    int* calls;
};

int count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The reader that starts first becomes the instance and is kept over scene loads. A later one
// exists until its own start and then removes its object without reading the files.
TEST_F(ConfigTest, FirstReaderStaysAcrossScenesAndLaterOnesRemoveThemselves) {
    write_both(kProject, kBuilds);
    engine.register_scene("one", [](platform::Engine&) {});
    engine.register_scene("two", [](platform::Engine&) {});
    engine.load_scene("one");
    auto& first = add_reader();
    engine.step();
    EXPECT_EQ(VoxParseJsonConfig::instance.get(), &first);

    // Switched on after the first reader has finished, so a trace line from here on could come
    // only from the latecomer.
    VoxParseJsonConfig::printDebug = true;
    add_reader();  // a latecomer, after the files were read
    EXPECT_EQ(engine.find_all(VoxParseJsonConfig::OBJECT_NAME).size(), 2u);
    engine.step();
    EXPECT_EQ(engine.find_all(VoxParseJsonConfig::OBJECT_NAME).size(), 1u);
    EXPECT_TRUE(traces().empty());  // the latecomer read nothing

    engine.load_scene("two");
    engine.step();
    EXPECT_EQ(VoxParseJsonConfig::instance.get(), &first);
    EXPECT_EQ(engine.find_all(VoxParseJsonConfig::OBJECT_NAME).size(), 1u);
    EXPECT_TRUE(errors().empty());
}

// No reader has started when the three components ask, so each request creates one. The first
// start wins, yet all three callbacks must run although two of the readers disappear.
TEST_F(ConfigTest, ThreeCreatorsInOneFrameLeaveOneReaderAndTheFilesAreReadOnce) {
    VoxParseJsonConfig::printDebug = true;
    write_both(kProject, kBuilds);
    int calls[3] = {0, 0, 0};
    for (int& c : calls) engine.create_object("plugin").add_component<Needy>(&c);
    EXPECT_EQ(engine.find_all(VoxParseJsonConfig::OBJECT_NAME).size(), 3u);  // none started yet

    engine.step();
    engine.step();
    const auto readers = engine.find_all(VoxParseJsonConfig::OBJECT_NAME);
    ASSERT_EQ(readers.size(), 1u);
    // The reader that is left must also be the one the static instance points to.
    EXPECT_EQ(readers[0]->get_component<VoxParseJsonConfig>(), VoxParseJsonConfig::instance.get());
    // The headline is traced at the start of each parse, so one occurrence per file means one read
    // per file.
    EXPECT_EQ(count(traces(), "vox_builds.txt parse:"), 1);
    EXPECT_EQ(count(traces(), "vox_project.txt parse:"), 1);
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(calls[2], 1);

    int late = 0;
    engine.create_object("late plugin").add_component<Needy>(&late);  // finds the live reader
    // No frame has run since the component was added. The configuration is ready, so the callback
    // ran inside the wait call.
    EXPECT_EQ(late, 1);
    EXPECT_EQ(engine.find_all(VoxParseJsonConfig::OBJECT_NAME).size(), 1u);
}

// Before the release isParseEnd queues its callback; afterwards it runs the callback at once. The
// queue runs in the order of registration and only after both files are loaded.
TEST_F(ConfigTest, CallbacksRunOnceInOrderAfterBothFilesOrAtOnceWhenLater) {
    write_both(kProject, kBuilds);
    std::vector<std::string> order;
    bool bothLoadedAtRelease = false;
    // Records the two loaded flags at the moment of release, because checking them after the step
    // could not show the order.
    VoxParseJsonConfig::isParseEnd([&] {
        order.push_back("a");
        bothLoadedAtRelease = VoxProjectInfoInside::_loaded && VoxBuildParamsInside::_loaded;
    });
    VoxParseJsonConfig::isParseEnd([&] { order.push_back("b"); });
    EXPECT_TRUE(order.empty());

    add_reader();
    engine.step();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(bothLoadedAtRelease);
    EXPECT_TRUE(VoxParseJsonConfig::isInit);
    // The queue is emptied by the release, which is why the further EndInit below has nothing to
    // run.
    EXPECT_TRUE(VoxParseJsonConfig::Init.empty());

    VoxParseJsonConfig::EndInit();  // a further call releases nothing again
    engine.run_frames(3);
    VoxParseJsonConfig::isParseEnd([&] { order.push_back("c"); });
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

// An exception from one callback is caught and logged on its own. The callbacks after it still
// run, isInit is still set and nothing escapes from the frame.
TEST_F(ConfigTest, AWaitingCallbackThatThrowsKeepsNoOtherWaiting) {
    write_both(kProject, kBuilds);
    std::vector<std::string> order;
    VoxParseJsonConfig::isParseEnd([&] { order.push_back("a"); });
    VoxParseJsonConfig::isParseEnd([] { throw std::runtime_error("plug-in start broke"); });
    VoxParseJsonConfig::isParseEnd([&] { order.push_back("c"); });
    add_reader();
    EXPECT_NO_THROW(engine.step());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(VoxParseJsonConfig::isInit);
    // Collects over the whole history, so the entry may stand anywhere among the other records.
    bool logged = false;
    for (const auto& r : platform::Log::instance().history())
        logged |= r.level == platform::LogLevel::exception && r.message == "plug-in start broke";
    EXPECT_TRUE(logged);
}

// Each getter call returns a new copy of the stored values, except for the scene list, which is a
// shared pointer. Before the files are read both getters return nothing.
TEST_F(ConfigTest, SnapshotsAreFreshCopiesButShareTheSceneList) {
    EXPECT_FALSE(VoxParseJsonConfig::GetVoxProjectInfo());
    EXPECT_FALSE(VoxParseJsonConfig::GetVoxBuildParams());
    // The delay line of the valid file gives way to a scene list, since the sharing can be seen
    // only when a list exists.
    write_both(with(kProject, R"("interstitial_delay": 30)", R"("auto_interstitial_scenes": ["menu"])"),
               kBuilds);
    add_reader();
    engine.step();

    auto a = VoxParseJsonConfig::GetVoxProjectInfo();
    auto b = VoxParseJsonConfig::GetVoxProjectInfo();
    ASSERT_TRUE(a && b);
    // Changes four members of one copy. Neither the second copy nor the stored values may follow.
    a->availableLanguages.push_back("DE");
    a->resolutions.clear();
    a->customQualitySettings.clear();
    a->bannerPosition.x = "left";
    EXPECT_EQ(b->availableLanguages, (std::vector<std::string>{"EN", "RU"}));
    EXPECT_EQ(VoxProjectInfoInside::availableLanguages, (std::vector<std::string>{"EN", "RU"}));
    EXPECT_EQ(VoxProjectInfoInside::resolutions->size(), 2u);
    EXPECT_EQ(VoxProjectInfoInside::customQualitySettings->size(), 1u);
    EXPECT_EQ(VoxProjectInfoInside::bannerPosition.x, "center");

    ASSERT_NE(a->autoInterstitialScenes, nullptr);
    EXPECT_EQ(a->autoInterstitialScenes, b->autoInterstitialScenes);
    EXPECT_EQ(a->autoInterstitialScenes, VoxProjectInfoInside::autoInterstitialScenes);
    // The list is shared, so an entry added through one snapshot shows up in the other. Code that
    // wants its own list has to copy it.
    a->autoInterstitialScenes->push_back("loading");
    EXPECT_EQ(*b->autoInterstitialScenes, (std::vector<std::string>{"menu", "loading"}));

    auto build = VoxParseJsonConfig::GetVoxBuildParams();
    ASSERT_TRUE(build);
    build->language.clear();
    EXPECT_EQ(VoxParseJsonConfig::GetVoxBuildParams()->language, (std::vector<std::string>{"EN", "RU"}));
}

// A value counts only if it equals an entry as a whole and in the same case, so "Script" and
// "scrip" both fail. A missing list gives false and a trace line instead of an exception.
TEST_F(ConfigTest, IsValidComparesWholeTextsExactly) {
    const auto& list = VoxParseJsonConfig::validValuesBannerMethod;
    EXPECT_TRUE(VoxParseJsonConfig::IsValid("script", list));
    EXPECT_FALSE(VoxParseJsonConfig::IsValid("Script", list));
    EXPECT_FALSE(VoxParseJsonConfig::IsValid("scrip", list));
    EXPECT_FALSE(VoxParseJsonConfig::IsValid("", list));
    EXPECT_TRUE(traces().empty());

    EXPECT_FALSE(VoxParseJsonConfig::IsValid("none", nullptr));
    ASSERT_EQ(traces().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so the rest of the message
    // is left open.
    EXPECT_EQ(traces()[0].rfind("Error IsValid. Message: ", 0), 0u) << traces()[0];
}

// --- the fetch path ("://" in the folder) ---------------------------------------------------------

class FetchTest : public ConfigTest {
protected:
    // The base fixture is built first, so dir is set by now. Its file address contains "://",
    // which sends the reader down the fetch path.
    FetchTest() { VoxParseJsonConfig::configFolder = platform::file_url(dir); }
};

// Same files and same result as reading directly, but spread over several frames. The release has
// to wait for the later of the two fetches and happen once.
TEST_F(FetchTest, FilesArriveOverTheWebRequestWithoutBlockingTheFrame) {
    EXPECT_EQ(VoxParseJsonConfig::FilePath("vox_builds.txt"), platform::file_url(dir) + "/vox_builds.txt");
    write_both(kProject, kBuilds);
    int released = 0;
    VoxParseJsonConfig::isParseEnd([&] { ++released; });
    add_reader();
    engine.step();
    EXPECT_FALSE(VoxParseJsonConfig::isInit);  // both fetches are still being waited for

    ASSERT_TRUE(step_until([] { return VoxParseJsonConfig::isInit; }));
    EXPECT_EQ(released, 1);
    EXPECT_EQ(VoxParseJsonConfig::GetVoxBuildParams()->bundle, "com.mosaicrealm.desktop");
    EXPECT_EQ(VoxParseJsonConfig::GetVoxProjectInfo()->interstitialDelay, 30);
    EXPECT_TRUE(errors().empty());
    EXPECT_FALSE(engine.quit_requested());
}

// Only the build file is written. The failed fetch sets off one error and the quit, and isInit
// stays false, so waiting code is never started.
TEST_F(FetchTest, AMissingFileIsReportedAndQuits) {
    write("vox_builds.txt", kBuilds);
    add_reader();
    EXPECT_FALSE(step_until([] { return VoxParseJsonConfig::isInit; }));
    EXPECT_TRUE(engine.quit_requested());
    const auto e = errors();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].rfind("File reading error! Message: ", 0), 0u) << e[0];
    EXPECT_NE(e[0].find("vox_project.txt"), std::string::npos) << e[0];
    EXPECT_FALSE(VoxProjectInfoInside::_loaded);
}

// The fetch path uses the same checks and texts as direct reading. The wrong kind for has_banner
// gets the reading error prefix, while the empty orientation has a message of its own.
TEST_F(FetchTest, BrokenFieldsGiveTheSameMessagesAsTheFilePath) {
    write_both(with(kProject, R"("orientation": "p")", R"("orientation": "")"),
               with(kBuilds, R"("has_banner": false)", R"("has_banner": "no")"));
    add_reader();
    EXPECT_FALSE(step_until([] { return VoxParseJsonConfig::isInit; }));
    // the game quits at the end of the frame that met the first error; let the other fetch finish
    engine.device().reset_quit();
    // The result is not needed, because the comparison below shows more if an error is missing.
    step_until([] { return errors().size() == 2; });
    auto e = errors();
    // The fetches may finish in either order. Sorting makes the comparison stable, and "File"
    // sorts before "vox" because capitals come first.
    std::sort(e.begin(), e.end());
    EXPECT_EQ(
        e,
        (std::vector<std::string>{
            "File reading error! Message: vox_builds.txt: build_params: has_banner field is not a boolean!",
            "vox_project.txt: project_info: orientation field is empty!"}));
    EXPECT_TRUE(VoxParseJsonConfig::projectInfoError);
    EXPECT_TRUE(VoxParseJsonConfig::buildParamsError);
}

// --- shipped content ------------------------------------------------------------------------------

TEST_F(ConfigTest, ShippedFilesLoadFromTheEnginesRawFolder) {
    // An empty configFolder makes FilePath fall back to the engine's raw folder.
    VoxParseJsonConfig::configFolder.clear();
    EXPECT_EQ(VoxParseJsonConfig::FilePath("vox_project.txt"),
              engine.resources().raw_file("vox_project.txt").string());
    add_reader();
    engine.step();
    ASSERT_TRUE(VoxParseJsonConfig::isInit) << ::testing::PrintToString(errors());
    auto build = VoxParseJsonConfig::GetVoxBuildParams();
    EXPECT_EQ(build->build_type, "test");
    EXPECT_EQ(build->platform, "linux");
    // Both shipped files must list the same languages in the same order, so a change to one needs
    // the other and this list changed as well.
    const std::vector<std::string> tokens{"EN", "DE", "ES", "FR", "CN", "JP", "RU", "KR", "IT", "PT"};
    EXPECT_EQ(VoxParseJsonConfig::GetVoxProjectInfo()->availableLanguages, tokens);
    EXPECT_EQ(build->language, tokens);
    ASSERT_NE(VoxParseJsonConfig::GetVoxProjectInfo()->autoInterstitialScenes, nullptr);
}

// `--content DIR` with only its own project file: the build file still comes from the shipped content.
TEST_F(ConfigTest, AContentFolderOverlaysTheShippedFiles) {
    // With no folder set the lookup goes through the engine's resources, file by file.
    VoxParseJsonConfig::configFolder.clear();
    std::filesystem::create_directories(dir / "raw");
    std::ofstream(dir / "raw" / "vox_project.txt") << kProject;
    // An added folder is searched in its raw subfolder and wins over the shipped content, but only
    // for the files it holds.
    engine.resources().add_folder(dir);
    add_reader();
    engine.step();
    ASSERT_TRUE(VoxParseJsonConfig::isInit) << ::testing::PrintToString(errors());
    EXPECT_FALSE(engine.quit_requested());
    EXPECT_EQ(VoxParseJsonConfig::GetVoxProjectInfo()->interstitialDelay, 30);            // the folder's
    EXPECT_EQ(VoxParseJsonConfig::GetVoxBuildParams()->innerID, "mosaic-realm-desktop");  // shipped
}

}  // namespace
}  // namespace config_test
