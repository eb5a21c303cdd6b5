/*
 * Fills the scheduler's lists from the JSON kept in the preferences, then answers queries with the
 * versions chosen by number. Parsing is triggered by the callback given in start() or by the first
 * query, whichever comes first, and the static IsInitialized flag stops a second run. In local
 * mode the shipped file is first written to the preferences, so both modes read their
 * configuration from the same key.
 */
#include "sdk/adsched/acs_info_manager.h"

#include <fstream>
#include <sstream>

#include "boot/custom_resources_manager.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/net/web_request.h"
#include "sdk/adsched/acs_parsers.h"
#include "sdk/adsched/gcc_configs_handler.h"

using platform::JsonNode;

void AcsInfoManager::start() {
    // The callback holds a Ref and tests it, so nothing is called if the component is gone by the
    // time it runs.
    platform::Ref<AcsInfoManager> self(this);
    CustomResourcesManager::isInitPlugin([self] {
        if (self) self->GccParse();
    });
}

void AcsInfoManager::GccParse() {
    if (IsInitialized) return;
    if (local) {
        GetLocalConfig();
    } else {
        GCCconfigsHandler::GCCConfigs();
    }
    // Must come after the branch above, because GetLocalConfig() writes this key. If that read
    // failed, a value stored earlier is parsed instead.
    const std::string stored = engine().prefs().get_string(DEFAULT_STORAGE_CONFIGS, "");
    if (!stored.empty()) {
        const JsonNode offers = JsonNode::parse(stored)[PROVIDER];
        InitOffers(offers.exists() ? JsonNode::parse(offers.to_json()) : JsonNode{});
    }
    // Set even when nothing was stored, so later queries do not parse again. An exception thrown
    // on the way here leaves it false.
    IsInitialized = true;
}

void AcsInfoManager::InitOffers(const JsonNode& currentJson) {
    if (!currentJson.exists()) return;
    // Taken before the check for the config block, so the version is recorded even when there is
    // nothing else to read.
    if (currentJson.has(VERSION)) OffersVersion = currentJson[VERSION].as_text();
    if (!currentJson.has(CONFIG)) return;
    const JsonNode config = JsonNode::parse(currentJson[CONFIG].to_json());
    // The records go first: the cycle and start parsers below are given interstitialData to
    // resolve their ids.
    AcsInterstitialParser::InitInterstitials(interstitialData, config[INTERSTITIALS]);
    markData_ = MarkData::Load(engine().resources());
    AcsMarkParser::InitMark(markData_.get(), config[INTERSTITIAL_KEYS]);
    AcsCycleParser::InitCycles(defaultInterstitial, interstitialData, config[CYCLE_VERSIONS],
                               interstitialCyclesData);
    AcsCycleParser::InitStartInterstitial(defaultStartInterstitial, interstitialData,
                                          config[STARTINTERSTITIAL_VERSIONS], startInterstitialData);
    AcsCycleParser::InitCurrentVersionOnSession(config[INTERSTITIAL_ON_SESSIONS], NumberOfCycle,
                                                NumberOfStartInterstitial);
}

void AcsInfoManager::GetLocalConfig() {
    const std::string path = engine().resources().raw_file(std::string(JSON_NAME) + ".json").string();
    std::string text;
    // A path with a scheme cannot be opened as a file, so it is fetched as a request. Either kind
    // of failure is logged and returns before the preferences are touched.
    if (path.find("://") != std::string::npos) {
        platform::WebRequest request;
        request.url = path;
        const auto response = platform::web_request(request);
        if (!response.ok()) {
            platform::Log::instance().error(response.error);
            return;
        }
        text = response.text;
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            platform::Log::instance().error("cannot read " + path);
            return;
        }
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    engine().prefs().set_string(DEFAULT_STORAGE_CONFIGS, text);
    engine().prefs().save();
}

namespace {
// The result follows the order of `numbers`, repeats included: numbers 2, 1, 2 over versions 1 and
// 2 give 2, 1, 2. A number without a version adds nothing, and versions sharing a number are all
// added.
template <class T>
std::vector<T> selected(const std::vector<std::int32_t>& numbers, const std::vector<T>& versions) {
    std::vector<T> out;
    for (std::int32_t n : numbers)
        for (const auto& v : versions)
            if (v.NumberOfVersion == n) out.push_back(v);
    return out;
}
}  // namespace

std::vector<InterstitialCyclesData> AcsInfoManager::GetInterstitialCycles() {
    // A query may arrive before the callback from start(), so it parses on demand.
    if (!IsInitialized) GccParse();
    return selected(NumberOfCycle, interstitialCyclesData);
}

std::vector<StartInterstitialData> AcsInfoManager::GetStartInterstitialDatas() {
    if (!IsInitialized) GccParse();
    return selected(NumberOfStartInterstitial, startInterstitialData);
}
