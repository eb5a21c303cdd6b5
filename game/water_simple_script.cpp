/*
 * Finds the object's renderer at start and shifts its texture offset by a fixed amount per physics
 * step, so scroll speed follows the step rate.
 */
#include "game/water_simple_script.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/mesh_renderer.h"

void WaterSimpleScript::start() { rend = game_object().get_component<platform::MeshRenderer>(); }

void WaterSimpleScript::fixed_update() {
    if (!rend) return;
    auto& material = rend->material();
    material.main_texture_offset += offestValue;
}

void WaterSimpleScript::remap_references(const platform::ObjectRemap& remap) { remap.remap(rend); }
