#pragma once
// The interstitial scheduler: one persistent object per process. It takes the cycles and start
// interstitials of the current session from its cycle source and, on each request of a mark,
// opens the start interstitial first and then the windows of the cycle in order. The cool-down is
// started by the windows when they close.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "sdk/adsched/interstitial_data.h"
#include "sdk/foundation/callback_list.h"

// The scheduler's initial list of start callbacks: one that does nothing.
inline CallbackList<> EmptyInitList() {
    CallbackList<> list;
    list.Add([] {});
    return list;
}

class InterstitialManager : public platform::ComponentOf<InterstitialManager> {
public:
    static constexpr const char* sessionKey = "Session";
    static constexpr float NO_START_COOL_DOWN = 60;  // seconds after a first request with no start window

    std::vector<StartInterstitialData> startInterstitialData;
    std::vector<InterstitialCyclesData> interstitialCyclesData;
    std::int32_t currentInterstitialDatas = 0;  // the position of the next window in the cycle
    bool firstShowInterstitial = true;

    static inline CallbackList<> onInit = EmptyInitList();
    static inline InterstitialDataPtr currentInterstitialData;  // the one shown last
    static inline bool isInitedObject = false;
    static inline bool isInited = false;
    static inline platform::Ref<InterstitialManager> Instance;  // the live scheduler

    void awake() override;
    void start() override;
    void on_destroy() override;

    // Runs `initAction` now when the scheduler is initialised, else when it is.
    static void OnInitHandler(std::function<void()> initAction);

    std::vector<InterstitialDataPtr> InterstitialCycle() const;
    InterstitialDataPtr StartInterstitial() const;
    std::int32_t InterstitialCycleConfigVersion() const;
    std::int32_t StartInterstitialConfigVersion() const;
    static InterstitialDataPtr CurrentInterstitialData() { return currentInterstitialData; }
    static std::int32_t Session();
    static void Session(std::int32_t value);

    void ShowInterstitial();
    void TestShowInterstitial();
    void ResetCycle() { currentInterstitialDatas = 0; }

    static void ResetForTests() {
        onInit = EmptyInitList();
        currentInterstitialData.reset();
        isInitedObject = isInited = false;
        Instance = nullptr;
    }

private:
    void StartStep();
    void CycleStep();
    void ShowStep(const InterstitialDataPtr& data);
    bool subscribed_ = false;
};
