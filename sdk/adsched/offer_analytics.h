#pragma once
// Reports the scheduler's native interstitials to analytics: "ads_show_fs" when one is on screen,
// "ads_close_fs" when it closes, and the id of each window asked for as the analytics word "name".
// One per process, kept across scene changes.
#include <string>

#include "platform/core/component.h"
#include "sdk/adsched/interstitial_data.h"

class OfferAnalytics : public platform::ComponentOf<OfferAnalytics> {
public:
    static constexpr const char* NAME_KEY = "name";
    static constexpr const char* ADS_SHOW_FS = "ads_show_fs";
    static constexpr const char* ADS_CLOSE_FS = "ads_close_fs";

    bool isInited = false;

    void awake() override;
    void on_destroy() override;

private:
    void OnActivateWindow(InterstitialWindow* window, bool status);
    void OnImpression();
    void OnClosed();
};
