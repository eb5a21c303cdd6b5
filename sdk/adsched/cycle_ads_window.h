#pragma once
// The content of a window that is a native interstitial: when the window opens it shows the ad
// through the ads facade, pauses the game's audio while the ad is on screen, and closes the window
// and starts the cool-down when the ad closes. With no ad ready it closes itself after half a
// second of game time, without a cool-down.
#include <string>

#include "platform/core/component.h"
#include "sdk/adsched/interstitial_data.h"

class CycleAdsWindow : public platform::ComponentOf<CycleAdsWindow> {
public:
    static constexpr double NOT_READY_CLOSE = 0.5;  // seconds of game time

    InterstitialDataPtr interstitialData;                  // the record this window belongs to
    platform::Ref<platform::GameObject> simulationWindow;  // optional: hidden while the ad shows

    void on_enable() override;
    void on_disable() override;
    void remap_references(const platform::ObjectRemap& remap) override;

    void OnShow();
    void OnClose();
    void OnShow(const std::string&) { OnShow(); }
    void OnClose(const std::string&) { OnClose(); }

private:
    void Unsubscribe();
    void CloseWindow();
};
