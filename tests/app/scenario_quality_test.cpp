// The quality setup as the program starts it, with the shipped project table: a device of 1000 MB
// gets the table's first row, and the menu shows the decision at the top left.
#include <gtest/gtest.h>

#include "boot/custom_quality_setup.h"
#include "platform/core/quality_settings.h"
#include "platform/gui/gui.h"
#include "platform/gui/recording_gui.h"
#include "scenario_fixture.h"

namespace {

// The device's memory is known before the plug-ins start: a device of 1000 MB.
struct small_device {
    small_device() {
        app_testing::MenuTest::boot_switches = [](CustomResourcesManager& b) {
            b.game_object().engine().device().set_system_memory_mb(1000);
        };
    }
    ~small_device() { app_testing::MenuTest::boot_switches = nullptr; }
};
class QualityScenarioTest : private small_device, public scenario::ScenarioTest {};

TEST_F(QualityScenarioTest, ASmallDeviceGetsTheFirstRowAndTheMenuSaysSo) {
    platform::RecordingGui recorder;
    platform::Gui gui(recorder);
    engine.set_gui(&gui);
    engine.device().set_screen_size(1080, 1920);
    open_menu();
    ASSERT_TRUE(engine.run_until([] { return VoxParseJsonConfig::isInit; }, 600));
    engine.step();

    const auto& quality = engine.system<platform::QualitySettings>();
    EXPECT_EQ(quality.level(), 1);
    EXPECT_EQ(quality.master_texture_limit(), 1);
    EXPECT_LT(quality.render_scale(), 1.0f);
    const auto& box = recorder.get(platform::GuiKind::box, "RAM: 1000 Level 0");
    EXPECT_EQ(box.rect, (platform::Rect{0, 0, 540, 72}));
    engine.set_gui(nullptr);
}

}  // namespace
