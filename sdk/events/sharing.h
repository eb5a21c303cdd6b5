#pragma once
// The native share sheet. A share is started with Share(network, parameters); how it ended arrives
// later as an "onShareHandler" message on the VoxEvents object, which the VoxEvents component
// decodes and hands here through the raisers below:
//   result "complete" -> Completed, "canceled" -> Canceled,
//   "error" -> Error(the JSON rendering of the message's errorText: "\"no network\"" for a text,
//   "null" when the message has none).
//
// All state is process-wide. Main thread only.
#include <string>
#include <vector>

#include "sdk/events/native_bridge.h"
#include "sdk/foundation/callback_list.h"

namespace VoxEvents {

class Sharing {
public:
    static inline CallbackList<> Completed;
    static inline CallbackList<> Canceled;
    static inline CallbackList<std::string> Error;  // the error text, as JSON (see the top)

    // The networks the native service can share to ("facebook", "twitter", ...), in its order.
    static std::vector<std::string> GetSocialNetworks();
    // Text keys and values, handed to the native share call unchanged.
    static void Share(const std::string& networkName, const ShareParameters& parameters);

    // Raisers: the VoxEvents component calls them for the decoded "onShareHandler" results.
    static void OnCompletedEvent() { Completed.Invoke(); }
    static void OnCaneledEvent() { Canceled.Invoke(); }
    static void OnErrorEvent(const std::string& erroeText) { Error.Invoke(erroeText); }

    // --- for tests: every list empty.
    static void ResetForTests();
};

}  // namespace VoxEvents
