#pragma once
// The ads facade: the banner, interstitials, rewarded videos, the native cross-promotion button and
// switching ads off and on. Queries and commands go straight to the native bridge; the answers the
// native service sends later are decoded by the VoxEvents component and handed out here as
// callback lists (duplicates kept, run in the order added).
//
// Flows, as callers see them:
//   rewarded video: RewardedVideo::IsReady(), Show(); then Impression, Success(reward), Closed.
//   interstitial:   Interstitial::IsReady(), Show(); then Impression, Closed.
//   ads off:        Banner::DisableAd(); later FinishDisableAd(success). Until that answer the
//                   new-scene event of the VoxEvents component is held back.
//   cross promo:    EnableCross(lockRequired); each native click raises CrossClicked (once until
//                   UnlockCross() when a lock was asked for).
//
// All state is process-wide. Main thread only.
#include <cstdint>

#include "sdk/foundation/callback_list.h"

namespace VoxEvents {

class Ad {
public:
    static inline CallbackList<> Unknown;              // an ad message of no known kind
    static inline CallbackList<> CrossClicked;         // the native cross-promotion button was clicked
    static inline CallbackList<bool> FinishDisableAd;  // the answer to Banner::DisableAd: success
    static inline CallbackList<bool> FinishEnableAd;   // the answer to Banner::EnableAd: success

    static inline bool enableCrossRequired = false;       // EnableCross came before the plug-in started
    static inline bool crossLockRequired = false;         // clicks are delivered once until unlocked
    static inline bool crossIsLocked = false;             // a click was delivered under the lock
    static inline bool disablingAdsIsInProgress = false;  // a disable request waits for its answer

    class Banner {
    public:
        // Pixels. A native answer of 0 asks the native service once more (the default size is the
        // native one).
        static std::int32_t GetBannerWidth();
        static std::int32_t GetBannerHeight();
        static std::int32_t defaultBannerWidth();
        static std::int32_t defaultBannerHeight();
        static bool IsAdDisabled();
        // Marks the request in progress, then asks the native service for the VoxEvents object.
        static void DisableAd();
        static void EnableAd();
        static void SetBannerVisible(bool value);
    };

    class Interstitial {
    public:
        static inline CallbackList<> Ready;
        static inline CallbackList<> CommercialReady;
        static inline CallbackList<> Impression;  // on screen
        static inline CallbackList<> Closed;
        static inline CallbackList<> Unknown;  // an interstitial message with an unknown event

        static bool IsReady();
        static bool IsCommercialReady();
        static void Show();
        static bool setInterstitialDelay(std::int32_t seconds);
        static std::int32_t getCurrentInterstitialDelay();  // seconds
        // Time since the last interstitial, as the native service counts it.
        static std::int32_t TimeAfterInterstitial();

        // Raisers, called by the VoxEvents component.
        static void OnReadyEvent() { Ready.Invoke(); }
        static void OnCommercialReady() { CommercialReady.Invoke(); }
        static void OnImpressionEvent() { Impression.Invoke(); }
        static void OnClosedEvent() { Closed.Invoke(); }
        static void OnUnknownEvent() { Unknown.Invoke(); }
    };

    class RewardedVideo {
    public:
        static inline CallbackList<> Ready;
        static inline CallbackList<> Impression;
        static inline CallbackList<> Closed;
        static inline CallbackList<> Unknown;
        static inline CallbackList<std::int32_t> Success;  // the reward granted

        static bool IsReady();
        static void Show();

        // Raisers, called by the VoxEvents component.
        static void OnReadyEvent() { Ready.Invoke(); }
        static void OnImpressionEvent() { Impression.Invoke(); }
        static void OnSuccessEvent(std::int32_t reward) { Success.Invoke(reward); }
        static void OnClosedEvent() { Closed.Invoke(); }
        static void OnUnknownEvent() { Unknown.Invoke(); }
    };

    // Asks the native service for its cross-promotion button on the VoxEvents object; before the
    // plug-in has started, the request waits for the start.
    static void EnableCross(bool lockRequired);
    static void UnlockCross() { crossIsLocked = false; }

    // Raisers, called by the VoxEvents component.
    static void OnAdUnknownEvent() { Unknown.Invoke(); }
    static void OnCrossClicked();
    // Clears the cross lock, raises FinishDisableAd, then ends the request in progress.
    static void OnFinishDisableAd(bool success);
    static void OnFinishEnableAd(bool success) { FinishEnableAd.Invoke(success); }

    // --- for tests: lists empty, flags off.
    static void ResetForTests();
};

}  // namespace VoxEvents
