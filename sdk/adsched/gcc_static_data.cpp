/*
 * Supplies what the configuration request is built from: the mode, the client identifier, the
 * version check and the settings of the packaged application file. ReadPackaged loads a file's
 * text and parse_app_config_text spreads it over the static fields, which the request code then
 * reads. The identifier and the last seen version live in the preferences and outlast the process,
 * while the other values are static and return to their starting state through Reset.
 */
#include "sdk/adsched/gcc_static_data.h"

#include <fstream>
#include <iterator>
#include <random>

#include "platform/base/build_info.h"
#include "platform/core/engine.h"
#include "platform/net/web_request.h"
#include "sdk/adsched/gcc_logger.h"
#include "sdk/foundation/vox_config.h"

namespace {

// Null while no engine runs, so callers check the pointer before use.
platform::PreferenceStore* Prefs() {
    auto* engine = platform::Engine::current();
    return engine ? &engine->prefs() : nullptr;
}

std::string NewUUID() {
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device device;
    // Two device values form the 64-bit seed, the first in the upper half. The cast must come
    // before the shift, as a 32-bit value cannot be shifted by 32.
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id;
    for (int i = 0; i < 32; ++i) {
        // i counts hex digits, not characters, which gives groups of 8, 4, 4, 4 and 12, 36
        // characters with the hyphens.
        if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
        int d = digit(random);
        if (i == 12) d = 4;            // version 4: random
        // Keeps the two low bits and sets the top one, so the digit is 8, 9, a or b: 13 becomes 9.
        if (i == 16) d = 8 | (d & 3);  // the RFC 4122 variant
        id += hex[d];
    }
    return id;
}

// A member that is there and not null.
bool Present(const platform::JsonNode& node) { return node.exists() && !node.is_null(); }

}  // namespace

std::string GCCStaticData::GetMod() {
    return VoxBuildParamsInside::build_type == "release" ? "live" : "test";
}

std::string GCCStaticData::GetUniqueID() {
    auto* prefs = Prefs();
    if (prefs && prefs->has_key(UNIQUE_ID_KEY)) return prefs->get_string(UNIQUE_ID_KEY);
    std::string id = NewUUID();
    if (prefs) {
        prefs->set_string(UNIQUE_ID_KEY, id);
        // Saved at once so that later runs send the same identifier. Without preferences each call
        // makes a new one.
        prefs->save();
    }
    return id;
}

bool GCCStaticData::UpdateVersionApp() {
    // The first result is kept for the process. The new version is written below, so a second
    // comparison would find no change: stored "1.0" against "1.1" is an update now and in every
    // later call of this process, but not in the next run.
    if (!update_version.empty()) return update_version == "true";
    if (version_app.empty()) version_app = platform::app_version();
    auto* prefs = Prefs();
    const bool updated =
        !prefs || !prefs->has_key(VERSION_APP_KEY) || prefs->get_string(VERSION_APP_KEY) != version_app;
    if (updated && prefs) {
        prefs->set_string(VERSION_APP_KEY, version_app);
        prefs->save();
    }
    update_version = updated ? "true" : "false";
    return updated;
}

std::optional<std::string> GCCStaticData::ReadPackaged(const std::string& name, std::string& error) {
    auto* engine = platform::Engine::current();
    if (!engine) {
        error = name + " cannot be read: no engine is running";
        return std::nullopt;
    }
    std::string path;
    try {
        path = engine->resources().raw_file(name).string();
    } catch (const platform::ResourceError& e) {
        error = e.what();
        return std::nullopt;
    }
    // A location with a scheme is a URL, which a file stream cannot open, so it is read through a
    // web request.
    if (path.find("://") != std::string::npos) {
        platform::WebRequest request;
        request.url = path;
        request.timeout_ms = 0;  // a packaged file has no time limit
        auto response = platform::web_request(request);
        if (!response.ok()) {
            error = response.error;
            return std::nullopt;
        }
        return std::move(response.text);
    }
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    // An empty file is no error here and gives an empty text; only a failed open or a read error
    // does.
    if (!in.is_open() || in.bad()) {
        error = "Could not read " + name + " from '" + path + "'";
        return std::nullopt;
    }
    // The search is held to position 0, so only a mark at the very start matches.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a byte-order mark is no part of JSON
    return text;
}

bool GCCStaticData::parse_app_config() {
    std::string error;
    const auto text = ReadPackaged(APP_CONFIG_FILE, error);
    if (!text) {
        GCCLogger().LogError(error);
        return false;
    }
    return parse_app_config_text(*text);
}

// Returns false, with the fields untouched, only when the text is not a JSON object. A missing
// member is logged, its field becomes "error" and the result stays true.
bool GCCStaticData::parse_app_config_text(const std::string& text) {
    std::string error;
    const auto root = platform::JsonNode::parse(text, error);
    if (!root.is_object()) {
        GCCLogger().LogError(std::string(APP_CONFIG_FILE) + " is not a JSON object" +
                             (error.empty() ? std::string() : ": " + error));
        return false;
    }
    listProvider.clear();  // a retry after a failed step reads the file again
    const auto acs = root["acs"];
    const auto options = acs["options"];
    for (std::size_t i = 0; i < options.count(); ++i)
        listProvider.push_back(options[i]["provider"].as_text());
    if (Present(options)) {
        options_acs = options.to_json();
    } else {
        GCCLogger().LogError("Провайдеры не найдены");
        options_acs = "error";
    }
    if (Present(acs["reserve_acs_domain"])) {
        reserve_acs_domain = acs["reserve_acs_domain"].as_text();
    } else {
        GCCLogger().LogError("reserve_acs_domain не найден");
        reserve_acs_domain = "error";
    }
    // A live build prefers live_acs_domain and falls back to main_acs_domain; a test build looks
    // only at the latter.
    if (GetMod() == "live" && Present(acs["live_acs_domain"])) {
        main_acs_domain = acs["live_acs_domain"].as_text();
    } else if (Present(acs["main_acs_domain"])) {
        main_acs_domain = acs["main_acs_domain"].as_text();
    } else {
        GCCLogger().LogError("main_acs_domain не найден");
        main_acs_domain = "error";
    }
    return true;
}

void GCCStaticData::Reset() {
    url_timeOut = 10;
    one_call = false;
    // With the cached result and version cleared, the next UpdateVersionApp compares with the
    // preference again.
    update_version.clear();
    version_app.clear();
    listProvider.clear();
    options_acs.clear();
    main_acs_domain.clear();
    reserve_acs_domain.clear();
}
