#pragma once
// The quality setup: chooses the engine's graphics quality level, and unless `CustomMode` the
// master texture limit, from the device's memory, by the table "quality_settings" of
// "vox_project.txt". It runs once per process (the first one to start wins and survives scene
// changes; any later one removes its object), normally created by the plug-in bootstrap, whose
// `ccCustomMode` rules `CustomMode` once `customCodeEnable` is set.
//
// Each row's `ram` is an upper bound in megabytes: a device with less memory than a row's `ram`
// (and at least the previous row's) gets that row; a device with at least the largest `ram` gets
// the last row. In development builds the decision ("RAM: 3000 Level 2": the memory and the
// chosen position before clamping) shows in a small box at the top left of the screen.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"

class CustomQualitySetup : public platform::ComponentOf<CustomQualitySetup> {
public:
    // One row of the table.
    struct CustomQualitySetting {
        int32_t ram = 0;                         // megabytes: the row's upper bound
        int32_t qualityLevel = 0;                // index of the engine's quality level
        int32_t overrideMasterTextureLevel = 0;  // the engine's master texture limit
    };

    bool CustomMode = false;                      // when true, the texture limit is left alone
    static inline bool ccCustomMode = false;      // the bootstrap's value of CustomMode
    static inline bool customCodeEnable = false;  // the bootstrap started this plug-in: take ccCustomMode
    std::vector<CustomQualitySetting> customQualitySettings;  // the table, sorted by ram once read
    std::string testInfo;                                     // the decision text; empty until made
    static inline bool used = false;  // a quality setup has already run in this process

    // Takes the bootstrap's switch, claims the process (or removes its object) and waits for the
    // configuration (creating the reader "VoxConfigsParser" when none is live).
    void start() override;
    // Appends " Level " + index to testInfo, then applies row `index` clamped to the table: the
    // engine's quality level (with its expensive changes) and, unless CustomMode, its texture limit.
    void SetLevel(int index);
    // The decision box, in development builds only.
    void on_gui(platform::Gui& gui) override;

    // The table row applied; -1 before one is (for the run's report).
    int appliedRow() const { return appliedRow_; }

    // For tests: a fresh process (not used, the bootstrap's switches off).
    static void ResetForTests();

private:
    void ApplyTable();  // once the configuration is read

    int appliedRow_ = -1;
};
