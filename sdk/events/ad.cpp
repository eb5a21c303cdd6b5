/*
 * Forwards the game's ad requests to NativeBridge and passes cross clicks and the outcome of
 * disabling ads on to callback lists. Most calls go straight through and keep nothing here. The
 * cross and the disabling of ads share static flags: a click may take a lock, DisableAd marks the
 * work as running, and OnFinishDisableAd clears both.
 */
#include "sdk/events/ad.h"

#include "sdk/events/events_logger.h"
#include "sdk/events/native_bridge.h"
#include "sdk/events/vox_events.h"

namespace VoxEvents {

// --- banner and switching ads ----------------------------------------------------------------------

std::int32_t Ad::Banner::defaultBannerWidth() { return NativeBridge::GetBannerWidth(); }
std::int32_t Ad::Banner::defaultBannerHeight() { return NativeBridge::GetBannerHeight(); }

std::int32_t Ad::Banner::GetBannerWidth() {
    // Zero counts as no width yet: the bridge is then asked once more through defaultBannerWidth,
    // and a second zero is returned as it is.
    const std::int32_t width = NativeBridge::GetBannerWidth();
    return width != 0 ? width : defaultBannerWidth();
}

std::int32_t Ad::Banner::GetBannerHeight() {
    const std::int32_t height = NativeBridge::GetBannerHeight();
    return height != 0 ? height : defaultBannerHeight();
}

bool Ad::Banner::IsAdDisabled() { return NativeBridge::IsAdDisabled(); }

void Ad::Banner::DisableAd() {
    // set first: a bridge may answer within the call
    disablingAdsIsInProgress = true;
    NativeBridge::DisableAd(VoxEvents::currentObjectName);
}

void Ad::Banner::EnableAd() { NativeBridge::EnableAd(VoxEvents::currentObjectName); }

void Ad::Banner::SetBannerVisible(bool value) { NativeBridge::SetBannerVisible(value); }

// --- interstitials and rewarded videos -------------------------------------------------------------

bool Ad::Interstitial::IsReady() { return NativeBridge::IsInterstitialReady(); }
bool Ad::Interstitial::IsCommercialReady() { return NativeBridge::IsCommercialReady(); }
void Ad::Interstitial::Show() { NativeBridge::ShowInterstitial(); }
bool Ad::Interstitial::setInterstitialDelay(std::int32_t seconds) {
    return NativeBridge::setInterstitialDelay(seconds);
}
std::int32_t Ad::Interstitial::getCurrentInterstitialDelay() {
    return NativeBridge::getCurrentInterstitialDelay();
}
std::int32_t Ad::Interstitial::TimeAfterInterstitial() { return NativeBridge::TimeAfterInterstitial(); }

bool Ad::RewardedVideo::IsReady() { return NativeBridge::IsRewardedVideoReady(); }
void Ad::RewardedVideo::Show() { NativeBridge::ShowRewardedVideo(); }

// --- cross promotion -------------------------------------------------------------------------------

void Ad::EnableCross(bool lockRequired) {
    // Stored before the name is checked, so a request put off until the plug-in's start keeps its
    // lock setting.
    crossLockRequired = lockRequired;
    if (!VoxEvents::currentObjectName.empty())
        NativeBridge::EnableCross(VoxEvents::currentObjectName);
    else
        enableCrossRequired = true;  // the plug-in's start asks for it
}

void Ad::OnCrossClicked() {
    // With the lock required, the first click reaches the listeners and later ones are dropped
    // until OnFinishDisableAd; without it, every click gets through. The lock is taken before
    // Invoke, so a click raised from inside a listener is dropped too.
    if (crossLockRequired) {
        if (crossIsLocked) return;
        crossIsLocked = true;
    }
    if (auto* events = VoxEvents::Instance.get(); events && events->DebugMode)
        Logger().Log("Cross clicked event handled");
    CrossClicked.Invoke();
}

void Ad::OnFinishDisableAd(bool success) {
    // Released on failure as well as success, so the player can press the cross again after a
    // failed attempt. Listeners run with the lock already open but disablingAdsIsInProgress still
    // set.
    crossIsLocked = false;
    FinishDisableAd.Invoke(success);
    disablingAdsIsInProgress = false;
}

// --- tests -----------------------------------------------------------------------------------------

void Ad::ResetForTests() {
    Unknown.Clear();
    CrossClicked.Clear();
    FinishDisableAd.Clear();
    FinishEnableAd.Clear();
    enableCrossRequired = crossLockRequired = crossIsLocked = disablingAdsIsInProgress = false;
    for (auto* list : {&Interstitial::Ready, &Interstitial::CommercialReady, &Interstitial::Impression,
                       &Interstitial::Closed, &Interstitial::Unknown, &RewardedVideo::Ready,
                       &RewardedVideo::Impression, &RewardedVideo::Closed, &RewardedVideo::Unknown})
        list->Clear();
    RewardedVideo::Success.Clear();
}

}  // namespace VoxEvents
