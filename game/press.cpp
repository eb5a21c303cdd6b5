/*
 * Forwards each press to the level, passing the event's own time when it carries one.
 */
#include "game/press.h"

#include "game/core_level.h"
#include "platform/core/engine.h"

void press::on_pointer_down(const platform::PointerEvent& e) {
    if (!_cLevel) return;
    if (e.time)
        _cLevel->tap_at(*e.time);
    else
        _cLevel->_click();
}

void press::remap_references(const platform::ObjectRemap& remap) { remap.remap(_cLevel); }
