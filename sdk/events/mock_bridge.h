#pragma once
// The native bridge of desktop runs: simulates the events-and-ads service without reaching any.
// Every operation writes its debug line ("Call Mock. ...") through the VoxEvents logger while
// DebugMode is on. Switching ads off and on answers at once: the flag changes and the plug-in's
// handler (when the VoxEvents instance exists) receives "success". The banner is half the screen
// wide and 50/320 of the screen width high (the current engine's device; 0 without an engine).
// Everything else answers false, 0 or the empty text, except the interstitial delay (60 s) and the
// social networks (facebook, vk, twitter).
#include <string>
#include <string_view>

#include "sdk/events/native_bridge.h"

namespace VoxEvents {

class MockBridge final : public INativeBridge {
public:
    static constexpr const char* SOCIAL_NETWORKS = R"(["facebook","vk","twitter"])";

    bool DebugMode = false;           // off at creation
    bool isAdDisabledResult = false;  // what IsAdDisabled answers; false at creation

    bool GetDebugMode() const override { return DebugMode; }
    void SetDebugMode(bool value) override { DebugMode = value; }

    void NewSceneEvent() override;
    void PauseSceneEvent() override;
    void ResumeSceneEvent() override;
    void ApplicationInactiveEvent() override;
    void OrientationChangeEvent() override;

    void AddAdListener(const std::string& gameObjectName, const std::string& bannerType) override;
    void RemoveAdListener(const std::string& gameObjectName, const std::string& bannerType) override;

    void EnableCross(const std::string& gameObjectName) override;
    bool IsAdDisabled() override;
    void DisableAd(const std::string& gameObjectName) override;
    void EnableAd(const std::string& gameObjectName) override;
    void SetBannerVisible(bool value) override;

    bool SetInterstitialListener(const std::string& gameObjectName) override;
    void RemoveInterstitialListener() override;
    bool IsInterstitialReady() override;
    void ShowInterstitial() override;
    bool setInterstitialDelay(std::int32_t Delay) override;
    std::int32_t getCurrentInterstitialDelay() override;
    std::int32_t TimeAfterInterstitial() override;

    void ShowRewardedVideo() override;
    bool IsRewardedVideoReady() override;
    bool IsCommercialReady() override;
    std::int32_t GetBannerWidth() override;
    std::int32_t GetBannerHeight() override;

    void ShowPolicyContent() override;
    void ShowRegisterPolicyContent() override;
    std::string GetPrivacyUrl() override;
    std::string GetEulaUrl() override;
    std::string GetTosUrl() override;
    std::string GetRegisterText() override;
    bool IsPolicyReady() override;
    void StartGDPR() override;
    bool IsPolicyShown() override;
    bool IsBasePolicyRequired() override;
    bool IsRegisterPolicyRequired() override;
    bool IsBasePolicyAccepted() override;
    bool IsRegisterPolicyAccepted() override;
    bool IsRegisterPolicyRevoked() override;
    std::string GetPolicyError() override;

    void CheckInternetAccess(const std::string& url) override;
    void StartInternetChecking(const std::string& url, std::int32_t timeInterval) override;
    void StopInternetChecking() override;

    std::string GetSocialNetworks() override;
    void Share(const std::string& networkName, const ShareParameters& parameters) override;

private:
    void Debug(std::string_view line) const;
    bool Answer(std::string_view label, bool result) const;  // writes label + "True"/"False"
};

}  // namespace VoxEvents
