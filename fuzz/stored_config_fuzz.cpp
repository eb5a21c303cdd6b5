// The stored remote configuration through the parsers of the offers model (sdk/adsched) on any
// text, as the scheduler reads it at start: the provider lookups of the configuration handler, then
// the "offers" block into the interstitial records, mark keys, cycles, start interstitials, the
// versions of each session and the button texts.
#include <memory>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "sdk/adsched/acs_info_manager.h"
#include "sdk/adsched/acs_parsers.h"
#include "sdk/adsched/gcc_configs_handler.h"
#include "sdk/adsched/gcc_static_data.h"

namespace {

using platform::JsonNode;

// Fills in the id and interval and leaves the other fields at their defaults. The shared pointer
// lets the record list and the cycles refer to one record.
InterstitialDataPtr record(const char* id, std::int32_t interval) {
    auto r = std::make_shared<InterstitialData>();
    r->id = id;
    r->interval = interval;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    const std::string stored(reinterpret_cast<const char*>(data), size);

    // These two are static and outlive the call, so they are assigned again for every input;
    // otherwise lookups would answer from the previous text.
    GCCStaticData::listProvider = {"offers", "balancer"};
    GCCconfigsHandler::jsonNode = JsonNode::parse(stored);
    // Three providers, the last not in listProvider, times four parameters times five getters
    // makes 60 lookups per input, whether or not the text parsed.
    for (const char* provider : {"offers", "balancer", ""}) {
        for (const char* param : {"Interstitial", "Cycles", "version", ""}) {
            (void)GCCconfigsHandler::GetParamToString(provider, param);
            (void)GCCconfigsHandler::GetParamFloat(provider, param);
            (void)GCCconfigsHandler::GetParamBool(provider, param);
            (void)GCCconfigsHandler::GetParamObject(provider, param).to_json();
            (void)GCCconfigsHandler::GetParamJSONArray(provider, param).to_json();
        }
    }

    // what AcsInfoManager::GccParse and InitOffers do with the stored text
    const JsonNode offers = JsonNode::parse(stored)[AcsInfoManager::PROVIDER];
    // The block is written out and parsed again, so what follows works on a separate document
    // whose root is the block. A missing block becomes an empty node, which the next line turns
    // away.
    const JsonNode current = offers.exists() ? JsonNode::parse(offers.to_json()) : JsonNode{};
    if (!current.exists() || !current.has(AcsInfoManager::CONFIG)) return 0;
    const JsonNode config = JsonNode::parse(current[AcsInfoManager::CONFIG].to_json());
    // Records are made anew for each input, so whatever the parsers write into them cannot reach
    // the next one. InitInterstitials runs on them before the cycle parsers receive the same
    // pointers.
    const std::vector<InterstitialDataPtr> records{record("ads_native", 60), record("offer_japan", 45)};
    const InterstitialDataPtr fallback = record("default", 30);
    AcsInterstitialParser::InitInterstitials(records, config[AcsInfoManager::INTERSTITIALS]);
    MarkData mark;
    // One key starts off and one on, so the parser meets both states whatever the text says.
    mark.InterstitialKeys = {{"end_replay", false}, {"pause_menu", true}};
    AcsMarkParser::InitMark(&mark, config[AcsInfoManager::INTERSTITIAL_KEYS]);
    std::vector<InterstitialCyclesData> cycles;
    AcsCycleParser::InitCycles(fallback, records, config[AcsInfoManager::CYCLE_VERSIONS], cycles);
    std::vector<StartInterstitialData> starts;
    AcsCycleParser::InitStartInterstitial(fallback, records, config[AcsInfoManager::STARTINTERSTITIAL_VERSIONS],
                                          starts);
    std::vector<std::int32_t> cycleOfSession, startOfSession;
    AcsCycleParser::InitCurrentVersionOnSession(config[AcsInfoManager::INTERSTITIAL_ON_SESSIONS], cycleOfSession,
                                                startOfSession);
    // Cycles are built from the records and the fallback, so a null pointer here means that a
    // lookup failed without falling back.
    for (const auto& cycle : cycles)
        for (const auto& r : cycle.interstitialData)
            if (!r) fuzz::broken("a cycle holding no record");
    // The chain of indexes has no existence checks: it relies on JsonNode answering a missing
    // member with an empty node, as when the text has no entry for offer_japan.
    for (const auto& r : records) {
        const auto texts = OfferButtonTextParser::ParseJsonToDictionary(
            config[AcsInfoManager::INTERSTITIALS][r->id]["button_text"]);
        for (auto language : {platform::Language::english, platform::Language::russian, platform::Language::unknown})
            (void)OfferButtonTextParser::CurrentButtonText(texts, language);
    }
    return 0;
}
