/*
 * Routes every static analytics call to a single bridge object held in implementation_. Each
 * forwarder goes through nativeBridge(), so whichever operation comes first creates the bridge,
 * and later ones reuse it until Use or ResetForTests changes it. The choice between a Java host
 * and the mock is made in CreateForHost alone; the forwarders hold no platform logic and pass
 * their arguments on as they are.
 */
#include "sdk/analytics/native_bridge.h"

#include "platform/base/settings.h"
#include "sdk/analytics/android_bridge.h"
#include "sdk/analytics/lines_bridges.h"

namespace Statlane {

// The returned reference lasts only as long as the current bridge: Use and ResetForTests destroy
// it, so callers should ask again instead of keeping it. The creation takes no lock and relies on
// the main thread rule.
INativeBridge& NativeBridge::nativeBridge() {
    if (!implementation_) implementation_ = CreateForHost();
    return *implementation_;
}

// The setting is read when a bridge is made, not per call. Changing "native_host" after the first
// operation has no effect until ResetForTests drops the bridge.
std::unique_ptr<INativeBridge> NativeBridge::CreateForHost() {
    if (platform::settings::get_or("native_host", "") == "jvm") return std::make_unique<AndroidBridge>();
    return std::make_unique<MockBridge>();
}

// Takes ownership and destroys the bridge that was there before. The argument must not be null,
// since it is dereferenced at once.
INativeBridge& NativeBridge::Use(std::unique_ptr<INativeBridge> bridge) {
    implementation_ = std::move(bridge);
    return *implementation_;
}

void NativeBridge::ResetForTests() {
    implementation_.reset();
    AndroidBridge::ResetForTests();
}

bool NativeBridge::GetDebugMode() { return nativeBridge().GetDebugMode(); }
// The mode is stored in the bridge, not here, so a bridge put in later brings its own value and
// does not inherit this one.
void NativeBridge::SetDebugMode(bool debugMode) { nativeBridge().SetDebugMode(debugMode); }
// The interface has no resume operation, so a resume reaches the bridge as a second StartApp and a
// line-writing bridge logs it under that name.
void NativeBridge::ResumeApp() { nativeBridge().StartApp(); }

void NativeBridge::StartApp() { nativeBridge().StartApp(); }
void NativeBridge::PauseApp() { nativeBridge().PauseApp(); }
void NativeBridge::StartScene(std::int32_t sceneID, const std::string& sceneName) {
    nativeBridge().StartScene(sceneID, sceneName);
}
void NativeBridge::ButtonClick(const std::string& buttonName) { nativeBridge().ButtonClick(buttonName); }
void NativeBridge::GameOver(const std::string& mode) { nativeBridge().GameOver(mode); }
void NativeBridge::LootAppend(const std::string& name, std::int32_t volume) {
    nativeBridge().LootAppend(name, volume);
}
void NativeBridge::LootConsume(const std::string& name, std::int32_t volume, const std::string& target) {
    nativeBridge().LootConsume(name, volume, target);
}
void NativeBridge::StartLevel(const std::string& name, const std::string& mode) {
    nativeBridge().StartLevel(name, mode);
}
void NativeBridge::LevelWin(const std::string& name, const std::string& mode) {
    nativeBridge().LevelWin(name, mode);
}
void NativeBridge::LevelLose(const std::string& name, const std::string& mode) {
    nativeBridge().LevelLose(name, mode);
}
void NativeBridge::LogEvent(const std::string& logEventName) { nativeBridge().LogEvent(logEventName); }
void NativeBridge::LogEvent(const std::string& logEventName, const Dictionary& data) {
    nativeBridge().LogEvent(logEventName, data);
}
void NativeBridge::LogTimedEvent(const std::string& timedEventName) {
    nativeBridge().LogTimedEvent(timedEventName);
}
void NativeBridge::LogTimedEvent(const std::string& timedEventName, const Dictionary& data) {
    nativeBridge().LogTimedEvent(timedEventName, data);
}
void NativeBridge::EndTimedEvent(const std::string& timedEventName) {
    nativeBridge().EndTimedEvent(timedEventName);
}
void NativeBridge::SetCustomData(const Dictionary& data) { nativeBridge().SetCustomData(data); }
void NativeBridge::SetProperty(const std::string& property, const std::string& value) {
    nativeBridge().SetProperty(property, value);
}
void NativeBridge::SetPropertyOnce(const std::string& property, const std::string& value) {
    nativeBridge().SetPropertyOnce(property, value);
}
void NativeBridge::UnsetProperty(const std::string& property) { nativeBridge().UnsetProperty(property); }
void NativeBridge::AddValue(float value, const std::string& property) {
    nativeBridge().AddValue(value, property);
}
void NativeBridge::AppendProperty(const std::string& property, const std::string& value) {
    nativeBridge().AppendProperty(property, value);
}
void NativeBridge::PrependProperty(const std::string& property, const std::string& value) {
    nativeBridge().PrependProperty(property, value);
}
void NativeBridge::SetUserProperties(const std::string& properties) {
    nativeBridge().SetUserProperties(properties);
}
void NativeBridge::ClearUserProperties() { nativeBridge().ClearUserProperties(); }

}  // namespace Statlane
