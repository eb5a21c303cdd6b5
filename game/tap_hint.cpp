/*
 * Works out the hint's visibility from the current level in each late update, so no event has to
 * switch it.
 */
#include "game/tap_hint.h"

#include "game/core_level.h"
#include "game/core_panel.h"
#include "platform/core/engine.h"

void tap_hint::late_update() {
    const core_panel* panel = core_panel::Instance.get();
    const core_level* level = panel ? panel->_currentLvl.get() : nullptr;
    const bool waiting = level && core_panel::_setLevel && level->game_object().active_in_hierarchy() &&
                         level->_isDoneCreateMap && level->_inGame && level->_FirstClick && !level->_pause;
    // Touches the object only on a change; without a panel or level `waiting` is false and the
    // hint hides.
    if (hint && hint->active_self() != waiting) hint->set_active(waiting);
}

void tap_hint::remap_references(const platform::ObjectRemap& remap) { remap.remap(hint); }
