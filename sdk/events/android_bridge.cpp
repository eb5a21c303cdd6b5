/*
 * Turns bridge operations into static Java calls: an operation supplies a method name and a JNI
 * signature, a Static helper or a lambda makes the call, and Call binds the service class, catches
 * failures and supplies the fallback answer. The operations share two pieces of state, the bound
 * class and DebugMode. Arguments travel in a braced list whose order and types have to match the
 * signature. Answers the service gives later do not pass through this code; it only hands over the
 * object and handler names they are meant for.
 */
#include "sdk/events/android_bridge.h"

#include <exception>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "sdk/events/events_logger.h"

namespace VoxEvents {
namespace {

constexpr const char* VOID_SIG = "()V";
constexpr const char* BOOL_SIG = "()Z";
constexpr const char* INT_SIG = "()I";
constexpr const char* STRING_SIG = "()Ljava/lang/String;";
constexpr const char* TWO_TEXTS_BOOL_SIG = "(Ljava/lang/String;Ljava/lang/String;)Z";
constexpr const char* TWO_TEXTS_VOID_SIG = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* TEXT_BOOL_SIG = "(Ljava/lang/String;)Z";
constexpr const char* TEXT_VOID_SIG = "(Ljava/lang/String;)V";
// Reads as one String followed by one int, returning void, so the argument list has to be {text,
// number} in that order.
constexpr const char* TEXT_INT_VOID_SIG = "(Ljava/lang/String;I)V";
constexpr const char* BOOL_VOID_SIG = "(Z)V";
constexpr const char* INT_BOOL_SIG = "(I)Z";
// The parameter type is HashMap itself, not the Map interface, so this text must name that exact
// class.
constexpr const char* SHARE_SIG = "(Ljava/lang/String;Ljava/util/HashMap;)V";
// Class names to bind are written with dots, while the signatures above write the same class with
// slashes.
constexpr const char* HASH_MAP_CLASS = "java.util.HashMap";
// Generics are erased at run time, so put takes two Objects and returns an Object, even when the
// map holds only strings.
constexpr const char* PUT_SIG = "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;";

// Appends in place because std::string has no operator+ for a string_view before C++26.
std::string line(std::string_view label, std::string_view value) {
    std::string out(label);
    out += value;
    return out;
}

// Without a running engine the orientation is reported as unknown, so the log line can still be
// written.
std::string orientation_text() {
    platform::Engine* engine = platform::Engine::current();
    const auto orientation = engine ? engine->device().orientation() : platform::ScreenOrientation::unknown;
    return std::string(platform::orientation_name(orientation));
}

}  // namespace

// The single path from this class to the Java service. R is both the type of the fallback and the
// type the lambda's answer is converted to, which is why callers write std::int32_t{0} or
// std::string() out in full.
template <class R, class F>
R AndroidBridge::Call(R fallback, F&& call, const char* before_exception) {
    try {
        // Binding sits inside the try so that a failed bind ends in the fallback like a failed
        // call. When bind throws, nothing is assigned and the optional stays empty, so the next
        // operation tries to bind again.
        if (!playerActivityContext) playerActivityContext = platform::JavaClass::bind(JAVA_CLASS_NAME);
        return call(*playerActivityContext);
    } catch (const std::exception& error) {
        // The caller's note goes first, so the log says which operation failed before it shows the
        // exception.
        if (before_exception) Logger().Log(before_exception);
        Logger().LogException(error);
    } catch (...) {
        // Exceptions not derived from std::exception have no object to name here, so the current
        // exception pointer is logged instead.
        if (before_exception) Logger().Log(before_exception);
        Logger().LogException(std::current_exception());
    }
    // Reached only after one of the handlers; a successful call has already returned its answer.
    return fallback;
}

template <class F>
void AndroidBridge::CallVoid(F&& call) {
    // Call needs a value to return, so a void operation borrows a bool that nobody reads.
    Call(false, [&](platform::JavaClass& java) {
        call(java);
        return true;
    });
}

void AndroidBridge::StaticVoid(const char* method) {
    CallVoid([&](platform::JavaClass& java) { java.call_static_void(method, VOID_SIG); });
}

bool AndroidBridge::StaticBool(const char* method) {
    return Call(false, [&](platform::JavaClass& java) { return java.call_static_bool(method, BOOL_SIG); });
}

std::int32_t AndroidBridge::StaticInt(const char* method) {
    // A failed call and a real Java answer of 0 look the same to the caller; only the exception
    // log tells them apart.
    return Call(std::int32_t{0},
                [&](platform::JavaClass& java) { return java.call_static_int(method, INT_SIG); });
}

std::string AndroidBridge::StaticString(const char* method) {
    return Call(std::string(),
                [&](platform::JavaClass& java) { return java.call_static_string(method, STRING_SIG); });
}

// The flag is tested after the caller has built its text, so lines that are costly to build need
// their own test first.
void AndroidBridge::Debug(std::string_view text) const {
    if (DebugMode) Logger().Log(text);
}

void AndroidBridge::ConsentLine(std::string_view operation) const {
    if (DebugMode) platform::Log::instance().info(line("Call Android. ", operation));
}

// --- engine happenings

void AndroidBridge::NewSceneEvent() {
    StaticVoid(NEW_SCENE_EVENT);
    Debug("Call Android. NewScene. From: com.nimbo.events.Event.newScene");
}

void AndroidBridge::ResumeSceneEvent() {
    StaticVoid(RESUME_SCENE);
    Debug("Call Android. ResumeSceneEvent");
}

void AndroidBridge::PauseSceneEvent() {
    StaticVoid(PAUSE_SCENE);
    Debug("Call Android. PauseSceneEvent");
}

void AndroidBridge::ApplicationInactiveEvent() {
    StaticVoid(APPLICATION_INACTIVE);
    Debug("Call Android. ApplicationInactiveEvent");
}

// DebugMode is tested here as well as in Debug, so that the engine is not asked for its
// orientation when no line will be written.
void AndroidBridge::OrientationChangeEvent() {
    // The Java service has no orientation call: only the line.
    if (DebugMode) Debug(line("Call Android. OrientationChangeEvent. orientation: ", orientation_text()));
}

// --- listeners

void AndroidBridge::AddAdListener(const std::string& gameObjectName, const std::string& bannerType) {
    // Written straight to the logger, so this line appears even while DebugMode is off.
    Logger().Log("TRYING TO ADD LISTENER");
    // The Java method returns a boolean, so it has to be called through the bool form; the answer
    // is then dropped because this operation returns nothing.
    Call(
        false,
        [&](platform::JavaClass& java) {
            return java.call_static_bool(ADD_AD_LISTENER, TWO_TEXTS_BOOL_SIG, {gameObjectName, bannerType});
        },
        "EXCEPTION AT ADD LISTENER");
    Debug("Call Android. AddAdListener. gameObjectName: " + gameObjectName + "; bannerType: " + bannerType);
}

void AndroidBridge::RemoveAdListener(const std::string& gameObjectName, const std::string& bannerType) {
    Call(false, [&](platform::JavaClass& java) {
        return java.call_static_bool(REMOVE_AD_LISTENER, TWO_TEXTS_BOOL_SIG, {gameObjectName, bannerType});
    });
    Debug("Call Android. RemoveAdListener. gameObjectName: " + gameObjectName +
          "; bannerType: " + bannerType);
}

// --- cross promotion, ads switch, banner

void AndroidBridge::EnableCross(const std::string& gameObjectName) {
    // The second text is not a method called here: it is the handler name the service is given
    // along with the object name.
    CallVoid([&](platform::JavaClass& java) {
        java.call_static_void(ENABLE_CROSS, TWO_TEXTS_VOID_SIG, {gameObjectName, ON_CROSS_CLICKED});
    });
    Debug("Call Android. EnableCross. gameObjectName: " + gameObjectName);
}

bool AndroidBridge::IsAdDisabled() {
    // False also covers a failed call, so ads count as enabled whenever the service cannot be
    // asked.
    const bool result = StaticBool(IS_AD_DISABLED);
    Debug(line("Call Android. IsAdDisabled: ", BoolText(result)));
    return result;
}

void AndroidBridge::DisableAd(const std::string& gameObjectName) {
    // Returning from this call does not mean ads are off. The service gets the object and handler
    // names for its answer, and a failure of the call itself is only logged.
    CallVoid([&](platform::JavaClass& java) {
        java.call_static_void(DISABLE_AD, TWO_TEXTS_VOID_SIG, {gameObjectName, AD_DISABLED_MESSAGE_HANDLER});
    });
    Debug("Call Android. DisableAd. gameObjectName: " + gameObjectName);
}

void AndroidBridge::EnableAd(const std::string& gameObjectName) {
    CallVoid([&](platform::JavaClass& java) {
        java.call_static_void(ENABLE_AD, TWO_TEXTS_VOID_SIG, {gameObjectName, AD_ENABLED_MESSAGE_HANDLER});
    });
    Debug("Call Android. EnableAd. gameObjectName: " + gameObjectName);
}

void AndroidBridge::SetBannerVisible(bool value) {
    CallVoid([&](platform::JavaClass& java) {
        java.call_static_void(SET_BANNER_VISIBLE, BOOL_VOID_SIG, {value});
    });
    Debug(line("Call Android. SetBannerVisible to ", BoolText(value)));
}

// --- interstitials

bool AndroidBridge::SetInterstitialListener(const std::string& gameObjectName) {
    // True needs both a successful call and a Java answer of true; an exception gives the same
    // false as a refusal.
    const bool result = Call(false, [&](platform::JavaClass& java) {
        return java.call_static_bool(SET_INTERSTITIAL_LISTENER, TEXT_BOOL_SIG, {gameObjectName});
    });
    Debug("Call Android. SetInterstitialListener. gameObjectName: " + gameObjectName);
    return result;
}

void AndroidBridge::RemoveInterstitialListener() {
    StaticVoid(REMOVE_INTERSTITIAL_LISTENER);
    Debug("Call Android. RemoveInterstitialListener");
}

bool AndroidBridge::IsInterstitialReady() {
    const bool result = StaticBool(IS_INTERSTITIAL_READY);
    Debug(line("Call Android. IsInterstitialReady: ", BoolText(result)));
    return result;
}

void AndroidBridge::ShowInterstitial() {
    StaticVoid(SHOW_INTERSTITIAL);
    Debug("Call Android. ShowInterstitial");
}

bool AndroidBridge::setInterstitialDelay(std::int32_t Delay) {
    const bool result = Call(false, [&](platform::JavaClass& java) {
        return java.call_static_bool(SET_INTERSTITIAL_DELAY, INT_BOOL_SIG, {Delay});
    });
    // The line shows whether the delay was accepted, not the delay that was asked for.
    Debug(line("Call Android. setInterstitialDelay: ", BoolText(result)));
    return result;
}

std::int32_t AndroidBridge::getCurrentInterstitialDelay() {
    const std::int32_t result = StaticInt(GET_CURRENT_INTERSTITIAL_DELAY);
    Debug(line("Call Android. getCurrentInterstitialDelay: ", std::to_string(result)));
    return result;
}

std::int32_t AndroidBridge::TimeAfterInterstitial() {
    const std::int32_t result = StaticInt(TIME_AFTER_INTERSTITIAL);
    Debug(line("Call Android. TimeAfterInterstitial: ", std::to_string(result)));
    return result;
}

// --- rewarded videos, banner size

void AndroidBridge::ShowRewardedVideo() {
    StaticVoid(SHOW_REWARD_VIDEO);
    Debug("Call Android. ShowRewardedVideo");
}

bool AndroidBridge::IsRewardedVideoReady() {
    const bool result = StaticBool(IS_REWARD_VIDEO_READY);
    Debug(line("Call Android. IsRewardedVideoReady: ", BoolText(result)));
    return result;
}

bool AndroidBridge::IsCommercialReady() {
    const bool result = StaticBool(IS_COMMERCIAL_READY);
    Debug(line("Call Android. IS_COMMERCIAL_READY: ", BoolText(result)));
    return result;
}

std::int32_t AndroidBridge::GetBannerWidth() {
    // A failure gives 0, the value on which Ad::Banner asks the native service once more.
    const std::int32_t result = StaticInt(GET_BANNER_WIDTH);
    Debug("Call Android. GetBannerWidth");
    return result;
}

std::int32_t AndroidBridge::GetBannerHeight() {
    const std::int32_t result = StaticInt(GET_BANNER_HEIGHT);
    Debug("Call Android. GetBannerHeight");
    return result;
}

// --- consent

void AndroidBridge::ShowPolicyContent() {
    StaticVoid(SHOW_POLICY_CONTENT);
    Debug("Call Android. ShowPolicyContent");
}

void AndroidBridge::ShowRegisterPolicyContent() {
    StaticVoid(SHOW_REGISTER_POLICY_CONTENT);
    Debug("Call Android. ShowRegisterPolicyContent");
}

std::string AndroidBridge::GetPrivacyUrl() {
    // Empty when the call fails. The line below leaves the text out, so the log alone does not
    // show whether one was received.
    std::string result = StaticString(GET_PRIVACY_URL);
    Debug("Call Android. GetPrivacyUrl");
    return result;
}

std::string AndroidBridge::GetEulaUrl() {
    std::string result = StaticString(GET_EULA_URL);
    Debug("Call Android. GetEulaUrl");
    return result;
}

std::string AndroidBridge::GetTosUrl() {
    std::string result = StaticString(GET_TOS_URL);
    Debug("Call Android. GetTosUrl");
    return result;
}

std::string AndroidBridge::GetRegisterText() {
    std::string result = StaticString(GET_REGISTER_TEXT);
    Debug("Call Android. GetRegisterText");
    return result;
}

bool AndroidBridge::IsPolicyReady() {
    const bool result = StaticBool(IS_POLICY_READY);
    Debug(line("Call Android. IsPolicyReady: ", BoolText(result)));
    return result;
}

// The consent state is not kept by the Java service: these answer here.
void AndroidBridge::StartGDPR() { ConsentLine("StartGDPR"); }

bool AndroidBridge::IsPolicyShown() {
    ConsentLine("IsPolicyShown");
    return false;
}

bool AndroidBridge::IsBasePolicyRequired() {
    ConsentLine("IsBasePolicyRequired");
    return false;
}

bool AndroidBridge::IsRegisterPolicyRequired() {
    ConsentLine("IsRegisterPolicyRequired");
    return false;
}

bool AndroidBridge::IsBasePolicyAccepted() {
    ConsentLine("IsBasePolicyAccepted");
    return false;
}

bool AndroidBridge::IsRegisterPolicyAccepted() {
    ConsentLine("IsRegisterPolicyAccepted");
    return false;
}

bool AndroidBridge::IsRegisterPolicyRevoked() {
    ConsentLine("IsRegisterPolicyRevoked");
    return false;
}

// This empty text is a fixed answer, not the fallback of a failed Java call.
std::string AndroidBridge::GetPolicyError() {
    ConsentLine("GetPolicyError");
    return {};
}

// --- reachability

void AndroidBridge::CheckInternetAccess(const std::string& url) {
    CallVoid([&](platform::JavaClass& java) {
        java.call_static_void(CHECK_INTERNET_ACCESS, TEXT_VOID_SIG, {url});
    });
    Debug("Call Android. CheckInternetAccess");
}

void AndroidBridge::StartInternetChecking(const std::string& url, std::int32_t timeInterval) {
    CallVoid([&](platform::JavaClass& java) {
        java.call_static_void(START_INTERNET_CHECKING, TEXT_INT_VOID_SIG, {url, timeInterval});
    });
    Debug("Call Android. StartInternetChecking");
}

void AndroidBridge::StopInternetChecking() {
    StaticVoid(STOP_INTERNET_CHECKING);
    Debug("Call Android. StopInternetChecking");
}

// --- sharing

std::string AndroidBridge::GetSocialNetworks() {
    std::string result = StaticString(GET_SOCIAL_NET);
    Debug("Call Android. GetSocialNetworks");
    return result;
}

void AndroidBridge::Share(const std::string& networkName, const ShareParameters& parameters) {
    // Sharing never binds the class itself: before the plug-in has reached the service there is
    // nothing to share with.
    if (playerActivityContext) {
        // The map is built inside the lambda so that an exception from creating or filling it is
        // logged by Call too; share is then not called.
        CallVoid([&](platform::JavaClass& java) {
            // JNI describes a constructor as returning void, so "()V" picks the HashMap
            // constructor without arguments.
            const platform::JavaObject map = platform::JavaClass::bind(HASH_MAP_CLASS).new_instance("()V");
            // Keys and values are made into Java strings first because put accepts objects only.
            // With no parameters the loop does nothing and the service receives an empty map, not
            // null.
            for (const auto& [key, value] : parameters)
                map.call_object("put", PUT_SIG,
                                {platform::new_java_string(key), platform::new_java_string(value)});
            java.call_static_void(SHARE, SHARE_SIG, {networkName, map});
        });
    }
    // Outside the guard, so the line is written even when the class was not bound and nothing was
    // shared.
    Debug("Call Android. Share");
}

}  // namespace VoxEvents
