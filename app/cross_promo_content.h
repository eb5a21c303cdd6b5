#pragma once
// The game's cross-promotion: a window of the scheduler playing one of our banner videos
// (content/promo) with its countdown, its close cross and a sound switch; the remote options it
// reads; the native bottom banner per screen; the native banner's cross opening the window.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "sdk/adsched/interstitial_data.h"
#include "sdk/crosspromo/cross_promo.h"

namespace app {

inline constexpr const char* cross_promo_window_id = "CrossPromoWindow";
inline constexpr const char* cross_promo_record_id = "cross_promo";

// The option assets of the process (changed by the remote configuration).
struct cross_promo_options {
    std::shared_ptr<VideoOptions> video;
    std::shared_ptr<TimerOptions> timer;
    std::shared_ptr<CrossOptions> cross;
};
const cross_promo_options& cross_promo_assets();

// The template of the cross-promotion window under `parent`; `offer_popup` is the window its
// cross opens when the options say "offer".
platform::GameObject& cross_promo_template(platform::Engine& e, platform::GameObject& parent,
                                           std::shared_ptr<InterstitialWindow> offer_popup);

// On the scheduler's object: the show and hide handlers of the record "cross_promo", the reader
// of the remote options, and the native banner's cross opening the window.
void add_cross_promo(platform::Engine& e, platform::GameObject& root, const std::vector<InterstitialDataPtr>& records);

// The native bottom banner on the menu's screens: shown on the menu and the end-of-run panel,
// hidden on the settings panel.
void bottom_banner_screens(platform::GameObject& menu, platform::GameObject& settings, platform::GameObject& winner);

// Asks the hub to show the scheduler's window with this record id or window id, as a place
// button does; false when there is none.
bool show_scheduler_window(const std::string& id);
// Shows that window once the menu is open and the scheduler is ready (an error line when there is
// no such window).
void show_window_on_menu(platform::Engine& e, const std::string& id);

}  // namespace app
