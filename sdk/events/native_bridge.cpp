/*
 * Routes each static call of the SDK to one implementation object and decides which object that
 * is. The forwarding functions get it through nativeBridge(), which creates it when the slot is
 * empty, so no separate start-up call is needed and whichever function runs first triggers the
 * choice. Arguments and answers pass through unchanged except in GetSocialNetworks, which turns
 * JSON text into a list. The owning pointer is the state they share: Use and ResetForTests replace
 * or empty it, and later calls follow the new object.
 */
#include "sdk/events/native_bridge.h"

#include "platform/base/settings.h"
#include "platform/json/json_node.h"
#include "sdk/events/android_bridge.h"
#include "sdk/events/mock_bridge.h"

namespace VoxEvents {

// The match with "jvm" is exact: a missing setting becomes the empty text and gets the MockBridge,
// and so does "JVM". The function only builds an object; nativeBridge() is what stores it.
std::unique_ptr<INativeBridge> NativeBridge::CreateForHost() {
    if (platform::settings::get_or("native_host", "") == "jvm") return std::make_unique<AndroidBridge>();
    return std::make_unique<MockBridge>();
}

// The setting is read only while the slot is empty, so changing "native_host" after the first call
// has no effect until ResetForTests. The returned reference ends with the object behind it; fetch
// it again after Use or ResetForTests rather than keeping it.
INativeBridge& NativeBridge::nativeBridge() {
    if (!implementation_) implementation_ = CreateForHost();
    return *implementation_;
}

// Ownership moves here and the previous implementation is destroyed by the assignment. A null
// pointer leaves the slot empty, so the nativeBridge() call on return builds the host's own
// implementation instead of dereferencing null.
INativeBridge& NativeBridge::Use(std::unique_ptr<INativeBridge> bridge) {
    implementation_ = std::move(bridge);
    return nativeBridge();
}

void NativeBridge::ResetForTests() { implementation_.reset(); }

// Even this query creates the implementation if there is none yet.
bool NativeBridge::GetDebugMode() { return nativeBridge().GetDebugMode(); }
// The flag lives in the implementation, not in the façade, so it does not carry over: after Use or
// ResetForTests the new object answers with its own value.
void NativeBridge::SetDebugMode(bool debugMode) { nativeBridge().SetDebugMode(debugMode); }

void NativeBridge::NewSceneEvent() { nativeBridge().NewSceneEvent(); }
void NativeBridge::PauseSceneEvent() { nativeBridge().PauseSceneEvent(); }
void NativeBridge::ResumeSceneEvent() { nativeBridge().ResumeSceneEvent(); }
void NativeBridge::ApplicationInactiveEvent() { nativeBridge().ApplicationInactiveEvent(); }
void NativeBridge::OrientationChangeEvent() { nativeBridge().OrientationChangeEvent(); }

void NativeBridge::AddAdListener(const std::string& gameObjectName, const std::string& bannerType) {
    nativeBridge().AddAdListener(gameObjectName, bannerType);
}
void NativeBridge::RemoveAdListener(const std::string& gameObjectName, const std::string& bannerType) {
    nativeBridge().RemoveAdListener(gameObjectName, bannerType);
}

void NativeBridge::EnableCross(const std::string& gameObjectName) {
    nativeBridge().EnableCross(gameObjectName);
}
// Nothing is cached here; each query asks the implementation again, so an answer may differ from
// one call to the next.
bool NativeBridge::IsAdDisabled() { return nativeBridge().IsAdDisabled(); }
void NativeBridge::DisableAd(const std::string& gameObjectName) { nativeBridge().DisableAd(gameObjectName); }
void NativeBridge::EnableAd(const std::string& gameObjectName) { nativeBridge().EnableAd(gameObjectName); }
void NativeBridge::SetBannerVisible(bool value) { nativeBridge().SetBannerVisible(value); }

bool NativeBridge::SetInterstitialListener(const std::string& gameObjectName) {
    return nativeBridge().SetInterstitialListener(gameObjectName);
}
void NativeBridge::RemoveInterstitialListener() { nativeBridge().RemoveInterstitialListener(); }
bool NativeBridge::IsInterstitialReady() { return nativeBridge().IsInterstitialReady(); }
void NativeBridge::ShowInterstitial() { nativeBridge().ShowInterstitial(); }
bool NativeBridge::setInterstitialDelay(std::int32_t Delay) {
    return nativeBridge().setInterstitialDelay(Delay);
}
std::int32_t NativeBridge::getCurrentInterstitialDelay() {
    return nativeBridge().getCurrentInterstitialDelay();
}
std::int32_t NativeBridge::TimeAfterInterstitial() { return nativeBridge().TimeAfterInterstitial(); }

void NativeBridge::ShowRewardedVideo() { nativeBridge().ShowRewardedVideo(); }
bool NativeBridge::IsRewardedVideoReady() { return nativeBridge().IsRewardedVideoReady(); }
bool NativeBridge::IsCommercialReady() { return nativeBridge().IsCommercialReady(); }
std::int32_t NativeBridge::GetBannerWidth() { return nativeBridge().GetBannerWidth(); }
std::int32_t NativeBridge::GetBannerHeight() { return nativeBridge().GetBannerHeight(); }

void NativeBridge::ShowPolicyContent() { nativeBridge().ShowPolicyContent(); }
void NativeBridge::ShowRegisterPolicyContent() { nativeBridge().ShowRegisterPolicyContent(); }
std::string NativeBridge::GetPrivacyUrl() { return nativeBridge().GetPrivacyUrl(); }
std::string NativeBridge::GetEulaUrl() { return nativeBridge().GetEulaUrl(); }
std::string NativeBridge::GetTosUrl() { return nativeBridge().GetTosUrl(); }
std::string NativeBridge::GetRegisterText() { return nativeBridge().GetRegisterText(); }
bool NativeBridge::IsPolicyReady() { return nativeBridge().IsPolicyReady(); }
void NativeBridge::StartGDPR() { nativeBridge().StartGDPR(); }
bool NativeBridge::IsPolicyShown() { return nativeBridge().IsPolicyShown(); }
bool NativeBridge::IsBasePolicyRequired() { return nativeBridge().IsBasePolicyRequired(); }
bool NativeBridge::IsRegisterPolicyRequired() { return nativeBridge().IsRegisterPolicyRequired(); }
bool NativeBridge::IsBasePolicyAccepted() { return nativeBridge().IsBasePolicyAccepted(); }
bool NativeBridge::IsRegisterPolicyAccepted() { return nativeBridge().IsRegisterPolicyAccepted(); }
bool NativeBridge::IsRegisterPolicyRevoked() { return nativeBridge().IsRegisterPolicyRevoked(); }
std::string NativeBridge::GetPolicyError() { return nativeBridge().GetPolicyError(); }

void NativeBridge::CheckInternetAccess(const std::string& url) { nativeBridge().CheckInternetAccess(url); }
void NativeBridge::StartInternetChecking(const std::string& url, std::int32_t timeInterval) {
    nativeBridge().StartInternetChecking(url, timeInterval);
}
void NativeBridge::StopInternetChecking() { nativeBridge().StopInternetChecking(); }

// Here the façade's type differs from the interface's: JSON text comes in, a list goes out. For
// example ["facebook","vk","twitter"] gives three names in that order.
std::vector<std::string> NativeBridge::GetSocialNetworks() {
    const std::string json = nativeBridge().GetSocialNetworks();
    std::vector<std::string> names;
    // An implementation without networks answers the empty text, as LinesOnlyBridge does;
    // returning here keeps that ordinary case away from the parser.
    if (json.empty()) return names;
    // Anything but an array (including text that is no JSON) gives no networks.
    const platform::JsonNode array = platform::JsonNode::parse(json);
    if (!array.is_array()) return names;
    names.reserve(array.count());
    // Elements are taken as they come, with no filter: a name listed twice appears twice, and an
    // empty name stays in the list.
    for (std::size_t i = 0; i < array.count(); ++i) names.push_back(array[i].as_text());
    return names;
}

// The network name is not compared with the list from GetSocialNetworks; dealing with an unknown
// name is left to the implementation.
void NativeBridge::Share(const std::string& networkName, const ShareParameters& parameters) {
    nativeBridge().Share(networkName, parameters);
}

}  // namespace VoxEvents
