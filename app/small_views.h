#pragma once
// Where the small views (frontend/views) sit in the game's scenes:
//   the camera's shake on a fall (CameraRotator on "Camera"; the level sends it "Rotate"),
//   the press effect on every button of the menu scene (ButtonEventControl),
//   the privacy button in the settings panel (OpenUrlPolicyButton),
//   each level's jump preview, a dotted arc over the gap a jump tile leaves (SplineMove),
//   each level's scenery turning (SampleRotation, Rotator, RotatorScript) and its keep-awake switch
//   (DontGoToSleep, while the level's object is active, that is while it is played),
//   the platform label (OSXHandler, which removes itself off macOS),
//   the frame-rate display (SimpleFpsCounter) behind the development switch "show_fps"
//   (MR_SHOW_FPS=1, the game's --show-fps) and F4 in the window.
#include <string>

#include "app/share_panel.h"
#include "platform/core/engine.h"
#include "platform/render/material.h"

class SplineMove;

namespace app {

inline constexpr const char* fps_counter_name = "SimpleFpsCounter";
inline constexpr const char* show_fps_setting = "show_fps";
inline constexpr int jump_arc_copies = 20;

// The settings panel's privacy button at `where`: it opens the privacy page the native service
// names, and is dimmed (its `disconnectImg` shown) when the service names none.
void build_privacy_button(platform::Engine& e, platform::GameObject& settings, platform::Vec2 where,
                          const panel_kit& kit);

// The jump preview of a level: the arc object under `level` and its dot template under the
// level's inactive `templates`, in `color`.
SplineMove& build_jump_arc(platform::Engine& e, platform::GameObject& level, platform::GameObject& templates,
                           platform::Color color);

// A level's own views: the keep-awake switch on its object and a turning crystal in `scenery`.
void attach_level_views(platform::Engine& e, platform::GameObject& level, platform::GameObject& scenery,
                        platform::Color color);

// The views of the menu scene once it is built: the shake on `camera`, the press effect on every
// button under `canvas`, the platform label, and the frame-rate display when switched on.
void attach_menu_views(platform::Engine& e, platform::GameObject& camera, platform::GameObject& canvas);

// Shows the frame-rate display (kept across scenes) or removes it; true when it is shown now.
bool toggle_fps_counter(platform::Engine& e);
bool fps_counter_shown(platform::Engine& e);

}  // namespace app
