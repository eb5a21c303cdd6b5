#pragma once
// The parent of every window instance: shows one window at a time, copying a window's template on
// its first show and reusing the closed instance afterwards. Instances are never destroyed here.
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "sdk/adsched/interstitial_data.h"

class InterstitialWindowController : public platform::ComponentOf<InterstitialWindowController> {
public:
    struct WindowPool {
        std::string Id;
        platform::Ref<platform::GameObject> window;
    };
    std::vector<WindowPool> interstitialWindowInPool;     // every instance created
    std::vector<WindowPool> windowPool;                   // closed instances ready for reuse
    std::optional<WindowPool> currentInterstitialWindow;  // the instance shown now

    void on_enable() override;
    void on_disable() override;
    void OnActivateWindow(InterstitialWindow* interstitialWindow, bool status);

private:
    void Show(InterstitialWindow* interstitialWindow);
    void Close(InterstitialWindow* interstitialWindow);
};
