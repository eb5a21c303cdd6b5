#pragma once
// The interface as data, for tests, bots and accessibility tools: the open scenes, every object
// that carries a widget and every item the immediate-mode interface drew in its last pass, as one
// JSON object:
//
//   {"scenes":  ["menu", "DontDestroyOnLoad"],             the active scene first
//    "widgets": [{"path": "Canvas/menuPanel/play",         object names from the root, "/"-joined
//                 "kinds": ["image", "button"],            text, image, raw image, button, slider
//                 "active": true,                          active in the hierarchy
//                 "text": "...",                           text widgets
//                 "picture": "play",                       images: the picture's name (null: none)
//                 "fill": 0.28,                            filled images: the fill amount
//                 "value": 0.5,                            sliders
//                 "rect": [x, y, width, height]}, ...],
//    "gui":     [{"kind": "button", "text": "Back", "rect": [x, y, width, height]}, ...]}
//
// Every rectangle is in screen pixels with its origin at the screen's top-left corner and y going
// down, as the immediate-mode interface measures them; a widget's is the upright box around its
// corners (it may be turned or scaled), null when the widget is under no canvas. Widgets come in
// tree order (parents before children, siblings in order), scene by scene; inactive ones too.
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

class Engine;

nlohmann::ordered_json ui_dump(const Engine& engine);

// Writes ui_dump(engine) to `file`, indented; false (and why in `error`) when it cannot be written.
bool write_ui_dump(const Engine& engine, const std::filesystem::path& file, std::string* error = nullptr);

}  // namespace platform
