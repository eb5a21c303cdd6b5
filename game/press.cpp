#include "game/press.h"

#include "game/core_level.h"
#include "platform/core/engine.h"

void press::on_pointer_down(const platform::PointerEvent&) {
    if (_cLevel) _cLevel->_click();
}

void press::remap_references(const platform::ObjectRemap& remap) { remap.remap(_cLevel); }
