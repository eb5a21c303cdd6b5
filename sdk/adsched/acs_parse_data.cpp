/*
 * Looks up configuration values by path and applies them to scene objects. Enabling a component
 * leads through Activate() to its SetValue(), which reads a node or its trimmed text from
 * AcsParseData; each such read first makes sure a configuration is loaded. CustomDataParser
 * instead walks the stored configuration and keeps its node, and OfferButtonText works from an
 * interstitial record.
 */
#include "sdk/adsched/acs_parse_data.h"

#include "frontend/text_case.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "sdk/adsched/acs_parsers.h"
#include "sdk/adsched/gcc_configs_handler.h"

using platform::JsonNode;

JsonNode AcsParseData::Walk(const JsonNode& root, const std::string& path) {
    JsonNode node = root["offers"];
    if (node.exists()) node = node["config"];
    std::size_t begin = 0;
    // For "a/b" the first pass takes "a" and sets begin to 2, the second takes "b" and sets it to
    // 4, past the size of 3, which ends the loop. An empty path returns the config node itself,
    // while a trailing "/" looks up one more, empty name.
    while (node.exists() && begin <= path.size() && !path.empty()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        node = node[path.substr(begin, end - begin)];
        begin = end + 1;
    }
    return node;
}

std::string CustomDataParser::GetElement() {
    // Only a node that was found is kept, so a miss is looked up again on the next call. Once
    // found, later changes to dataLink have no effect.
    if (!node_.exists()) node_ = AcsParseData::Walk(AcsStoredConfiguration(), dataLink);
    return node_.exists() ? node_.to_json() : "";
}

void AcsParseData::InitData() {
    const std::string& loaded = GCCconfigsHandler::default_storage_configs_load;
    if (loaded.empty() || loaded == "error") GCCconfigsHandler::GCCConfigs();
}

void AcsParseData::InitJson(const std::string& path) {
    InitData();
    current_ = Walk(GCCconfigsHandler::jsonNode, path);
}

JsonNode AcsParseData::GetElementData(const std::string& path) {
    InitJson(path);
    return current_;
}

std::string AcsParseData::GetElement(const std::string& path) {
    try {
        const JsonNode node = GetElementData(path);
        std::string text = node.exists() ? node.to_json() : "";
        const auto trimmed = [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\'' || c == '"';
        };
        // A JSON string comes out of to_json() with its quotes, so "Cross" in quotes becomes plain
        // Cross. Only the ends are trimmed; quotes and blanks inside stay.
        std::size_t b = 0, e = text.size();
        while (b < e && trimmed(text[b])) ++b;
        while (e > b && trimmed(text[e - 1])) --e;
        return text.substr(b, e - b);
    } catch (const std::exception& error) {
        platform::Log::instance().error(error.what());
        return "";
    }
}

void AcsBoolEnable::SetValue(const std::string& path) {
    const bool on = AcsParseData::GetElementData(path).as_bool();
    for (auto& o : obj)
        if (o) o->set_active(on);
}

namespace {
std::string folded(const std::string& s) { return frontend::to_lower(s); }
}  // namespace

void AcsEnableObject::SetValue(const std::string& path) {
    // Both sides are lowered, so "cross" selects the key "Cross". Objects whose key does not match
    // are switched off, and a missing value therefore hides each one with a non-empty key.
    const std::string value = folded(AcsParseData::GetElement(path));
    for (auto& k : objectKeys)
        if (k.object) k.object->set_active(folded(k.Key) == value);
}

void AcsCustomDataSet::SetValue(const std::string& path) {
    OnSetStringEvent.invoke(AcsParseData::GetElement(path));
}

void AcsTextChanger::awake() {
    if (!text) text = game_object().get_component<platform::Text>();
}

void AcsTextChanger::SetValue(const std::string& path) {
    const JsonNode node = AcsParseData::GetElementData(path);
    // A missing node leaves the present text alone, whereas a node without the chosen language
    // clears it. DEFAULT_LANG stands in only when LanguageKey() gives no key.
    if (!node.exists() || !text) return;
    const auto key = OfferButtonTextParser::LanguageKey(engine().device().language()).value_or(DEFAULT_LANG);
    text->set_text(node.has(key) ? node[key].as_text() : "");
}

void AcsTimer::SetValue(const std::string& path) {
    const int seconds = AcsParseData::GetElementData(path).as_int();
    // Stopping the earlier routine makes a repeated activation start the wait afresh.
    stop_routine(running_);
    // The component and the seconds are passed as parameters, not captured: a coroutine copies its
    // parameters into its frame, but captures would die with the temporary lambda while the
    // routine is still waiting.
    running_ = start_routine([](AcsTimer* self, int s) -> platform::Routine {
        co_await platform::wait_seconds(s);
        for (auto& o : self->obj)
            if (o) o->set_active(true);
    }(this, seconds));
}

void OfferButtonText::awake() {
    // A text assigned in the scene takes precedence over the one on this object.
    if (!buttonText) buttonText = game_object().get_component<platform::Text>();
    if (buttonText && interstitialData)
        buttonText->set_text(
            OfferButtonTextParser::CurrentButtonText(*interstitialData, engine().device().language()));
}
