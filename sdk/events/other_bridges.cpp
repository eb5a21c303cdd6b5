/*
 * Builds the debug lines of the bridges that have no native service behind them. Operations
 * without a result hand their text to Line; those with one go through Result, which writes the
 * value by way of ResultLine and then returns it. DebugMode decides only whether a line is
 * written, never what is answered.
 */
#include "sdk/events/other_bridges.h"

#include "sdk/events/events_logger.h"

namespace VoxEvents {

void LinesOnlyBridge::Line(std::string_view text) const {
    if (DebugMode) Logger().Log(prefix_ + std::string(text));
}

// With result_suffix_ set, "IsAdDisabled" and "False" become "IsAdDisabled. result: False",
// otherwise "IsAdDisabled: False". Line then adds the prefix. The early return saves building text
// that Line would drop.
void LinesOnlyBridge::ResultLine(std::string_view operation, std::string_view value) const {
    if (!DebugMode) return;
    std::string text(operation);
    text += result_suffix_ ? ". result: " : ": ";
    text += value;
    Line(text);
}

bool LinesOnlyBridge::Result(std::string_view operation, bool value) const {
    ResultLine(operation, BoolText(value));
    return value;
}

std::int32_t LinesOnlyBridge::Result(std::string_view operation, std::int32_t value) const {
    ResultLine(operation, std::to_string(value));
    return value;
}

// The value is a by-value parameter, so the view given to ResultLine stays valid during the
// logging. An empty value leaves the line ending right after the separator.
std::string LinesOnlyBridge::Result(std::string_view operation, std::string value) const {
    ResultLine(operation, value);
    return value;
}

// Nothing is recorded, so a removal needs no earlier matching add. The text is joined before Line
// looks at DebugMode, so that work is done even when logging is off.
void LinesOnlyBridge::AddAdListener(const std::string& gameObjectName, const std::string& bannerType) {
    Line("AddAdListener. gameObjectName: " + gameObjectName + "; bannerType: " + bannerType);
}

void LinesOnlyBridge::RemoveAdListener(const std::string& gameObjectName, const std::string& bannerType) {
    Line("RemoveAdListener. gameObjectName: " + gameObjectName + "; bannerType: " + bannerType);
}

void LinesOnlyBridge::EnableCross(const std::string& gameObjectName) {
    Line("EnableCross. gameObjectName: " + gameObjectName);
}

void LinesOnlyBridge::DisableAd(const std::string& gameObjectName) {
    Line("DisableAd. gameObjectName: " + gameObjectName);
}

void LinesOnlyBridge::EnableAd(const std::string& gameObjectName) {
    Line("EnableAd. gameObjectName: " + gameObjectName);
}

void LinesOnlyBridge::SetBannerVisible(bool value) {
    Line("SetBannerVisible to " + std::string(BoolText(value)));
}

// The argument is part of the operation text, so the value follows it: for an object named Ads,
// iOS writes "SetInterstitialListener. gameObjectName: Ads. result: False".
bool LinesOnlyBridge::SetInterstitialListener(const std::string& gameObjectName) {
    return Result("SetInterstitialListener. gameObjectName: " + gameObjectName, false);
}

// The delay appears in the line but is not stored; getCurrentInterstitialDelay still answers 0
// afterwards.
bool LinesOnlyBridge::setInterstitialDelay(std::int32_t Delay) {
    return Result("setInterstitialDelay(" + std::to_string(Delay) + ")", false);
}

void LinesOnlyBridge::CheckInternetAccess(const std::string& url) {
    Line("CheckInternetAccess. url: " + url);
}

void LinesOnlyBridge::StartInternetChecking(const std::string& url, std::int32_t timeInterval) {
    Line("StartInternetChecking. url: " + url + "; timeInterval: " + std::to_string(timeInterval));
}

// Only the number of parameters is logged, not their keys or values: two entries end the line with
// "parameters: 2".
void LinesOnlyBridge::Share(const std::string& networkName, const ShareParameters& parameters) {
    Line("Share. networkName: " + networkName + "; parameters: " + std::to_string(parameters.size()));
}

}  // namespace VoxEvents
