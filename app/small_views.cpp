/*
 * Puts together small widgets and scenery objects and hangs view components on them, filling in
 * their public fields right after adding them; the movement and the reactions to presses are left
 * to those components. The level functions build the level's name into their materials' names.
 * attach_menu_views goes through the buttons present at the time of its call, so the canvas has to
 * be complete by then. Nothing here keeps a pointer to the frame-rate display: whether it is shown
 * is decided by finding its object by name.
 */
#include "app/small_views.h"

#include <vector>

#include "frontend/views/picture_shape_fitter.h"
#include "frontend/views/button_event_control.h"
#include "frontend/views/camera_rotator.h"
#include "frontend/views/dont_go_to_sleep.h"
#include "frontend/views/open_url_policy_button.h"
#include "frontend/views/osx_handler.h"
#include "frontend/views/rotator.h"
#include "frontend/views/rotator_script.h"
#include "frontend/views/sample_rotation.h"
#include "frontend/views/simple_fps_counter.h"
#include "frontend/views/spline_move.h"
#include "game/core_panel.h"
#include "platform/base/settings.h"
#include "platform/core/game_object.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace app {

using namespace platform;

void build_privacy_button(Engine& e, GameObject& settings, Vec2 where, const panel_kit& kit) {
    // the click is attached by the component once the native service has told the address
    auto& button = kit.button(settings, "privacyBtn", where, {420, 120}, "privacy policy",
                              rect_transform_of(settings), [](Component&) {});
    auto& o = button.game_object();
    // the longest translations ("Политика конфиденциальности") take two lines at this size
    if (auto* caption = o.transform().find("privacyBtn label"))
        if (auto* t = caption->game_object().get_component<Text>()) t->set_font_size(36);
    // The shade is a child of the button with anchors at its opposite corners, so it follows the
    // button's size.
    auto& dim = create_ui_object(e, "disconnectImg", &o);
    rect_transform_of(dim).set_anchors({0, 0}, {1, 1});
    auto& shade = dim.add_component<Image>();
    shade.set_color({0.05f, 0.05f, 0.1f, 0.6f});
    // The shade lies over the button, so as a raycast target it could take the pointer in the
    // button's place.
    shade.set_raycast_target(false);
    dim.set_active(false);
    o.add_component<OpenUrlPolicyButton>().disconnectImg = &dim;
}

SplineMove& build_jump_arc(Engine& e, GameObject& level, GameObject& templates, Color color) {
    // The dot is the pattern the arc refers to through `sphere`; it hangs under `templates`, not
    // under the arc, so its scale and material are set once here.
    auto& dot = e.create_object("jumpArcDot", &templates);
    dot.transform().set_local_scale({0.12f, 0.12f, 0.12f});
    auto& look = dot.add_component<MeshRenderer>();
    look.set_mesh(Mesh::sphere());
    look.set_shared_material(Material::make(level.name() + " jump arc", ShaderKind::unlit, color));
    auto& arc_object = e.create_object("jumpArc", &level);
    auto& arc = arc_object.add_component<SplineMove>();
    arc.SpheresCount = jump_arc_copies;
    arc.sphere = &dot;
    arc.displayPreview = true;
    return arc;
}

void attach_level_views(Engine& e, GameObject& level, GameObject& scenery, Color color) {
    level.add_component<DontGoToSleep>();
    // a crystal over the water beside the island, tumbling, with a ring turning about it
    auto& crystal = e.create_object("crystal", &scenery);
    crystal.transform().set_local_position({5, -4.5f, 10});
    crystal.transform().set_local_scale({0.7f, 1.1f, 0.7f});
    auto& look = crystal.add_component<MeshRenderer>();
    look.set_mesh(Mesh::cube());
    look.set_shared_material(Material::make(level.name() + " crystal", ShaderKind::lit, color));
    crystal.add_component<SampleRotation>().vectorRotation = {0, 40, 0};
    // As a child of the crystal the ring takes on its position, tumbling and scale. Its own scale
    // multiplies the crystal's: 0.7 x 1.6 = 1.12 across and 1.1 x 0.08 = 0.088 high, a thin plate
    // wider than the crystal. Changing the crystal's scale therefore reshapes the ring too.
    auto& ring = e.create_object("ring", &crystal);
    ring.transform().set_local_scale({1.6f, 0.08f, 1.6f});
    auto& ring_look = ring.add_component<MeshRenderer>();
    ring_look.set_mesh(Mesh::cube());
    ring_look.set_shared_material(Material::make(level.name() + " ring", ShaderKind::unlit, {1, 1, 1, 0.9f}));
    ring.add_component<Rotator>().rotate = {0, 0, 0.5f};
    // and it turns slowly about the world's up axis through its centre
    auto& drift = crystal.add_component<RotatorScript>();
    drift.BoundsCenterMode = true;
    drift.Speed = 4;
}

namespace {

// Depth first, with `o` itself included. The walk goes on below a button, so a button nested in
// another is found as well.
void collect_buttons(GameObject& o, std::vector<GameObject*>& out) {
    if (o.get_component<Button>()) out.push_back(&o);
    for (const auto& child : o.children()) collect_buttons(*child, out);
}

}  // namespace

void attach_menu_views(Engine& e, GameObject& camera, GameObject& canvas) {
    auto& shake = camera.add_component<CameraRotator>();
    shake.Speed = 40;
    shake.Angle = 1.5f;
    // The hook reads the setting each time it is called, so a later change of _setVibrate counts
    // without setting the hook again. It captures nothing and so cannot outlive anything it refers
    // to.
    CameraRotator::vibration_allowed = [] { return core_panel::_setVibrate; };
    std::vector<GameObject*> buttons;
    collect_buttons(canvas, buttons);
    // Binding starts once the list is complete, so whatever bind does to an object cannot disturb
    // the walk over the children.
    for (auto* b : buttons) ButtonEventControl::bind(*b);
    e.create_object("OSXHandler").add_component<OSXHandler>();
    // The counter survives scene changes, so it may already be there when the menu is built again;
    // toggling without the second check would then remove it.
    if (settings::get_or(show_fps_setting, "") == "1" && !fps_counter_shown(e)) toggle_fps_counter(e);
}

bool fps_counter_shown(Engine& e) { return e.find(fps_counter_name) != nullptr; }

bool toggle_fps_counter(Engine& e) {
    if (auto* shown = e.find(fps_counter_name)) {
        e.destroy(*shown);
        return false;
    }
    auto& o = e.create_object(fps_counter_name);
    e.dont_destroy_on_load(o);
    // under the quality line the bootstrap draws in the top-left corner (a fifteenth of the shorter side)
    o.add_component<SimpleFpsCounter>().InfoRect = {0.01f, 0.08f, 0.25f, 0.1f};
    return true;
}

}  // namespace app
