/*
 * Hides the button's picture on waking and counts clicks through a listener that is removed again
 * on destruction.
 */
#include "sdk/foundation/button_logger.h"

#include "platform/core/game_object.h"
#include "sdk/foundation/vox_logger_console.h"

void ButtonLogger::OnClick() {
    ++currentCountTaps;
    if (currentCountTaps > COUNT_TAPS_TO_UNLOCK) {
        currentCountTaps = 0;
        VoxLoggerConsole::voxLoggerEnable = true;
    }
}

void ButtonLogger::awake() {
    image = game_object().get_component<platform::Image>();
    if (auto* picture = image.get()) {
        auto color = picture->color();
        // Only the alpha changes, so the tint stays as it was set.
        color.a = 0;
        picture->set_color(color);
    }
    button = game_object().get_component<platform::Button>();
    // The listener holds a tracked reference and checks it on every click, instead of relying on a
    // bare `this`. Its id is kept for on_destroy.
    if (auto* b = button.get()) {
        // added, not bound: a copied template's button must not count for the original
        listener_ = b->on_click.add([self = platform::Ref<ButtonLogger>(this)] {
            if (auto* logger = self.get()) logger->OnClick();
        });
    }
}

void ButtonLogger::on_destroy() {
    if (auto* b = button.get()) b->on_click.remove(listener_);
}
