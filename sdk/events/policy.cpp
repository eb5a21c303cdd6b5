/*
 * Forwards each consent query and command to one NativeBridge function and returns its answer
 * unchanged. Nothing is cached here, so a query asked twice reaches the bridge twice. The six
 * callback lists play no part in these calls; the code here only empties them.
 */
#include "sdk/events/policy.h"

#include "sdk/events/native_bridge.h"

namespace VoxEvents {

bool Policy::IsReady() { return NativeBridge::IsPolicyReady(); }
void Policy::ShowPolicyContent() { NativeBridge::ShowPolicyContent(); }
void Policy::ShowRegisterPolicyContent() { NativeBridge::ShowRegisterPolicyContent(); }
std::string Policy::GetRegisterText() { return NativeBridge::GetRegisterText(); }
std::string Policy::GetPrivacyUrl() { return NativeBridge::GetPrivacyUrl(); }
std::string Policy::GetEulaUrl() { return NativeBridge::GetEulaUrl(); }
std::string Policy::GetTosUrl() { return NativeBridge::GetTosUrl(); }
void Policy::StartGDPR() { NativeBridge::StartGDPR(); }
bool Policy::IsPolicyShown() { return NativeBridge::IsPolicyShown(); }
bool Policy::IsBasePolicyRequired() { return NativeBridge::IsBasePolicyRequired(); }
bool Policy::IsRegisterPolicyRequired() { return NativeBridge::IsRegisterPolicyRequired(); }
bool Policy::IsBasePolicyAccepted() { return NativeBridge::IsBasePolicyAccepted(); }
bool Policy::IsRegisterPolicyAccepted() { return NativeBridge::IsRegisterPolicyAccepted(); }
bool Policy::IsRegisterPolicyRevoked() { return NativeBridge::IsRegisterPolicyRevoked(); }
std::string Policy::GetPolicyError() { return NativeBridge::GetPolicyError(); }

// The lists are static members, so a callback left by one test would still run in the next one
// unless all six are emptied.
void Policy::ResetForTests() {
    Ready.Clear();
    Shown.Clear();
    Unknown.Clear();
    Error.Clear();
    Accepted.Clear();
    Revoked.Clear();
}

}  // namespace VoxEvents
