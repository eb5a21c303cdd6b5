#pragma once
// Consent screens and the policy texts and links of the native service. Queries and commands go
// straight to the native bridge; the consent screen's answers arrive later as "onPolicyHandler"
// messages on the VoxEvents object, which the VoxEvents component decodes and hands here through
// the raisers below (On...Event), which raise the callback lists.
//
// On Android the consent state queries (StartGDPR to GetPolicyError) are answered by the bridge
// itself (false, the empty text); the links and the register text come from the Java service.
//
// All state is process-wide. Main thread only.
#include <string>

#include "sdk/foundation/callback_list.h"

namespace VoxEvents {

class Policy {
public:
    static inline CallbackList<> Ready;                // the consent screen can be shown
    static inline CallbackList<> Shown;                // the consent screen is on screen
    static inline CallbackList<> Unknown;              // raised only through OnUnknownEvent
    static inline CallbackList<std::string> Error;     // the policy type
    static inline CallbackList<std::string> Accepted;  // the policy type
    static inline CallbackList<std::string> Revoked;   // the policy type

    static bool IsReady();
    static void ShowPolicyContent();
    static void ShowRegisterPolicyContent();
    static std::string GetRegisterText();
    static std::string GetPrivacyUrl();
    static std::string GetEulaUrl();
    static std::string GetTosUrl();
    static void StartGDPR();
    static bool IsPolicyShown();
    static bool IsBasePolicyRequired();
    static bool IsRegisterPolicyRequired();
    static bool IsBasePolicyAccepted();
    static bool IsRegisterPolicyAccepted();
    static bool IsRegisterPolicyRevoked();
    static std::string GetPolicyError();

    // Raisers: the VoxEvents component calls them for the decoded "onPolicyHandler" events
    // ("ready", "shown", "error", "accepted", "revoked", with the message's `type`) and for
    // CheckStatusPolicy.
    static void OnReadyEvent() { Ready.Invoke(); }
    static void OnShownEvent() { Shown.Invoke(); }
    static void OnErrorEvent(const std::string& type) { Error.Invoke(type); }
    static void OnAcceptedEvent(const std::string& type) { Accepted.Invoke(type); }
    static void OnRevokedEvent(const std::string& type) { Revoked.Invoke(type); }
    static void OnUnknownEvent() { Unknown.Invoke(); }

    // --- for tests: every list empty.
    static void ResetForTests();
};

}  // namespace VoxEvents
