#pragma once
// The frame-rate display: "FPS: 60 (58-61)" (this measure, the lowest and highest so far) in the
// top-left corner, measured every 2 x RefreshRate seconds; "Pause" while the engine's time scale is
// not 1, keeping the lowest and highest for when time runs again.
#include <climits>
#include <string>

#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/gui/gui_types.h"

class SimpleFpsCounter : public platform::ComponentOf<SimpleFpsCounter> {
public:
    platform::Rect InfoRect{0.01f, 0.01f, 0.25f, 0.1f};  // in units of the screen's shorter side
    int Depth = -100;
    float RefreshRate = 0.1f;                 // seconds
    float FontSize = 32;                      // applied by no operation
    platform::Color FontColor{1, 0, 0, 1};    // applied by no operation
    platform::Rect infoRect{0, 0, 0, 0};      // pixels
    std::string label;
    int count = 0;
    int min = INT_MAX;
    int max = INT_MIN;
    platform::GuiStyle style;

    void awake() override;
    void start() override;
    void on_gui(platform::Gui& gui) override;

private:
    platform::Routine measure();
};
