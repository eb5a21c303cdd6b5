#pragma once
// Records the analytics events that reach the analytics bridge, in the order they are sent, and
// passes every call on to the bridge the host would have used. Events sent before the analytics
// plug-in has loaded are held back by the facade and reach the bridge (and this record) when it
// loads. The headless runner reports them; tests read them.
#include <memory>
#include <string>
#include <vector>

#include "sdk/analytics/native_bridge.h"

namespace app {

class AnalyticsRecord : public Statlane::INativeBridge {
public:
    explicit AnalyticsRecord(std::unique_ptr<Statlane::INativeBridge> inner) : inner_(std::move(inner)) {}

    // The names of the events logged (LogEvent, with or without data, and timed events), in order.
    const std::vector<std::string>& events() const { return events_; }
    void clear() { events_.clear(); }

    bool GetDebugMode() const override { return inner_->GetDebugMode(); }
    void SetDebugMode(bool value) override { inner_->SetDebugMode(value); }
    void StartApp() override { inner_->StartApp(); }
    void PauseApp() override { inner_->PauseApp(); }
    void StartScene(std::int32_t id, const std::string& name) override { inner_->StartScene(id, name); }
    void ButtonClick(const std::string& name) override { inner_->ButtonClick(name); }
    void GameOver(const std::string& mode) override { inner_->GameOver(mode); }
    void LootAppend(const std::string& name, std::int32_t volume) override {
        inner_->LootAppend(name, volume);
    }
    void LootConsume(const std::string& name, std::int32_t volume, const std::string& target) override {
        inner_->LootConsume(name, volume, target);
    }
    void StartLevel(const std::string& name, const std::string& mode) override {
        inner_->StartLevel(name, mode);
    }
    void LevelWin(const std::string& name, const std::string& mode) override { inner_->LevelWin(name, mode); }
    void LevelLose(const std::string& name, const std::string& mode) override {
        inner_->LevelLose(name, mode);
    }
    void LogEvent(const std::string& name) override {
        events_.push_back(name);
        inner_->LogEvent(name);
    }
    void LogEvent(const std::string& name, const Statlane::Dictionary& data) override {
        events_.push_back(name);
        inner_->LogEvent(name, data);
    }
    void LogTimedEvent(const std::string& name) override {
        events_.push_back(name);
        inner_->LogTimedEvent(name);
    }
    void LogTimedEvent(const std::string& name, const Statlane::Dictionary& data) override {
        events_.push_back(name);
        inner_->LogTimedEvent(name, data);
    }
    void EndTimedEvent(const std::string& name) override { inner_->EndTimedEvent(name); }
    void SetCustomData(const Statlane::Dictionary& data) override { inner_->SetCustomData(data); }
    void SetProperty(const std::string& p, const std::string& v) override { inner_->SetProperty(p, v); }
    void SetPropertyOnce(const std::string& p, const std::string& v) override {
        inner_->SetPropertyOnce(p, v);
    }
    void UnsetProperty(const std::string& p) override { inner_->UnsetProperty(p); }
    void AddValue(float value, const std::string& p) override { inner_->AddValue(value, p); }
    void AppendProperty(const std::string& p, const std::string& v) override { inner_->AppendProperty(p, v); }
    void PrependProperty(const std::string& p, const std::string& v) override {
        inner_->PrependProperty(p, v);
    }
    void SetUserProperties(const std::string& properties) override { inner_->SetUserProperties(properties); }
    void ClearUserProperties() override { inner_->ClearUserProperties(); }

private:
    std::unique_ptr<Statlane::INativeBridge> inner_;
    std::vector<std::string> events_;
};

// Puts a record in front of the host's bridge (chosen from the settings of this moment) and returns
// it; the analytics bridge owns it until the bridge is replaced.
AnalyticsRecord& record_analytics();

}  // namespace app
