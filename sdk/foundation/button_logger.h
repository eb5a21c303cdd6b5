#pragma once
// The invisible tap button that asks for the log console: its picture is made fully transparent
// (it still takes taps), and the click that makes the count exceed COUNT_TAPS_TO_UNLOCK (the sixth)
// restarts the count and sets VoxLoggerConsole::voxLoggerEnable. Enabling the button restarts the
// count too. Needs a Button and an Image on its object; without them it does nothing.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

class ButtonLogger : public platform::ComponentOf<ButtonLogger> {
public:
    static constexpr std::int32_t COUNT_TAPS_TO_UNLOCK = 5;

    std::int32_t currentCountTaps = 0;
    platform::Ref<platform::Button> button;  // of this object, found when it wakes
    platform::Ref<platform::Image> image;    // of this object, found when it wakes

    ButtonLogger() = default;
    // A copy finds its own button and picture when it wakes.
    ButtonLogger(const ButtonLogger& other) : platform::ComponentOf<ButtonLogger>(other) {}

    // The click handler.
    void OnClick();

    void awake() override;
    void on_enable() override { currentCountTaps = 0; }
    void on_destroy() override;

private:
    platform::UiEvent<>::Id listener_ = 0;
};
