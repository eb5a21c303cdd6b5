/*
 * Fetches the remote configuration, chooses which document to keep and answers parameter lookups
 * from it. GCCConfigs drives the path: Request reads the application's settings through
 * GCCStaticData, posts them and checks the answer, and GCCConfigs then takes the answer, the
 * stored text or the packaged file, in that order. The chosen text goes both to the preference and
 * to jsonNode. Getters that read jsonNode therefore depend on an earlier GCCConfigs in this
 * process, while GetParamToInt parses the preference itself.
 */
#include "sdk/adsched/gcc_configs_handler.h"

#include <chrono>
#include <optional>

#include "platform/core/engine.h"
#include "platform/net/web_request.h"
#include "sdk/adsched/gcc_logger.h"
#include "sdk/analytics/event_manager.h"

namespace {

// UTF-8 to ASCII: each character outside ASCII (and each byte that starts no character) becomes
// one "?".
std::string ToAscii(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto ch = static_cast<unsigned char>(text[i]);
        if (ch < 0x80) {
            out += static_cast<char>(ch);
            ++i;
            continue;
        }
        // The lead byte gives the expected length. Continuation bytes and the leads 0xC0, 0xC1 and
        // 0xF8 upwards start no character and count as one byte.
        const std::size_t length = ch >= 0xF8 ? 1 : ch >= 0xF0 ? 4 : ch >= 0xE0 ? 3 : ch >= 0xC2 ? 2 : 1;
        std::size_t n = 1;
        while (n < length && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80)
            ++n;
        // A complete character is skipped whole, so C3 A9 gives one "?". In a broken one only the
        // lead is skipped: C3 followed by "a" gives "?a", and the "a" is not lost.
        i += n == length ? length : 1;
        out += '?';
    }
    return out;
}

// `config`.`param` of the provider's block; nothing, with the error line made of `missing` and the
// quoted parameter name, when there is none.
std::optional<platform::JsonNode> Find(const platform::JsonNode& document, const std::string& provider,
                                       const std::string& param, const char* missing = "Не Найден ") {
    auto node = document[provider]["config"][param];
    if (node.exists()) return node;
    // The parentheses make a std::string first, because two character pointers cannot be added.
    GCCLogger().LogError(missing + ("\"" + param + "\" параметр"));
    return std::nullopt;
}

}  // namespace

void GCCconfigsHandler::InitStatics() {
    if (staticsReady) return;
    mod = GCCStaticData::GetMod();
    UID = GCCStaticData::GetUniqueID();
    staticsReady = true;
}

std::string GCCconfigsHandler::RequestBody(const std::string& mode, const std::string& uid,
                                           const std::string& options) {
    // The options go in without quotes because they are JSON already: "test", "ab" and "[]" give
    // {"mode": "test","uid": "ab", "configs":[]}.
    return ToAscii("{\"mode\": \"" + mode + "\",\"uid\": \"" + uid + "\", \"configs\":" + options + "}");
}

GCCconfigsHandler::Fetch GCCconfigsHandler::Request(std::string& answer) {
    InitStatics();
    // Must come before the request is built, since it fills the domain and the options used below.
    if (!GCCStaticData::parse_app_config()) return Fetch::unreadable_app_config;
    const auto started = std::chrono::steady_clock::now();

    platform::WebRequest request;
    request.method = "POST";
    request.url = GCCStaticData::main_acs_domain + GCCStaticData::url_acs;
    request.headers = {{"Content%20Type", "application/json"}};
    request.body = RequestBody(mod, UID, GCCStaticData::options_acs);
    // The limit is held in seconds and the request takes milliseconds: 10 becomes 10000.
    request.timeout_ms = static_cast<long>(GCCStaticData::url_timeOut * 1000);
    request.max_bytes = MAX_ANSWER_BYTES;
    auto response = platform::web_request(request);

    const std::chrono::duration<float> took = std::chrono::steady_clock::now() - started;
    // The elapsed time is checked too, so an answer that arrives after the limit is dropped even
    // if the transfer did not report a timeout.
    if (response.timed_out || took.count() > GCCStaticData::url_timeOut) {
        GCCLogger().Log("timeOut превышен");
        return Fetch::request_error;
    }
    // Copied before the checks, so it also holds the text of a refused answer; `answer` is written
    // only on success.
    postRequestResult = response.text;
    if (!response.ok()) {
        GCCLogger().LogWarning(response.error);
        return Fetch::request_error;
    }
    if (!platform::JsonNode::parse(response.text).is_object()) {
        GCCLogger().LogWarning("The answer of " + request.url +
                               " is not a JSON object; the stored configuration stays");
        return Fetch::request_error;
    }
    answer = std::move(response.text);
    return Fetch::answer;
}

