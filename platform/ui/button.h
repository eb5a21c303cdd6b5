#pragma once
// A button: a click (press and release over it, without a drag) calls `on_click` while the
// button is interactable.
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace platform {

class Button : public ComponentOf<Button, Selectable>, public PointerClickHandler {
public:
    UiEvent<> on_click;

    // Clicks by code (a key that stands for the button), with the same interactable check.
    void click();

    void on_pointer_click(const PointerEvent&) override { click(); }
    void remap_references(const ObjectRemap& remap) override { on_click.remap(remap); }
};

}  // namespace platform
