/*
 * Turns the JSON texts shipped as resources into the scheduler's records and passes on what those
 * records ask for. A window's request goes to the event hub, where the window controller takes it
 * up, and a record's interval goes to the cool-down shared by every window. Texts of the wrong
 * shape are logged and give no record.
 */
#include "sdk/adsched/interstitial_data.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/json/json_node.h"
#include "sdk/adsched/interstitial_event_manager.h"

void InterstitialWindow::ActivateInterstitialWindow(bool status) {
    InterstitialEventManager::ActivateInterstitialWindow(this, status);
}

// An interval of 0 or less leaves a running cool-down as it is, because the timer manager ignores
// times that are not positive.
void InterstitialData::AddTime() const { InterstitialTimerManager::AddTime(static_cast<float>(interval)); }

std::optional<MarkData> MarkData::Parse(const std::string& text) {
    const auto root = platform::JsonNode::parse(text);
    const auto keys = root["InterstitialKeys"];
    // An empty array still gives a mark list, one without keys; a missing member or another type
    // gives none.
    if (!keys.is_array()) return std::nullopt;
    MarkData mark;
    for (std::size_t i = 0; i < keys.count(); ++i) {
        const auto k = keys[i];
        mark.InterstitialKeys.push_back({k["key"].as_text(), k["isShowing"].as_bool()});
    }
    return mark;
}

std::shared_ptr<MarkData> MarkData::Load(platform::Resources& resources) {
    // a missing asset is asked for again next time (a content folder may be added meanwhile)
    if (!resources.assets().contains<MarkData>(PATH) && !resources.exists(PATH)) return nullptr;
    return resources.assets().get<MarkData>(PATH, [&]() -> std::shared_ptr<MarkData> {
        auto parsed = Parse(resources.load_text(PATH));
        if (!parsed) {
            platform::Log::instance().error(std::string(PATH) + ": not a list of mark keys");
            return nullptr;
        }
        return std::make_shared<MarkData>(std::move(*parsed));
    });
}

std::shared_ptr<MarkData> MarkData::Load() {
    auto* engine = platform::Engine::current();
    return engine ? Load(engine->resources()) : nullptr;
}

std::vector<InterstitialDataPtr> LoadInterstitialDatas(
    const platform::Resources& resources, const std::string& folder,
    const std::map<std::string, std::shared_ptr<InterstitialWindow>>& windows) {
    std::vector<InterstitialDataPtr> out;
    for (const auto& res : resources.load_all_texts(folder)) {
        const auto node = platform::JsonNode::parse(res.text);
        if (!node.is_object() || !node["id"].is_string()) {
            platform::Log::instance().error(res.path + ": not an interstitial record");
            continue;
        }
        auto data = std::make_shared<InterstitialData>();
        data->id = node["id"].as_text();
        // The record's own default serves as the fallback, so a text without an interval keeps 60
        // seconds.
        data->interval = node["interval"].as_int(data->interval);
        // Records that name the same window share one object, so they also share its template and
        // its status callbacks.
        if (auto it = windows.find(node["window"].as_text()); it != windows.end())
            data->interstitialWindow = it->second;
        out.push_back(std::move(data));
    }
    return out;
}
