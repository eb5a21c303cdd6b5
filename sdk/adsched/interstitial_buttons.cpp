/*
 * Connects scene controls to the scheduler: a click becomes a call on the window or record its
 * button holds, and goes on from there through the event hub or the shared cool-down. A place
 * button settles its window once, in awake, from a record id in the configuration and the
 * container's record of that id. A container that wakes later than the button therefore leaves the
 * window set in the scene in use.
 */
#include "sdk/adsched/interstitial_buttons.h"

#include "platform/core/engine.h"
#include "sdk/adsched/acs_parsers.h"
#include "sdk/adsched/interstitial_event_manager.h"
#include "sdk/events/ad.h"

void InterstitialContainer::awake() {
    if (Instance) return;
    Instance = this;
    if (!game_object().parent()) engine().dont_destroy_on_load(game_object());
}

InterstitialDataPtr InterstitialContainer::operator[](const std::string& id) const {
    for (const auto& d : interstitialDatas)
        if (d && d->Id() == id) return d;
    return nullptr;
}

void InterstitialButton::OnButtonClicked() {
    if (interstitialWindow)
        interstitialWindow->ActivateInterstitialWindow(interstitialAction == InterstitialAction::Open);
}

void InterstitialPlaceButton::awake() {
    AbstractButtonView::awake();
    const std::string id =
        AcsStoredConfiguration()["offers"]["config"]["InterstitialPlaces"][interstitialPlaceId].as_text();
    if (id.empty() || !InterstitialContainer::Instance) return;
    if (auto data = (*InterstitialContainer::Instance)[id]; data && data->interstitialWindow)
        interstitialWindow = data->interstitialWindow;
}

void InterstitialPlaceButton::OnButtonClicked() {
    if (interstitialWindow) interstitialWindow->ActivateInterstitialWindow(true);
}

void TimeButton::OnButtonClicked() {
    if (interstitialData) interstitialData->AddTime();
}

void ResetButton::OnButtonClicked() { InterstitialEventManager::ResetCycle(); }

void AdsEnableBlock::on_enable() {
    remembered_ = engine().time().time_scale;
    engine().set_time_scale(0);
}

// A block enabled while time already stood at 0 has remembered 0; it restores 1 instead, so the
// game runs again.
void AdsEnableBlock::on_disable() { engine().set_time_scale(remembered_ > 0 ? remembered_ : 1); }

void AdController::EnableAd() { VoxEvents::Ad::Banner::EnableAd(); }

void AdController::DisableAd() { VoxEvents::Ad::Banner::DisableAd(); }
