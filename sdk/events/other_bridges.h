#pragma once
// The native bridges of the platforms this system has no native service for: iOS, tvOS, macOS and
// UWP. Every operation answers false, 0 or the empty text and, while DebugMode is on, writes one
// line through the VoxEvents logger: the platform's prefix ("Call iOS. "), the operation's name
// and its arguments, and for the operations with a result its value (iOS: "IsAdDisabled. result:
// False"; the others: "IsAdDisabled: False").
#include <string>
#include <string_view>

#include "sdk/events/native_bridge.h"

namespace VoxEvents {

// Holds no service state: calls such as DisableAd or SetInterstitialListener do not alter later
// answers. A subclass that needs a different answer can override the operation and still report
// through the protected Line and Result.
class LinesOnlyBridge : public INativeBridge {
public:
    // `prefix` ends in a space; `result_suffix` writes results as ". result: " + value.
    LinesOnlyBridge(std::string prefix, bool result_suffix)
        : prefix_(std::move(prefix)), result_suffix_(result_suffix) {}

    // Public, so assigning it directly has the same effect as SetDebugMode. Line and ResultLine
    // read it on each call, so a change applies from the next operation on.
    bool DebugMode = false;  // off at creation

    bool GetDebugMode() const override { return DebugMode; }
    void SetDebugMode(bool value) override { DebugMode = value; }

    void NewSceneEvent() override { Line("NewSceneEvent"); }
    void PauseSceneEvent() override { Line("PauseSceneEvent"); }
    void ResumeSceneEvent() override { Line("ResumeSceneEvent"); }
    void ApplicationInactiveEvent() override { Line("ApplicationInactiveEvent"); }
    void OrientationChangeEvent() override { Line("OrientationChangeEvent"); }

    void AddAdListener(const std::string& gameObjectName, const std::string& bannerType) override;
    void RemoveAdListener(const std::string& gameObjectName, const std::string& bannerType) override;

    void EnableCross(const std::string& gameObjectName) override;
    // Stays false even after DisableAd, which only writes its line.
    bool IsAdDisabled() override { return Result("IsAdDisabled", false); }
    void DisableAd(const std::string& gameObjectName) override;
    void EnableAd(const std::string& gameObjectName) override;
    void SetBannerVisible(bool value) override;

    bool SetInterstitialListener(const std::string& gameObjectName) override;
    void RemoveInterstitialListener() override { Line("RemoveInterstitialListener"); }
    bool IsInterstitialReady() override { return Result("IsInterstitialReady", false); }
    void ShowInterstitial() override { Line("ShowInterstitial"); }
    bool setInterstitialDelay(std::int32_t Delay) override;
    // The literal 0 is an int and selects the std::int32_t overload of Result, so the log shows
    // "0" and not a truth value.
    std::int32_t getCurrentInterstitialDelay() override { return Result("getCurrentInterstitialDelay", 0); }
    std::int32_t TimeAfterInterstitial() override { return Result("TimeAfterInterstitial", 0); }

    void ShowRewardedVideo() override { Line("ShowRewardedVideo"); }
    // Since no video is ever reported ready, a caller that checks first never gets as far as
    // ShowRewardedVideo.
    bool IsRewardedVideoReady() override { return Result("IsRewardedVideoReady", false); }
    bool IsCommercialReady() override { return Result("IsCommercialReady", false); }
    std::int32_t GetBannerWidth() override { return Result("GetBannerWidth", 0); }
    std::int32_t GetBannerHeight() override { return Result("GetBannerHeight", 0); }

    void ShowPolicyContent() override { Line("ShowPolicyContent"); }
    void ShowRegisterPolicyContent() override { Line("ShowRegisterPolicyContent"); }
    // The explicit std::string() matters: a plain "" would convert to bool more readily than to
    // std::string and pick the wrong Result overload.
    std::string GetPrivacyUrl() override { return Result("GetPrivacyUrl", std::string()); }
    std::string GetEulaUrl() override { return Result("GetEulaUrl", std::string()); }
    std::string GetTosUrl() override { return Result("GetTosUrl", std::string()); }
    std::string GetRegisterText() override { return Result("GetRegisterText", std::string()); }
    bool IsPolicyReady() override { return Result("IsPolicyReady", false); }
    void StartGDPR() override { Line("StartGDPR"); }
    bool IsPolicyShown() override { return Result("IsPolicyShown", false); }
    // Required and accepted are both false here, so a false from IsBasePolicyAccepted does not by
    // itself mean that consent is still needed.
    bool IsBasePolicyRequired() override { return Result("IsBasePolicyRequired", false); }
    bool IsRegisterPolicyRequired() override { return Result("IsRegisterPolicyRequired", false); }
    bool IsBasePolicyAccepted() override { return Result("IsBasePolicyAccepted", false); }
    bool IsRegisterPolicyAccepted() override { return Result("IsRegisterPolicyAccepted", false); }
    bool IsRegisterPolicyRevoked() override { return Result("IsRegisterPolicyRevoked", false); }
    std::string GetPolicyError() override { return Result("GetPolicyError", std::string()); }

    void CheckInternetAccess(const std::string& url) override;
    void StartInternetChecking(const std::string& url, std::int32_t timeInterval) override;
    void StopInternetChecking() override { Line("StopInternetChecking"); }

    // The empty text is not a JSON array, but NativeBridge::GetSocialNetworks checks for it before
    // parsing and gives an empty list.
    std::string GetSocialNetworks() override { return Result("GetSocialNetworks", std::string()); }
    void Share(const std::string& networkName, const ShareParameters& parameters) override;

    // Refers to the bridge's own member, so the reference must not outlive the bridge.
    const std::string& prefix() const { return prefix_; }

protected:
    // Writes the prefix and the text when DebugMode is on and does nothing otherwise.
    void Line(std::string_view text) const;
    // The Result overloads return the value they are given, which lets an operation log and answer
    // in one expression. The type of the second argument selects the overload and with it how the
    // value is written.
    bool Result(std::string_view operation, bool value) const;
    std::int32_t Result(std::string_view operation, std::int32_t value) const;
    std::string Result(std::string_view operation, std::string value) const;

private:
    void ResultLine(std::string_view operation, std::string_view value) const;
    // Joined to the text without a separator, which is why it has to bring its own trailing space.
    std::string prefix_;
    // Affects only the wording of lines that carry a result; lines written directly through Line
    // look the same either way.
    bool result_suffix_;
};

// The one platform here with the longer result style, for example "Call iOS.
// TimeAfterInterstitial. result: 0".
class iOSBridge final : public LinesOnlyBridge {
public:
    iOSBridge() : LinesOnlyBridge("Call iOS. ", true) {}
};

// Uses the short style despite its likeness to iOS: "Call tvOS. TimeAfterInterstitial: 0".
class tvOSBridge final : public LinesOnlyBridge {
public:
    tvOSBridge() : LinesOnlyBridge("Call tvOS. ", false) {}
};

class MacBridge final : public LinesOnlyBridge {
public:
    MacBridge() : LinesOnlyBridge("Call macOS. ", false) {}
};

// As with the other platform classes, the prefix and style are fixed by the constructor, and being
// final it cannot be varied by deriving from it; a new platform derives from LinesOnlyBridge
// instead.
class UWPBridge final : public LinesOnlyBridge {
public:
    UWPBridge() : LinesOnlyBridge("Call UWP. ", false) {}
};

}  // namespace VoxEvents
