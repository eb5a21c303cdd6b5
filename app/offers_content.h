#pragma once
// The game's own scheduler content: one persistent object "InterstitialManager" carrying the
// scheduler, its cycle source (the "offers" block of the stored configuration), the window
// controller with the window templates (the host's native interstitial, and an offer of our own
// for a level of the catalogue), the record container, the offer reports and the blocking overlay
// of delayed marks. Its windows are drawn on a canvas of their own above the menu's.
//
// Mark keys of the shipped MarkData, by position: the end-of-run panel's Replay and Home buttons,
// the pause panel's Menu button.
#include <string>

#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace app {

inline constexpr int mark_end_replay = 0;
inline constexpr int mark_end_home = 1;
inline constexpr int mark_pause_menu = 2;
inline constexpr float pause_menu_mark_delay = 1.0f;  // seconds of the blocking overlay before asking
inline constexpr const char* offers_place_settings = "settings";  // the settings panel's place id

// The window ids of the shipped records.
inline constexpr const char* native_ad_window_id = "NativeAdWindow";
inline constexpr const char* level_offer_window_id = "LevelOfferWindow";

// Building blocks of the scheduler's windows.
namespace offers_ui {
// A widget anchored at a point (fractions of `parent`) of `size`.
platform::GameObject& widget(platform::Engine& e, const std::string& name, platform::GameObject& parent,
                             platform::Vec2 where, platform::Vec2 size);
// A widget covering `parent`.
platform::GameObject& cover(platform::Engine& e, const std::string& name, platform::GameObject& parent);
platform::Image& picture_image(platform::Engine& e, platform::GameObject& o, const std::string& picture,
                               platform::Color tint = {1, 1, 1, 1});
// A text in the device's language: the localization table's text of `key`.
platform::Text& caption(platform::Engine& e, const std::string& name, platform::GameObject& parent,
                        platform::Vec2 where, platform::Vec2 size, const std::string& key, int font_size,
                        platform::Color color = {1, 1, 1, 1});
}  // namespace offers_ui

// On a window's root: the copy of a template puts its captions in the device's language as it is
// made, so the window never shows its keys in the frame in which it opens.
class window_captions : public platform::ComponentOf<window_captions> {
public:
    void awake() override;
};

// Makes the scheduler's object unless one lives already; returns it or the live one.
platform::GameObject& make_offers(platform::Engine& engine);

// A ButtonMark on `button` for the mark key at `index`.
void mark_button(platform::GameObject& button, int index, float delay = 0);

// The settings panel's place button at `where` (fractions of `parent`) opening the window the
// configuration names for the settings place (the level offer otherwise).
void place_button(platform::Engine& engine, platform::GameObject& parent, platform::Vec2 where);

}  // namespace app
