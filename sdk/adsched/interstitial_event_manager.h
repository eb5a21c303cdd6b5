#pragma once
// The scheduler's static event hub and its cool-down on the real-time clock.
#include "sdk/adsched/interstitial_data.h"
#include "sdk/foundation/callback_list.h"

// Seconds of real time since the application started (unaffected by the game's time scale), as the
// current engine read it at the start of the frame; 0 without an engine.
double AcsRealtimeNow();

// A point on the real-time clock.
class TimerManager {
public:
    float currentTime;  // seconds since application start

    TimerManager() : currentTime(static_cast<float>(AcsRealtimeNow())) {}
    void AddTime(float seconds) { currentTime = static_cast<float>(AcsRealtimeNow() + seconds); }
    bool TimeIsOver() const { return RestOfTime() <= 0; }
    float RestOfTime() const { return currentTime - static_cast<float>(AcsRealtimeNow()); }
};

// The interstitial cool-down shared by every window; over from the start.
class InterstitialTimerManager {
public:
    static inline TimerManager currentInterstitialCoolDown;

    // Only a positive time starts a cool-down.
    static void AddTime(float time) {
        if (time > 0) currentInterstitialCoolDown.currentTime = static_cast<float>(AcsRealtimeNow() + time);
    }
    static bool TimeIsOver() { return currentInterstitialCoolDown.TimeIsOver(); }
    static void ResetForTests() { currentInterstitialCoolDown.currentTime = 0; }
};

class InterstitialEventManager {
public:
    static inline CallbackList<> onShowInterstitial;      // a mark asks (the cool-down decides)
    static inline CallbackList<> onTestShowInterstitial;  // the same without the cool-down
    static inline CallbackList<> onResetCycle;
    // a window to show (true) or close (false)
    static inline CallbackList<InterstitialWindow*, bool> onActivateInterstitialWindow;

    static void ShowInterstitial() { onShowInterstitial.Invoke(); }
    static void ShowTestInterstitial() { onTestShowInterstitial.Invoke(); }
    static void ResetCycle() { onResetCycle.Invoke(); }
    static void ActivateInterstitialWindow(InterstitialWindow* interstitialObject, bool status) {
        onActivateInterstitialWindow.Invoke(interstitialObject, status);
    }

    static void ResetForTests() {
        onShowInterstitial.Clear();
        onTestShowInterstitial.Clear();
        onResetCycle.Clear();
        onActivateInterstitialWindow.Clear();
    }
};
