#include "app/desktop_controls.h"

#include "game/core_panel.h"
#include "game/press.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input.h"

namespace app {

void DesktopControls::update() {
    auto& input = engine().system<platform::Input>();
    if (input.key_down(platform::Key::space)) tap();
    if (input.key_down(platform::Key::escape)) toggle_pause();
}

void DesktopControls::tap() {
    core_panel* panel = core_panel::Instance.get();
    if (!panel || !panel->_press || !panel->_press->is_active_and_enabled()) return;
    // the pause panel lies over the tap area: a pointer there would press the panel, not the area
    if (panel->pausePanel && panel->pausePanel->active_in_hierarchy()) return;
    press& area = *panel->_press;
    platform::PointerEvent e;
    e.kind = platform::PointerEventKind::down;
    e.position = engine().system<platform::EventSystem>().screen_size() * 0.5f;
    e.press_position = e.position;
    e.raycast = e.pressed = &area.game_object();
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
