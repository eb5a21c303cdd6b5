/*
 * Answers bridge operations without any native service: most only write a line while DebugMode is
 * on and return a fixed value. The one state changed here is the ads-off flag, which DisableAd and
 * EnableAd set and IsAdDisabled reads. Those two also play the service's part by calling the
 * VoxEvents component's answer handler themselves, before they return. Banner sizes are worked out
 * from the engine's screen width.
 */
#include "sdk/events/mock_bridge.h"

#include "platform/core/engine.h"
#include "sdk/events/events_logger.h"
#include "sdk/events/vox_events.h"

namespace VoxEvents {
namespace {

// Gives 0 when no engine is running, which makes both banner sizes 0 as well.
int screen_width() {
    platform::Engine* engine = platform::Engine::current();
    return engine ? engine->device().screen_width() : 0;
}

std::string orientation_text() {
    platform::Engine* engine = platform::Engine::current();
    const auto orientation = engine ? engine->device().orientation() : platform::ScreenOrientation::unknown;
    return std::string(platform::orientation_name(orientation));
}

}  // namespace

void MockBridge::Debug(std::string_view line) const {
    if (DebugMode) Logger().Log(line);
}

// Logs and returns a boolean in one step; with the label "Call Mock. IsPolicyReady: " and false
// the line ends in "IsPolicyReady: False". The flag is tested first so the text is not built for
// nothing.
bool MockBridge::Answer(std::string_view label, bool result) const {
    if (DebugMode) Debug(std::string(label) + std::string(BoolText(result)));
    return result;
}

void MockBridge::NewSceneEvent() { Debug("Call Mock. NewSceneEvent"); }
void MockBridge::ResumeSceneEvent() { Debug("Call Mock. ResumeSceneEvent"); }
void MockBridge::PauseSceneEvent() { Debug("Call Mock. PauseSceneEvent"); }
void MockBridge::ApplicationInactiveEvent() { Debug("Call Mock. ApplicationInactiveEvent"); }

void MockBridge::OrientationChangeEvent() {
    if (DebugMode) Debug("Call Mock. OrientationChangeEvent. orientation: " + orientation_text());
}

void MockBridge::AddAdListener(const std::string& gameObjectName, const std::string& bannerType) {
    if (DebugMode)
        Debug("Call Mock. AddAdListener. gameObjectName: " + gameObjectName + "; bannerType: " + bannerType);
}

void MockBridge::RemoveAdListener(const std::string& gameObjectName, const std::string& bannerType) {
    if (DebugMode)
        Debug("Call Mock. RemoveAdListener. gameObjectName: " + gameObjectName +
              "; bannerType: " + bannerType);
}

void MockBridge::EnableCross(const std::string& gameObjectName) {
    if (DebugMode) Debug("Call Mock. EnableCross. gameObjectName: " + gameObjectName);
}

bool MockBridge::IsAdDisabled() { return Answer("Call Mock. IsAdDisabled: ", isAdDisabledResult); }

void MockBridge::DisableAd(const std::string& gameObjectName) {
    // Set before the handler runs, so a callback that asks IsAdDisabled during the answer already
    // sees true.
    isAdDisabledResult = true;
    // The answer arrives inside this call, so a caller has to mark its request as in progress
    // beforehand. Without a VoxEvents instance the flag still changes but no answer is given.
    if (VoxEvents* core = VoxEvents::Instance.get()) core->AdDisabledMessageHandler("success");
    if (DebugMode) Debug("Call Mock. DisableAd. gameObjectName: " + gameObjectName);
}

void MockBridge::EnableAd(const std::string& gameObjectName) {
    // Changed ahead of the answer for the same reason as in DisableAd.
    isAdDisabledResult = false;
    if (VoxEvents* core = VoxEvents::Instance.get()) core->AdEnabledMessageHandler("success");
    if (DebugMode) Debug("Call Mock. EnableAd. gameObjectName: " + gameObjectName);
}

void MockBridge::SetBannerVisible(bool value) {
    if (DebugMode) Debug("Call Mock. SetBannerVisible to " + std::string(BoolText(value)));
}

bool MockBridge::SetInterstitialListener(const std::string& gameObjectName) {
    if (DebugMode) Debug("Call Mock. SetInterstitialListener. gameObjectName: " + gameObjectName);
    // Fixed, so callers see the listener as not set.
    return false;
}

void MockBridge::RemoveInterstitialListener() { Debug("Call Mock. RemoveInterstitialListener"); }
bool MockBridge::IsInterstitialReady() { return Answer("Call Mock. IsInterstitialReady: ", false); }
void MockBridge::ShowInterstitial() { Debug("Call Mock. ShowInterstitial"); }
// The delay is ignored and reported as not accepted, so getCurrentInterstitialDelay keeps
// answering 60.
bool MockBridge::setInterstitialDelay(std::int32_t) {
    return Answer("Call Mock. setInterstitialDelay: ", false);
}

std::int32_t MockBridge::getCurrentInterstitialDelay() {
    constexpr std::int32_t delay = 60;
    if (DebugMode) Debug("Call Mock. getCurrentInterstitialDelay: " + std::to_string(delay));
    return delay;
}

std::int32_t MockBridge::TimeAfterInterstitial() {
    Debug("Call Mock. TimeAfterInterstitial: 0");
    return 0;
}

void MockBridge::ShowRewardedVideo() { Debug("Call Mock. ShowRewardedVideo"); }
bool MockBridge::IsRewardedVideoReady() { return Answer("Call Mock. IsRewardedVideoReady: ", false); }
bool MockBridge::IsCommercialReady() { return Answer("Call Mock. IsCommercialReady: ", false); }

std::int32_t MockBridge::GetBannerWidth() {
    Debug("Call Mock. GetBannerWidth");
    // Half the screen width in whole pixels: 1080 gives 540, and an odd width is rounded down.
    return screen_width() / 2;
}

std::int32_t MockBridge::GetBannerHeight() {
    Debug("Call Mock. GetBannerHeight");
    // Keeps a 320 to 50 ratio against the full screen width, not against the half returned by
    // GetBannerWidth. The multiplication has to come first, as 50 / 320 is 0 in integers: 1080 *
    // 50 = 54000, and 54000 / 320 gives 168.
    return screen_width() * 50 / 320;
}

void MockBridge::ShowPolicyContent() { Debug("Call Mock. ShowPolicyContent"); }
void MockBridge::ShowRegisterPolicyContent() { Debug("Call Mock. ShowRegisterPolicyContent"); }

std::string MockBridge::GetPrivacyUrl() {
    Debug("Call Mock. GetPrivacyUrl");
    return {};
}

std::string MockBridge::GetEulaUrl() {
    Debug("Call Mock. GetEulaUrl");
    return {};
}

std::string MockBridge::GetTosUrl() {
    Debug("Call Mock. GetTosUrl");
    return {};
}

std::string MockBridge::GetRegisterText() {
    Debug("Call Mock. GetRegisterText");
    return {};
}

bool MockBridge::IsPolicyReady() { return Answer("Call Mock. IsPolicyReady: ", false); }

void MockBridge::StartGDPR() { Debug("Call Mock. StartGDPR"); }

// Unlike the queries that go through Answer, the consent queries log only their name, without the
// result.
bool MockBridge::IsPolicyShown() {
    Debug("Call Mock. IsPolicyShown");
    return false;
}

bool MockBridge::IsBasePolicyRequired() {
    Debug("Call Mock. IsBasePolicyRequired");
    return false;
}

bool MockBridge::IsRegisterPolicyRequired() {
    Debug("Call Mock. IsRegisterPolicyRequired");
    return false;
}

bool MockBridge::IsBasePolicyAccepted() {
    Debug("Call Mock. IsBasePolicyAccepted");
    return false;
}

bool MockBridge::IsRegisterPolicyAccepted() {
    Debug("Call Mock. IsRegisterPolicyAccepted");
    return false;
}

bool MockBridge::IsRegisterPolicyRevoked() {
    Debug("Call Mock. IsRegisterPolicyRevoked");
    return false;
}

std::string MockBridge::GetPolicyError() {
    Debug("Call Mock. GetPolicyError");
    return {};
}

// The address is ignored and no answer is raised, so neither Internet callback list runs because
// of this call.
void MockBridge::CheckInternetAccess(const std::string&) { Debug("Call Mock. CheckInternetAccess"); }
void MockBridge::StartInternetChecking(const std::string&, std::int32_t) {
    Debug("Call Mock. StartInternetChecking");
}
void MockBridge::StopInternetChecking() { Debug("Call Mock. StopInternetChecking"); }

// Writes no line, even while DebugMode is on.
std::string MockBridge::GetSocialNetworks() { return SOCIAL_NETWORKS; }

void MockBridge::Share(const std::string&, const ShareParameters&) { Debug("Call Mock. Share"); }

}  // namespace VoxEvents
