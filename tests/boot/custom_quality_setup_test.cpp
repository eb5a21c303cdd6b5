// The quality setup on the simulated clock: the configuration read from a temporary folder, the
// device posing with the memory of each case, the engine's quality read back.
#include "boot/custom_quality_setup.h"

#include <gtest/gtest.h>

#include "platform/base/build_info.h"
#include "platform/core/game_object.h"
#include "platform/core/quality_settings.h"
#include "platform/gui/gui.h"
#include "platform/gui/recording_gui.h"
#include "sdk/foundation/config_fixture.h"

namespace {

using config_test::kBuilds;
using config_test::kProject;
using config_test::with;
using platform::QualitySettings;

// Rows out of order, each with its own texture limit, so both the sorting and the row applied show.
const std::string kRows = R"([{"ram": 4096, "quality_level": 2, "master_texture_limit": 1},
                              {"ram": 1024, "quality_level": 0, "master_texture_limit": 3},
                              {"ram": 2048, "quality_level": 1, "master_texture_limit": 2}])";
std::string project_with_rows() {
    return with(kProject, R"([{"ram": 2048, "quality_level": 1, "master_texture_limit": 1}])", kRows);
}

class CustomQualitySetupTest : public config_test::ConfigTest {
protected:
    CustomQualitySetupTest() { CustomQualitySetup::ResetForTests(); }
    ~CustomQualitySetupTest() override {
        CustomQualitySetup::ResetForTests();
        platform::set_development_build(true);
    }

    // A setup placed in the scene on a device with `memory_mb`, run until the configuration is read.
    CustomQualitySetup& run(int memory_mb, const std::string& project = project_with_rows()) {
        write_both(project, kBuilds);
        engine.device().set_system_memory_mb(memory_mb);
        auto& setup = engine.create_object("CustomQualitySetup").add_component<CustomQualitySetup>();
        EXPECT_TRUE(step_until([] { return VoxParseJsonConfig::isInit; }));
        engine.step();
        return setup;
    }
    QualitySettings& quality() { return engine.system<QualitySettings>(); }
};

TEST_F(CustomQualitySetupTest, EachRowsRamIsAnUpperBound) {
    struct Case {
        int memory;
        const char* text;
        int row, level, texture_limit;
    };
    const Case cases[] = {
        {3000, "RAM: 3000 Level 2", 2, 2, 1},
        {8000, "RAM: 8000 Level 3", 2, 2, 1},  // above every row: clamped to the last
        {1000, "RAM: 1000 Level 0", 0, 0, 3},
        {1024, "RAM: 1024 Level 1", 1, 1, 2},  // a row's own ram belongs to the next row
        {4096, "RAM: 4096 Level 3", 2, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VoxParseJsonConfig::ResetForTests();
        CustomQualitySetup::ResetForTests();
        VoxParseJsonConfig::configFolder = dir.string();
        auto& setup = run(c.memory);
        EXPECT_EQ(setup.testInfo, c.text);
        EXPECT_EQ(setup.appliedRow(), c.row);
        EXPECT_EQ(quality().level(), c.level);
        EXPECT_EQ(quality().master_texture_limit(), c.texture_limit);
        ASSERT_EQ(setup.customQualitySettings.size(), 3u);
        EXPECT_EQ(setup.customQualitySettings[0].ram, 1024);
        EXPECT_EQ(setup.customQualitySettings[2].overrideMasterTextureLevel, 1);
        engine.destroy(setup.game_object());
        engine.step();
    }
}

// CustomMode, set in the scene or by the bootstrap's switch, changes the level only.
TEST_F(CustomQualitySetupTest, CustomModeLeavesTheTextureLimit) {
    quality().set_master_texture_limit(4);
    CustomQualitySetup::customCodeEnable = true;
    CustomQualitySetup::ccCustomMode = true;
    auto& setup = run(1000);
    EXPECT_TRUE(setup.CustomMode);
    EXPECT_EQ(quality().level(), 0);
    EXPECT_EQ(quality().master_texture_limit(), 4);
}

// Without the bootstrap, the scene's value holds.
TEST_F(CustomQualitySetupTest, TheSceneValueHoldsWithoutTheBootstrap) {
    CustomQualitySetup::ccCustomMode = true;  // not taken: customCodeEnable is off
    write_both(project_with_rows(), kBuilds);
    engine.device().set_system_memory_mb(1000);
    auto& setup = engine.create_object("CustomQualitySetup").add_component<CustomQualitySetup>();
    setup.CustomMode = false;
    ASSERT_TRUE(step_until([] { return VoxParseJsonConfig::isInit; }));
    EXPECT_FALSE(setup.CustomMode);
    EXPECT_EQ(quality().master_texture_limit(), 3);
}

TEST_F(CustomQualitySetupTest, NoTableChangesNothing) {
    const std::string bare =
        with(kProject,
             R"("quality_settings": [{"ram": 2048, "quality_level": 1, "master_texture_limit": 1}],)", "");
    quality().set_master_texture_limit(2);
    auto& setup = run(3000, bare);
    EXPECT_EQ(setup.testInfo, "");
    EXPECT_EQ(setup.appliedRow(), -1);
    EXPECT_EQ(quality().level(), QualitySettings::default_level);
    EXPECT_EQ(quality().master_texture_limit(), 2);
}

// The first setup of the process wins and lives across scene changes; a second one removes its
// object at its start and changes nothing.
TEST_F(CustomQualitySetupTest, ASecondSetupRemovesItself) {
    auto& first = run(1000);
    engine.register_scene("other", [](platform::Engine&) {});
    engine.load_scene("other");
    engine.step();
    ASSERT_NE(engine.find("CustomQualitySetup"), nullptr);
    EXPECT_EQ(engine.find("CustomQualitySetup")->get_component<CustomQualitySetup>(), &first);

    engine.device().set_system_memory_mb(8000);
    auto& second = engine.create_object("second").add_component<CustomQualitySetup>();
    EXPECT_EQ(second.testInfo, "");
    engine.run_frames(2);
    EXPECT_EQ(engine.find("second"), nullptr);
    EXPECT_EQ(quality().level(), 0);
    EXPECT_EQ(first.testInfo, "RAM: 1000 Level 0");
}

// The decision box: top left, half the screen wide, a fifteenth of its shorter side high, text at
// a twenty-fifth of it; only in development builds.
TEST_F(CustomQualitySetupTest, DevelopmentBuildsShowTheDecisionAtTheTopLeft) {
    platform::RecordingGui recorder;
    platform::Gui gui(recorder);
    engine.set_gui(&gui);
    engine.device().set_screen_size(1080, 1920);
    run(3000);
    engine.step();
    const auto& box = recorder.get(platform::GuiKind::box, "RAM: 3000 Level 2");
    EXPECT_EQ(box.rect, (platform::Rect{0, 0, 540, 72}));
    EXPECT_EQ(box.style.font_size, 43);
    EXPECT_EQ(box.style.align, platform::Align::upper_left);

    platform::set_development_build(false);
    engine.step();
    EXPECT_TRUE(recorder.find(platform::GuiKind::box).empty());
    engine.set_gui(nullptr);
}

}  // namespace
