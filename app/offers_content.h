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

#include "platform/core/engine.h"

namespace app {

inline constexpr int mark_end_replay = 0;
inline constexpr int mark_end_home = 1;
inline constexpr int mark_pause_menu = 2;
inline constexpr float pause_menu_mark_delay = 1.0f;  // seconds of the blocking overlay before asking
inline constexpr const char* offers_place_settings = "settings";  // the settings panel's place id

// The window ids of the shipped records.
inline constexpr const char* native_ad_window_id = "NativeAdWindow";
inline constexpr const char* level_offer_window_id = "LevelOfferWindow";

// Makes the scheduler's object unless one lives already; returns it or the live one.
platform::GameObject& make_offers(platform::Engine& engine);

// A ButtonMark on `button` for the mark key at `index`.
void mark_button(platform::GameObject& button, int index, float delay = 0);

// The settings panel's place button at `where` (fractions of `parent`) opening the window the
// configuration names for the settings place (the level offer otherwise).
void place_button(platform::Engine& engine, platform::GameObject& parent, platform::Vec2 where);

}  // namespace app
