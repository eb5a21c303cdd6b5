#pragma once
// Reachability checks run by the native service. The answers arrive later as
// "onInternetConnection" messages on the VoxEvents object (exactly "true": reachable); the VoxEvents
// component decodes them and calls the raisers below, which raise the callback lists.
//
// All state is process-wide. Main thread only.
#include <cstdint>
#include <string>

#include "sdk/foundation/callback_list.h"

namespace VoxEvents {

class Internet {
public:
    static inline CallbackList<> Succeeded;       // the address answered
    static inline CallbackList<> NotEstablished;  // it did not

    // One check of `url`.
    static void CheckInternetAccess(const std::string& url);
    // Checks `url` again and again; `timeInterval` goes to the native service unchanged (its unit
    // is the service's).
    static void StartInternetChecking(const std::string& url, std::int32_t timeInterval);
    static void StopInternetChecking();

    // Raisers: the VoxEvents component calls them for each "onInternetConnection" message.
    static void OnSucceededEvent() { Succeeded.Invoke(); }
    static void OnNotEstablishedEvent() { NotEstablished.Invoke(); }

    // --- for tests: both lists empty.
    static void ResetForTests();
};

}  // namespace VoxEvents
