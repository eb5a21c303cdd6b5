/*
 * Forwards reachability requests to the native bridge and returns no result, since answers arrive
 * later through the callback lists.
 */
#include "sdk/events/internet.h"

#include "sdk/events/native_bridge.h"

namespace VoxEvents {

void Internet::CheckInternetAccess(const std::string& url) { NativeBridge::CheckInternetAccess(url); }

void Internet::StartInternetChecking(const std::string& url, std::int32_t timeInterval) {
    NativeBridge::StartInternetChecking(url, timeInterval);
}

void Internet::StopInternetChecking() { NativeBridge::StopInternetChecking(); }

void Internet::ResetForTests() {
    // The lists are static, so callbacks would otherwise outlive their test.
    Succeeded.Clear();
    NotEstablished.Clear();
}

}  // namespace VoxEvents
