#pragma once
// The desktop's keyboard controls of a run, on a persistent object the window mode makes:
//
//   Space   a tap: the tap area's pointer press at its centre, while the tap area is active and
//           enabled and nothing lies over it there (the pause panel; nothing happens in the menu)
//   Esc     pauses a run, as a focus loss does; while the pause panel is up, resumes as its Resume
//           button does
//   F1, F2  show or hide the VoxEvents and the Statlane developer menus (the bootstrap's menu on
//           that plug-in's page)
//   F3      shows or hides the bootstrap's developer menu (its debugMenu switch)
//   F4      shows or hides the frame-rate display
//
// Keys are read from the engine's Input in update(): like a pointer press, a key acts in the frame
// after it arrives.
#include "platform/core/component.h"

namespace app {

class DesktopControls : public platform::ComponentOf<DesktopControls> {
public:
    void update() override;

    // The actions themselves (update() calls them for the keys).
    void tap();
    void toggle_pause();
    void toggle_events_menu();     // F1: the VoxEvents plug-in's developer menu
    void toggle_analytics_menu();  // F2: the Statlane plug-in's developer menu
    void toggle_boot_menu();       // F3: the bootstrap's developer menu
};

}  // namespace app
