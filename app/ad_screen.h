#pragma once
// What the player sees of an ad on the desktop: the host application's service shows its
// interstitials and rewarded videos over the game. While one is on screen (from its impression to
// its close) this component covers the interface with it and says so in the log, so a headless run
// shows when ads were up and for how long. The window draws the same cover through on_gui.
#include <string>

#include "platform/core/component.h"

namespace platform {
class Gui;
}

namespace app {

class AdScreen : public platform::ComponentOf<AdScreen> {
public:
    enum class Kind { none, interstitial, rewarded_video };

    Kind showing() const { return showing_; }
    // Real seconds the current ad has been on screen; 0 when none is.
    double shown_for() const;

    void on_enable() override;
    void on_disable() override;
    void on_gui(platform::Gui& gui) override;

private:
    void interstitial_shown() { shown(Kind::interstitial); }
    void video_shown() { shown(Kind::rewarded_video); }
    void closed();
    void shown(Kind kind);

    Kind showing_ = Kind::none;
    double since_ = 0;  // real time of the impression
};

// The ad network of the host's Java service when a desktop run uses it: interstitials and rewarded
// videos become ready shortly after they are asked for and stay on screen for `show_seconds`.
// Returns false (and logs why) when the service cannot be reached.
bool script_desktop_ad_network(int show_seconds = 5);

}  // namespace app
