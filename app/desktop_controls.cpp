#include "app/desktop_controls.h"

#include "app/small_views.h"

#include "boot/custom_resources_manager.h"
#include "game/core_panel.h"
#include "game/press.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input.h"
#include "platform/ui/rect_transform.h"
#include "sdk/analytics/event_manager.h"
#include "sdk/events/vox_events.h"

namespace app {

void DesktopControls::update() {
    auto& input = engine().system<platform::Input>();
    if (input.key_down(platform::Key::space)) tap();
    if (input.key_down(platform::Key::escape)) toggle_pause();
    if (input.key_down(platform::Key::f1)) toggle_events_menu();
    if (input.key_down(platform::Key::f2)) toggle_analytics_menu();
    if (input.key_down(platform::Key::f3)) toggle_boot_menu();
    if (input.key_down(platform::Key::f4)) toggle_fps_counter(engine());
}

namespace {

// The bootstrap's menu on `page` (2 VoxEvents, 3 Statlane), or closed when it shows that page.
void toggle_boot_page(int page) {
    auto* boot = CustomResourcesManager::Instance.get();
    if (!boot) return;
    if (boot->debugMenu && boot->debugMenuState == page) {
        if (page == 2 && VoxEvents::VoxEvents::Instance) VoxEvents::VoxEvents::Instance->CloseDebugMenu();
        if (page == 3 && Statlane::EventManager::Instance) Statlane::EventManager::Instance->CloseDebugMenu();
        boot->debugMenuState = 1;
        boot->debugMenu = false;
        return;
    }
    boot->debugMenu = true;
    boot->debugMenuState = page;
    if (page == 2) VoxEvents::VoxEvents::ccDebugMenu = true;
    if (page == 3) Statlane::EventManager::ccDebugMenu = true;
}

}  // namespace

void DesktopControls::toggle_boot_menu() {
    if (auto* boot = CustomResourcesManager::Instance.get()) boot->debugMenu = !boot->debugMenu;
}

void DesktopControls::toggle_events_menu() {
    if (!CustomResourcesManager::Instance) {
        // without the bootstrap the plug-in draws its own menu
        auto* o = engine().find("VoxEvents");
        auto* plugin = o ? o->get_component<VoxEvents::VoxEvents>() : nullptr;
        if (plugin && plugin->DebugMenu)
            plugin->CloseDebugMenu();
        else if (plugin)
            plugin->DebugMenu = true;
        return;
    }
    toggle_boot_page(2);
}

void DesktopControls::toggle_analytics_menu() {
    if (!CustomResourcesManager::Instance) {
        auto* o = engine().find("Statlane");
        auto* plugin = o ? o->get_component<Statlane::EventManager>() : nullptr;
        if (plugin) plugin->DebugMenu = !plugin->DebugMenu;
        return;
    }
    toggle_boot_page(3);
}

void DesktopControls::tap() {
    core_panel* panel = core_panel::Instance.get();
    if (!panel || !panel->_press || !panel->_press->is_active_and_enabled()) return;
    press& area = *panel->_press;
    // a press at the area's centre, as a pointer there would make it: only when nothing lies over
    // the area there (the pause panel, an alert), which a pointer would press instead
    const auto c = platform::rect_transform_of(area.game_object()).world_corners();
    const platform::Vec2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    if (engine().system<platform::EventSystem>().raycast(centre) != &area.game_object()) return;
    platform::PointerEvent e;
    e.kind = platform::PointerEventKind::down;
    e.position = centre;
    e.press_position = e.position;
    e.raycast = e.pressed = &area.game_object();
    e.time = engine().system<platform::Input>().key_down_time(platform::Key::space);
    area.on_pointer_down(e);
}

void DesktopControls::toggle_pause() {
    core_panel* panel = core_panel::Instance.get();
    if (!panel) return;
    if (panel->pausePanel && panel->pausePanel->active_in_hierarchy())
        panel->resumeGame();
    else
        panel->setPause(true);  // does nothing outside a run, as for a focus loss
}

}  // namespace app
