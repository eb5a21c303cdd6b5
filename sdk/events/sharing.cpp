/*
 * Hands the network query and the share call to the native bridge, and empties the result lists
 * for tests.
 */
#include "sdk/events/sharing.h"

namespace VoxEvents {

std::vector<std::string> Sharing::GetSocialNetworks() { return NativeBridge::GetSocialNetworks(); }

void Sharing::Share(const std::string& networkName, const ShareParameters& parameters) {
    NativeBridge::Share(networkName, parameters);
}

void Sharing::ResetForTests() {
    Completed.Clear();
    Canceled.Clear();
    Error.Clear();
}

}  // namespace VoxEvents
