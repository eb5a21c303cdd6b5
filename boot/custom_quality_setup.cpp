/*
 * Chooses a quality level from the device's memory, using the rows of the project configuration.
 * The first instance survives scene loads and waits for the configuration reader; its callback
 * copies the rows, sorts them by memory, finds the matching one and applies it to the engine's
 * quality settings. A development build also draws the memory figure and the level on screen.
 */
#include "boot/custom_quality_setup.h"

#include <algorithm>

#include "platform/base/build_info.h"
#include "platform/core/engine.h"
#include "platform/core/quality_settings.h"
#include "platform/device/device.h"
#include "platform/gui/gui.h"
#include "sdk/foundation/vox_parse_json_config.h"

void CustomQualitySetup::start() {
    if (customCodeEnable) CustomMode = ccCustomMode;
    if (used) {
        engine().destroy(game_object());
        return;
    }
    engine().dont_destroy_on_load(game_object());
    used = true;
    // The callback may come after this object is gone, so it holds a reference it can test instead
    // of a bare `this`.
    VoxParseJsonConfig::WaitForConfig([self = platform::Ref<CustomQualitySetup>(*this)] {
        if (self) self->ApplyTable();
    });
}

void CustomQualitySetup::ApplyTable() {
    const auto info = VoxParseJsonConfig::GetVoxProjectInfo();
    if (!info || info->customQualitySettings.empty()) return;  // the engine's quality stays
    customQualitySettings.clear();
    for (const auto& row : info->customQualitySettings)
        customQualitySettings.push_back({row.ram, row.qualityLevel, row.masterTextureLimit});
    // Rows with equal memory keep their configured order, so the first of them is the one found
    // below.
    std::stable_sort(
        customQualitySettings.begin(), customQualitySettings.end(),
        [](const CustomQualitySetting& a, const CustomQualitySetting& b) { return a.ram < b.ram; });

    const int memory = engine().device().system_memory_mb();
    testInfo = "RAM: " + std::to_string(memory);
    // Finds the first row whose limit is strictly above the memory. With limits 1000, 2000 and
    // 4000, 1500 MB gives index 1 and exactly 2000 gives index 2. Memory of 4000 or more gives 3,
    // one past the end, which SetLevel() clamps to the last row.
    const auto above = std::find_if(customQualitySettings.begin(), customQualitySettings.end(),
                                    [memory](const CustomQualitySetting& row) { return row.ram > memory; });
    SetLevel(static_cast<int>(above - customQualitySettings.begin()));
}

void CustomQualitySetup::SetLevel(int index) {
    testInfo += " Level " + std::to_string(index);
    if (customQualitySettings.empty()) return;  // no table: nothing to apply
    appliedRow_ = std::clamp(index, 0, static_cast<int>(customQualitySettings.size()) - 1);
    const CustomQualitySetting& row = customQualitySettings[static_cast<std::size_t>(appliedRow_)];
    auto& quality = engine().system<platform::QualitySettings>();
    quality.set_level(row.qualityLevel, true);
    // In custom mode only the level is applied, and the texture limit is left alone.
    if (!CustomMode) quality.set_master_texture_limit(row.overrideMasterTextureLevel);
}

void CustomQualitySetup::on_gui(platform::Gui& gui) {
    if (!platform::is_development_build()) return;
    const int w = gui.screen_width(), h = gui.screen_height();
    const int short_side = std::min(w, h);
    platform::GuiStyle style = gui.skin().box;
    style.font_size = short_side / 25;
    style.align = platform::Align::upper_left;
    gui.box({0, 0, static_cast<float>(w / 2), static_cast<float>(short_side / 15)}, testInfo, style);
}

void CustomQualitySetup::ResetForTests() {
    used = false;
    ccCustomMode = false;
    customCodeEnable = false;
}
