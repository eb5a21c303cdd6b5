#pragma once
// The platform label of macOS builds: on any other platform it removes its object when created.
// On macOS the first one becomes Instance, lives across scenes and draws `text` in `rect` on every
// interface pass; a second one removes its object.
#include <string>

#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/gui/gui_types.h"

class OSXHandler : public platform::ComponentOf<OSXHandler> {
public:
    static inline platform::Ref<OSXHandler> Instance;
    std::string text = "OS X Build";
    platform::Rect rect{0, 0, 100, 100};  // pixels
    platform::Color color{0, 0, 0, 0};
    platform::GuiStyle style;

    void awake() override;
    void on_gui(platform::Gui& gui) override;
};
