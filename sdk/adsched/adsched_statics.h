#pragma once
// For tests and benchmarks that start the program more than once in a process: the scheduler's
// process-wide state as a fresh start has it.
#include "sdk/adsched/acs_info_manager.h"
#include "sdk/adsched/gcc_configs_handler.h"
#include "sdk/adsched/interstitial_buttons.h"
#include "sdk/adsched/interstitial_event_manager.h"
#include "sdk/adsched/interstitial_manager.h"
#include "sdk/adsched/marks.h"

inline void ResetAdschedStaticsForTests() {
    InterstitialManager::ResetForTests();
    InterstitialEventManager::ResetForTests();
    InterstitialTimerManager::ResetForTests();
    AcsInfoManager::ResetForTests();
    Mark::ResetForTests();
    BlockManager::ResetForTests();
    InterstitialContainer::ResetForTests();
    GCCconfigsHandler::ResetForTests();
}
