#pragma once
// Small parts of the scheduler's scenes: the lookup of records by id, the buttons of the windows,
// the game's pause while a window blocks it, and the banner switches.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/button.h"
#include "sdk/adsched/abstract_button_view.h"
#include "sdk/adsched/interstitial_data.h"

// The records the place buttons can name; the first container is the instance and survives scene
// changes, later ones are ignored.
class InterstitialContainer : public platform::ComponentOf<InterstitialContainer> {
public:
    std::vector<InterstitialDataPtr> interstitialDatas;
    static inline platform::Ref<InterstitialContainer> Instance;

    void awake() override;
    // The first record with this id, or none.
    InterstitialDataPtr operator[](const std::string& id) const;

    static void ResetForTests() { Instance = nullptr; }
};

enum class InterstitialAction { Open = 0, Close = 1 };

class InterstitialButton : public platform::ComponentOf<InterstitialButton, AbstractButtonView> {
public:
    std::shared_ptr<InterstitialWindow> interstitialWindow;
    InterstitialAction interstitialAction = InterstitialAction::Open;
    void OnButtonClicked() override;
};

// Opens the window that the configuration's "InterstitialPlaces" names for its place, or the one
// set in the scene.
class InterstitialPlaceButton : public platform::ComponentOf<InterstitialPlaceButton, AbstractButtonView> {
public:
    std::string interstitialPlaceId;
    std::shared_ptr<InterstitialWindow> interstitialWindow;
    void awake() override;
    void OnButtonClicked() override;
};

// Starts the cool-down of its record (the close button of a window of our own).
class TimeButton : public platform::ComponentOf<TimeButton, AbstractButtonView> {
public:
    InterstitialDataPtr interstitialData;
    void OnButtonClicked() override;
};

// The next cycle request starts from the cycle's first window.
class ResetButton : public platform::ComponentOf<ResetButton, AbstractButtonView> {
public:
    void OnButtonClicked() override;
};

// Stops the game's time while its object is enabled.
class AdsEnableBlock : public platform::ComponentOf<AdsEnableBlock> {
public:
    void on_enable() override;
    void on_disable() override;

private:
    float remembered_ = 1;
};

// The banner switches, bound to scene controls.
class AdController : public platform::ComponentOf<AdController> {
public:
    void EnableAd();
    void DisableAd();
};
