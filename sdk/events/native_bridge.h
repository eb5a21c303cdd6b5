#pragma once
// The single entry of the VoxEvents plug-in to the host application's events-and-ads service.
//
// INativeBridge is what every platform implements; NativeBridge is the static façade the SDK calls.
// The façade owns exactly one implementation, made on first use from the setting "native_host":
// "jvm" gives the AndroidBridge (the Java class com.nimbo.events.Event through the Java bridge),
// anything else the MockBridge, which simulates the service for desktop runs. The bridges do no
// logic beyond passing arguments, trapping errors (logged, never thrown) and debug lines.
//
// Main thread only; no locks.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VoxEvents {

// The parameters of a share: text keys to text values, handed to the native share call unchanged.
using ShareParameters = std::map<std::string, std::string>;

// Operations in slot order. Results of failed native calls are false, 0 or the empty text.
class INativeBridge {
public:
    virtual ~INativeBridge() = default;

    // 1. The DebugMode property: while on, every operation writes its debug line. Off at creation.
    virtual bool GetDebugMode() const = 0;
    virtual void SetDebugMode(bool value) = 0;

    // 2. Engine happenings.
    virtual void NewSceneEvent() = 0;
    virtual void PauseSceneEvent() = 0;
    virtual void ResumeSceneEvent() = 0;
    virtual void ApplicationInactiveEvent() = 0;
    virtual void OrientationChangeEvent() = 0;

    // 3. Listeners: the scene object that receives the messages of an ad kind ("banner",
    // "interstitial", "video", "rewardedVideo", "sharing", "internet", "policy").
    virtual void AddAdListener(const std::string& gameObjectName, const std::string& bannerType) = 0;
    virtual void RemoveAdListener(const std::string& gameObjectName, const std::string& bannerType) = 0;

    // 4. Cross promotion, switching ads off and on, the banner.
    virtual void EnableCross(const std::string& gameObjectName) = 0;
    virtual bool IsAdDisabled() = 0;
    virtual void DisableAd(const std::string& gameObjectName) = 0;
    virtual void EnableAd(const std::string& gameObjectName) = 0;
    virtual void SetBannerVisible(bool value) = 0;

    // 5. Interstitials. Delays in seconds.
    virtual bool SetInterstitialListener(const std::string& gameObjectName) = 0;
    virtual void RemoveInterstitialListener() = 0;
    virtual bool IsInterstitialReady() = 0;
    virtual void ShowInterstitial() = 0;
    virtual bool setInterstitialDelay(std::int32_t Delay) = 0;
    virtual std::int32_t getCurrentInterstitialDelay() = 0;
    virtual std::int32_t TimeAfterInterstitial() = 0;

    // 6. Rewarded videos; banner size in pixels.
    virtual void ShowRewardedVideo() = 0;
    virtual bool IsRewardedVideoReady() = 0;
    virtual bool IsCommercialReady() = 0;
    virtual std::int32_t GetBannerWidth() = 0;
    virtual std::int32_t GetBannerHeight() = 0;

    // 7. Consent screens and policy texts.
    virtual void ShowPolicyContent() = 0;
    virtual void ShowRegisterPolicyContent() = 0;
    virtual std::string GetPrivacyUrl() = 0;
    virtual std::string GetEulaUrl() = 0;
    virtual std::string GetTosUrl() = 0;
    virtual std::string GetRegisterText() = 0;
    virtual bool IsPolicyReady() = 0;
    virtual void StartGDPR() = 0;
    virtual bool IsPolicyShown() = 0;
    virtual bool IsBasePolicyRequired() = 0;
    virtual bool IsRegisterPolicyRequired() = 0;
    virtual bool IsBasePolicyAccepted() = 0;
    virtual bool IsRegisterPolicyAccepted() = 0;
    virtual bool IsRegisterPolicyRevoked() = 0;
    virtual std::string GetPolicyError() = 0;

    // 8. Reachability checks; the interval is passed through unchanged.
    virtual void CheckInternetAccess(const std::string& url) = 0;
    virtual void StartInternetChecking(const std::string& url, std::int32_t timeInterval) = 0;
    virtual void StopInternetChecking() = 0;

    // 9. Sharing. GetSocialNetworks answers a JSON array of network names.
    virtual std::string GetSocialNetworks() = 0;
    virtual void Share(const std::string& networkName, const ShareParameters& parameters) = 0;
};

// The static façade. Each function forwards to the implementation; only GetSocialNetworks adds
// work: it parses the native JSON array and answers the text of each element, in order (the empty
// answer gives an empty list). The functions are not overloaded, so their addresses can be added
// to callback lists and removed again.
class NativeBridge {
public:
    static bool GetDebugMode();
    static void SetDebugMode(bool debugMode);

    static void NewSceneEvent();
    static void PauseSceneEvent();
    static void ResumeSceneEvent();
    static void ApplicationInactiveEvent();
    static void OrientationChangeEvent();

    static void AddAdListener(const std::string& gameObjectName, const std::string& bannerType);
    static void RemoveAdListener(const std::string& gameObjectName, const std::string& bannerType);

    static void EnableCross(const std::string& gameObjectName);
    static bool IsAdDisabled();
    static void DisableAd(const std::string& gameObjectName);
    static void EnableAd(const std::string& gameObjectName);
    static void SetBannerVisible(bool value);

    static bool SetInterstitialListener(const std::string& gameObjectName);
    static void RemoveInterstitialListener();
    static bool IsInterstitialReady();
    static void ShowInterstitial();
    static bool setInterstitialDelay(std::int32_t Delay);
    static std::int32_t getCurrentInterstitialDelay();
    static std::int32_t TimeAfterInterstitial();

    static void ShowRewardedVideo();
    static bool IsRewardedVideoReady();
    static bool IsCommercialReady();
    static std::int32_t GetBannerWidth();
    static std::int32_t GetBannerHeight();

    static void ShowPolicyContent();
    static void ShowRegisterPolicyContent();
    static std::string GetPrivacyUrl();
    static std::string GetEulaUrl();
    static std::string GetTosUrl();
    static std::string GetRegisterText();
    static bool IsPolicyReady();
    static void StartGDPR();
    static bool IsPolicyShown();
    static bool IsBasePolicyRequired();
    static bool IsRegisterPolicyRequired();
    static bool IsBasePolicyAccepted();
    static bool IsRegisterPolicyAccepted();
    static bool IsRegisterPolicyRevoked();
    static std::string GetPolicyError();

    static void CheckInternetAccess(const std::string& url);
    static void StartInternetChecking(const std::string& url, std::int32_t timeInterval);
    static void StopInternetChecking();

    static std::vector<std::string> GetSocialNetworks();
    static void Share(const std::string& networkName, const ShareParameters& parameters);

    // --- the implementation

    // The one implementation, made on first use (see CreateForHost).
    static INativeBridge& nativeBridge();
    // The implementation the setting "native_host" asks for: AndroidBridge for "jvm", else
    // MockBridge.
    static std::unique_ptr<INativeBridge> CreateForHost();

    // --- for tests: every test is a fresh "process"

    // Puts this implementation in place (a test's own fake, or a bridge it configured); returns it.
    static INativeBridge& Use(std::unique_ptr<INativeBridge> bridge);
    // Drops the implementation; the next use makes a new one from the settings of that moment.
    static void ResetForTests();

private:
    static inline std::unique_ptr<INativeBridge> implementation_;
};

}  // namespace VoxEvents
