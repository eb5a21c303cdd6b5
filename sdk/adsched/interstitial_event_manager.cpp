/*
 * Supplies the real-time clock on which the interstitial cool-down is measured.
 */
#include "sdk/adsched/interstitial_event_manager.h"

#include "platform/core/engine.h"

double AcsRealtimeNow() {
    const auto* engine = platform::Engine::current();
    return engine ? engine->time().realtime_since_startup : 0;
}