// Sends a request on every call, whatever one_call says, and does not store the answer.
std::string GCCconfigsHandler::GetConfigs() {
    std::string answer;
    return Request(answer) == Fetch::answer ? answer : "error";
}

void GCCconfigsHandler::GCCConfigs() {
    if (GCCStaticData::one_call) return;
    auto* engine = platform::Engine::current();
    if (!engine) {
        GCCLogger().LogError("The remote configuration needs a running engine");
        return;
    }
    // Comes after the engine check, so that the client identifier is read from or saved to the
    // preferences.
    InitStatics();
    auto& prefs = engine->prefs();
    // Dropping the text of the previous version here means that a failed request below falls
    // through to the packaged file.
    if (GCCStaticData::UpdateVersionApp()) prefs.delete_key(STORAGE_KEY);

    std::string answer;
    const Fetch fetch = Request(answer);
    if (fetch == Fetch::unreadable_app_config) return;
    default_storage_configs_load = fetch == Fetch::answer ? answer : "error";
    const bool failed = fetch != Fetch::answer;
    if (failed) balancer_config = "error";

    std::string stored;
    if (!failed) {
        stored = std::move(answer);
    } else if (prefs.has_key(STORAGE_KEY)) {
        stored = prefs.get_string(STORAGE_KEY);
    } else {
        std::string error;
        auto packaged = GCCStaticData::ReadPackaged(GCCStaticData::DEFAULT_CONFIG_FILE, error);
        // A packaged text that is not an object is treated like an unreadable file, so it never
        // reaches the preference.
        if (packaged && !platform::JsonNode::parse(*packaged).is_object())
            error = std::string(GCCStaticData::DEFAULT_CONFIG_FILE) + " is not a JSON object";
        if (!error.empty()) {
            GCCLogger().LogError(error);
            return;
        }
        stored = std::move(*packaged);
    }
    prefs.set_string(STORAGE_KEY, stored);
    prefs.save();
    jsonNode = platform::JsonNode::parse(stored);

    // paired by position: the i-th provider of app_config.json with the i-th block of the document
    Statlane::Dictionary versions;
    for (std::size_t i = 0; i < GCCStaticData::listProvider.size(); ++i)
        versions.set(GCCStaticData::listProvider[i], jsonNode[i]["version"].as_text());
    GCCLogger().RunCatching([&] {
        Statlane::EventManager::LogEvent(EVENT_NAME, versions);
        Statlane::EventManager::SetCustomData(versions);
    });
    // Set only here, so the early returns above leave the step open for another try. A failed
    // request that found a stored or packaged text still counts as completed.
    GCCStaticData::one_call = true;
}

std::string GCCconfigsHandler::GetParamToString(const std::string& provider, const std::string& param) {
    const auto node = Find(jsonNode, provider, param, "Ненайдет ");
    // The result is JSON text, so a string value keeps its double quotes.
    return node ? node->to_json() : "error";
}

int GCCconfigsHandler::GetParamToInt(const std::string& provider, const std::string& param) {
    auto* engine = platform::Engine::current();
    // Read from the preference on each call, so a configuration stored by an earlier run can be
    // used before GCCConfigs has run.
    const auto stored =
        platform::JsonNode::parse(engine ? engine->prefs().get_string(STORAGE_KEY) : std::string());
    const auto node = Find(stored, provider, param);
    return node ? node->as_int() : 0;
}

float GCCconfigsHandler::GetParamFloat(const std::string& provider, const std::string& param) {
    const auto node = Find(jsonNode, provider, param);
    return node ? node->as_float() : 0;
}

bool GCCconfigsHandler::GetParamBool(const std::string& provider, const std::string& param) {
    const auto node = Find(jsonNode, provider, param);
    return node && node->as_bool();
}

GCCconfigsHandler::JSONNode GCCconfigsHandler::GetParamObject(const std::string& provider,
                                                              const std::string& param) {
    return Find(jsonNode, provider, param).value_or(JSONNode(std::string()));
}

GCCconfigsHandler::JSONNode GCCconfigsHandler::GetParamJSONArray(const std::string& provider,
                                                                 const std::string& param) {
    const auto node = Find(jsonNode, provider, param);
    // A node that is not an array is replaced by a new one without an error line, as Find logs
    // only missing parameters.
    return node && node->is_array() ? *node : JSONNode::array();
}

void GCCconfigsHandler::ResetForTests() {
    GCCStaticData::Reset();
    mod.clear();
    UID.clear();
    postRequestResult.clear();
    default_storage_configs_load.clear();
    balancer_config.clear();
    jsonNode = JSONNode();
    // Makes the next InitStatics fill mod and UID again; the identifier then comes back from the
    // untouched preferences.
    staticsReady = false;
}
