#pragma once
// The tap area of the in-game interface: every pointer pressed on it is a tap for the level that
// is being played (the preparation routes the area to its level).
#include "platform/core/component.h"
#include "platform/core/tracked.h"
#include "platform/ui/pointer_events.h"

class core_level;

class press : public platform::ComponentOf<press>, public platform::PointerDownHandler {
public:
    platform::Ref<core_level> _cLevel;  // the level that receives the taps; none until a preparation

    void on_pointer_down(const platform::PointerEvent& e) override;
    void remap_references(const platform::ObjectRemap& remap) override;
};
