#pragma once
// The native bridge of Android builds: every operation calls a static method of the host's Java
// class com.nimbo.events.Event through the platform's Java bridge. The class is bound by the first
// operation that needs it and kept for the life of the process. A failed bind or call never
// escapes: it goes to the VoxEvents logger's exception log and the operation answers false, 0 or
// the empty text. While DebugMode is on, each operation writes its line after the call, failed or
// not. The consent queries are answered here without reaching Java.
#include <optional>
#include <string>
#include <string_view>

#include "platform/java/java_bridge.h"
#include "sdk/events/native_bridge.h"

namespace VoxEvents {

class AndroidBridge final : public INativeBridge {
public:
    static constexpr const char* JAVA_CLASS_NAME = "com.nimbo.events.Event";
    // The Java methods.
    static constexpr const char* NEW_SCENE_EVENT = "newScene";
    static constexpr const char* RESUME_SCENE = "resumeScene";
    static constexpr const char* PAUSE_SCENE = "pauseScene";
    static constexpr const char* APPLICATION_INACTIVE = "applicationInactive";
    static constexpr const char* ADD_AD_LISTENER = "addAdListener";
    static constexpr const char* REMOVE_AD_LISTENER = "removeAdListener";
    static constexpr const char* ENABLE_CROSS = "enableCross";
    static constexpr const char* ON_CROSS_CLICKED = "onCrossClicked";
    static constexpr const char* SET_BANNER_VISIBLE = "setBannerVisible";
    static constexpr const char* DISABLE_AD = "disableAd";
    static constexpr const char* ENABLE_AD = "enableAd";
    static constexpr const char* IS_AD_DISABLED = "isAdDisabled";
    static constexpr const char* AD_DISABLED_MESSAGE_HANDLER = "AdDisabledMessageHandler";
    static constexpr const char* AD_ENABLED_MESSAGE_HANDLER = "AdEnabledMessageHandler";
    static constexpr const char* SET_INTERSTITIAL_LISTENER = "setInterstitialListener";
    static constexpr const char* REMOVE_INTERSTITIAL_LISTENER = "removeInterstitialListener";
    static constexpr const char* IS_INTERSTITIAL_READY = "isInterstitialReady";
    static constexpr const char* SET_INTERSTITIAL_DELAY = "setInterstitialDelay";
    static constexpr const char* GET_CURRENT_INTERSTITIAL_DELAY = "getCurrentInterstitialDelay";
    static constexpr const char* IS_COMMERCIAL_READY = "isCommercialInterstitialReady";
    static constexpr const char* SHOW_INTERSTITIAL = "showInterstitial";
    static constexpr const char* TIME_AFTER_INTERSTITIAL = "timeAfterInterstitial";
    static constexpr const char* GET_PRIVACY_URL = "getPrivacyUrl";
    static constexpr const char* GET_EULA_URL = "getEulaUrl";
    static constexpr const char* GET_TOS_URL = "getTosUrl";
    static constexpr const char* GET_REGISTER_TEXT = "getRegisterText";
    static constexpr const char* SHOW_POLICY_CONTENT = "showPolicyContent";
    static constexpr const char* SHOW_REGISTER_POLICY_CONTENT = "showRegisterPolicyContent";
    static constexpr const char* IS_POLICY_READY = "isPolicyReady";
    static constexpr const char* SHOW_REWARD_VIDEO = "showRewardedVideo";
    static constexpr const char* IS_REWARD_VIDEO_READY = "isRewardedVideoReady";
    static constexpr const char* GET_BANNER_WIDTH = "getBannerWidth";
    static constexpr const char* GET_BANNER_HEIGHT = "getBannerHeight";
    static constexpr const char* GET_SOCIAL_NET = "getSocialNetworks";
    // The reachability and share calls.
    static constexpr const char* CHECK_INTERNET_ACCESS = "checkInternetAccess";
    static constexpr const char* START_INTERNET_CHECKING = "startInternetChecking";
    static constexpr const char* STOP_INTERNET_CHECKING = "stopInternetChecking";
    static constexpr const char* SHARE = "share";

    bool DebugMode = false;  // off at creation
    // The Java class, bound on first use and kept.
    std::optional<platform::JavaClass> playerActivityContext;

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
    // Binds if needed and runs the call; a failure is logged (after `before_exception`, when
    // given) and gives `fallback`.
    template <class R, class F>
    R Call(R fallback, F&& call, const char* before_exception = nullptr);
    template <class F>
    void CallVoid(F&& call);
    void StaticVoid(const char* method);
    bool StaticBool(const char* method);
    std::int32_t StaticInt(const char* method);
    std::string StaticString(const char* method);
    void Debug(std::string_view line) const;
    // The consent queries' line, on the engine log without the plug-in's prefix.
    void ConsentLine(std::string_view operation) const;
};

}  // namespace VoxEvents
