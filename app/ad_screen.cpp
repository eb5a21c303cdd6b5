/*
 * Turns the SDK's ad events into a state and a picture: an impression records the ad's kind and
 * start time through shown(), and a close of either kind ends in closed(), which logs the duration
 * and clears the state. on_gui() and shown_for() read only that state, so the opaque cover is
 * drawn exactly while an impression has had no close. A separate function asks the host's Java
 * service to script such ads for a desktop run.
 */
#include "app/ad_screen.h"

#include <cstdio>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/gui/gui.h"
#include "platform/java/java_bridge.h"
#include "sdk/events/ad.h"

namespace app {

using VoxEvents::Ad;

namespace {
const char* kind_name(AdScreen::Kind k) {
    return k == AdScreen::Kind::interstitial ? "interstitial" : "rewarded video";
}
}  // namespace

double AdScreen::shown_for() const { return showing_ == Kind::none ? 0 : engine().realtime_now() - since_; }

void AdScreen::on_enable() {
    Ad::Interstitial::Impression.Add(this, &AdScreen::interstitial_shown);
    Ad::Interstitial::Closed.Add(this, &AdScreen::closed);
    Ad::RewardedVideo::Impression.Add(this, &AdScreen::video_shown);
    Ad::RewardedVideo::Closed.Add(this, &AdScreen::closed);
}

// Each Remove repeats the object and method of one Add above, so enabling the component again does
// not leave two registrations.
void AdScreen::on_disable() {
    Ad::Interstitial::Impression.Remove(this, &AdScreen::interstitial_shown);
    Ad::Interstitial::Closed.Remove(this, &AdScreen::closed);
    Ad::RewardedVideo::Impression.Remove(this, &AdScreen::video_shown);
    Ad::RewardedVideo::Closed.Remove(this, &AdScreen::closed);
}

void AdScreen::shown(Kind kind) {
    showing_ = kind;
    since_ = engine().realtime_now();
    platform::Log::instance().info(std::string("Ad screen: ") + kind_name(kind) + " on screen");
}

void AdScreen::closed() {
    // Both ad kinds close through here; a close with no impression before it has no kind or start
    // time to report.
    if (showing_ == Kind::none) return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", shown_for());
    platform::Log::instance().info(std::string("Ad screen: ") + kind_name(showing_) + " closed after " +
                                   seconds + " s");
    // Cleared last, because with none shown_for() returns 0 and kind_name() falls through to
    // "rewarded video".
    showing_ = Kind::none;
}

void AdScreen::on_gui(platform::Gui& gui) {
    if (showing_ == Kind::none) return;
    const float w = static_cast<float>(gui.screen_width()), h = static_cast<float>(gui.screen_height());
    platform::GuiStyle cover = gui.skin().box;
    // opaque, and the same under the pointer, which rests on a full-screen ad all the time
    cover.background = cover.hover_background = {0.05f, 0.05f, 0.08f, 1};
    cover.align = platform::TextAnchor::middle_center;
    cover.font_size = static_cast<int>(h / 24);
    gui.box(
        {0, 0, w, h},
        std::string("Advertisement\n") + (showing_ == Kind::interstitial ? "Interstitial" : "Rewarded video"),
        cover);
}

bool script_desktop_ad_network(int show_seconds) {
    try {
        auto event = platform::JavaClass::bind("com.nimbo.events.Event");
        event.call_static_void("scriptInterstitial", "(ZII)V", {true, 1500, show_seconds * 1000});
        event.call_static_void("scriptRewardedVideo", "(ZIIIZ)V", {true, 1500, show_seconds * 1000, 1, true});
        event.call_static_void("setInterstitialListenerReady", "(Z)V", {true});
        return true;
    } catch (const platform::JavaError& e) {
        platform::Log::instance().warning(std::string("the host's ad network is not available: ") + e.what());
        return false;
    }
}

}  // namespace app
