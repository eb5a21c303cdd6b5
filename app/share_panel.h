#pragma once
// The share panel of the level scene, reached from the end-of-run panel's Share button: the
// preview of the chosen card's share picture (with a spinner while it downloads), the description
// of the run, buttons for Facebook and Twitter, and Close. Its controller is share_manager
// (frontend/share); the share files are on the studio's file server (mosaic-server in
// development, tools/server/site/share/).
#include <functional>
#include <string>

#include "frontend/share/share_manager.h"
#include "platform/core/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace app {

// The menu's own widget builders, so the panel looks like its other panels.
struct panel_kit {
    // A light button with a localized caption (none for an empty key); a click calls `call` on
    // `target`.
    std::function<platform::Button&(platform::GameObject& parent, const std::string& name, platform::Vec2 where,
                                    platform::Vec2 size, const std::string& caption_key,
                                    platform::Component& target,
                                    std::function<void(platform::Component&)> call)>
        button;
    // A text in the device's language, from the localization key.
    std::function<platform::Text&(platform::GameObject& parent, const std::string& name, platform::Vec2 where,
                                  platform::Vec2 size, const std::string& key, int font_size)>
        caption;
    // A widget of `size` pixels centred on a point of `parent` (fractions), and one covering it.
    std::function<platform::GameObject&(platform::GameObject& parent, const std::string& name, platform::Vec2 where,
                                        platform::Vec2 size)>
        place;
    std::function<platform::GameObject&(platform::GameObject& parent, const std::string& name)> cover;
    // A white icon of `size` pixels from content/pictures at a point of `parent`, tinted dark.
    std::function<void(platform::GameObject& parent, const std::string& picture, platform::Vec2 where, float size)>
        icon;
};

// The description a run earns: 1 below half the level, 2 from half on, 3 for a level won.
int share_description_for(int progress_percent);

// The base address of the share files on `server` ("http://127.0.0.1:8787"): server +
// share_manager::SHARE_PATH.
std::string share_files_url(const std::string& server);

// Builds the hidden panel "_sharePanel" on `canvas` and the Share button on the end-of-run panel's
// `end_set`; the button prepares the share of the level just played and opens the panel.
share_manager& build_share_panel(platform::Engine& e, platform::GameObject& canvas, platform::GameObject& end_set,
                                 const panel_kit& kit);

}  // namespace app
