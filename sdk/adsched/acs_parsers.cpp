/*
 * Turns parts of the stored configuration into values on the scheduler's records. The Init methods
 * take a node from the caller and write into records or vectors that the caller owns, while the
 * button text lookup fetches the stored document itself through AcsStoredConfiguration. Cycle and
 * start versions name interstitials by id, and Interstitial resolves those ids to shared records.
 * Nothing is kept between calls except the fixed list of language keys.
 */
#include "sdk/adsched/acs_parsers.h"

#include <algorithm>

#include "platform/core/engine.h"

using platform::JsonNode;

JsonNode AcsStoredConfiguration() {
    auto* engine = platform::Engine::current();
    if (!engine) return {};
    // Parsed anew on each call, so a document stored in the meantime is seen by the next caller.
    return JsonNode::parse(engine->prefs().get_string("default_storage_configs", ""));
}

namespace {
// A node taken out of its document and parsed again from its text, as the readers hand nodes on.
JsonNode reparsed(const JsonNode& node) {
    return node.exists() ? JsonNode::parse(node.to_json()) : JsonNode{};
}
}  // namespace

void AcsInterstitialParser::InitInterstitials(const std::vector<InterstitialDataPtr>& interstitialDatas,
                                              const JsonNode& offersJsonNode) {
    if (!offersJsonNode.exists()) return;
    // Each record looks up its own id; null records are skipped, and an id without a node reaches
    // InitInterstitial as a missing node, which changes nothing.
    for (const auto& d : interstitialDatas)
        if (d) InitInterstitial(*d, reparsed(offersJsonNode[d->Id()]));
}

void AcsInterstitialParser::InitInterstitial(InterstitialData& interstitialData,
                                             const JsonNode& currentJson) {
    if (currentJson.exists() && currentJson.has("interval"))
        interstitialData.Interval(currentJson["interval"].as_int(interstitialData.Interval()));
}

// Only keys named in the node change: with keys a and b and the node {"b": false}, a keeps its
// flag.
void AcsMarkParser::InitMark(MarkData* mark, const JsonNode& currentJson) {
    if (!currentJson.exists() || !mark) return;
    for (auto& k : mark->InterstitialKeys)
        if (currentJson.has(k.key)) k.isShowing = currentJson[k.key].as_bool(k.isShowing);
}

InterstitialDataPtr AcsCycleParser::Interstitial(const std::string& interstitialName,
                                                 const InterstitialDataPtr& defaultInterstitial,
                                                 const std::vector<InterstitialDataPtr>& interstitialData) {
    for (const auto& d : interstitialData)
        if (d && d->Id() == interstitialName) return d;
    // The default may itself be null: InitCycles then leaves the entry out, while
    // InitStartInterstitial stores the null.
    return defaultInterstitial;
}

namespace {
// An element's JSON text without its double quotes: a string "a1" gives a1, a number its digits.
std::string id_of(const JsonNode& element) {
    // Going through the JSON text lets the number 7 and the string "7" name the same record.
    std::string id = element.to_json();
    id.erase(std::remove(id.begin(), id.end(), '"'), id.end());
    return id;
}
}  // namespace

// Rebuilds the list from an array of id arrays: [["a","b"],["c"]] gives version 0 with a and b,
// and version 1 with c. Order and repeated ids are kept, and an unknown id becomes the default
// interstitial.
void AcsCycleParser::InitCycles(const InterstitialDataPtr& defaultInterstitial,
                                const std::vector<InterstitialDataPtr>& interstitialData,
                                const JsonNode& currentJson,
                                std::vector<InterstitialCyclesData>& interstitialCyclesInfo) {
    interstitialCyclesInfo.clear();
    for (std::size_t v = 0; v < currentJson.count(); ++v) {
        InterstitialCyclesData cycle;
        cycle.NumberOfVersion = static_cast<std::int32_t>(v);
        const JsonNode element = currentJson[v];
        for (std::size_t i = 0; i < element.count(); ++i)
            if (auto d = Interstitial(id_of(element[i]), defaultInterstitial, interstitialData))
                cycle.interstitialData.push_back(std::move(d));
        // Added even when it holds no interstitials, so that a cycle's position stays equal to its
        // NumberOfVersion.
        interstitialCyclesInfo.push_back(std::move(cycle));
    }
}

// Here each element is a single id: ["a","x"] with x unknown gives {0, a} and {1, default}.
void AcsCycleParser::InitStartInterstitial(const InterstitialDataPtr& defaultInterstitial,
                                           const std::vector<InterstitialDataPtr>& interstitialData,
                                           const JsonNode& currentJson,
                                           std::vector<StartInterstitialData>& startInterstitialInfo) {
    startInterstitialInfo.clear();
    for (std::size_t v = 0; v < currentJson.count(); ++v)
        startInterstitialInfo.push_back(
            {static_cast<std::int32_t>(v),
             Interstitial(id_of(currentJson[v]), defaultInterstitial, interstitialData)});
}

// The two lists fill independently: [{"Cycles":1,"StartInterstitial":0},{"Cycles":2}] gives cycles
// {1, 2} and starts {0}, so their lengths can differ.
void AcsCycleParser::InitCurrentVersionOnSession(const JsonNode& currentJson,
                                                 std::vector<std::int32_t>& numberOfCycleTemp,
                                                 std::vector<std::int32_t>& numberOfStartInterstitialTemp) {
    numberOfCycleTemp.clear();
    numberOfStartInterstitialTemp.clear();
    for (std::size_t i = 0; i < currentJson.count(); ++i) {
        const JsonNode session = currentJson[i];
        if (session.has("Cycles")) numberOfCycleTemp.push_back(session["Cycles"].as_int());
        if (session.has("StartInterstitial"))
            numberOfStartInterstitialTemp.push_back(session["StartInterstitial"].as_int());
    }
}

// A key returned by LanguageKey must also stand here, because ParseJsonToDictionary copies only
// the members listed.
const std::vector<std::string>& OfferButtonTextParser::LanguageKeys() {
    static const std::vector<std::string> keys{"EN", "DE", "IT", "ES", "PT", "FR", "ZH", "JA", "RU", "KO"};
    return keys;
}

std::optional<std::string> OfferButtonTextParser::LanguageKey(platform::Language language) {
    using L = platform::Language;
    switch (language) {
        case L::english:
            return "EN";
        case L::german:
            return "DE";
        case L::italian:
            return "IT";
        case L::spanish:
            return "ES";
        case L::portuguese:
            return "PT";
        case L::french:
            return "FR";
        case L::chinese:
        case L::chinese_simplified:
        case L::chinese_traditional:
            return "ZH";
        case L::japanese:
            return "JA";
        case L::russian:
            return "RU";
        case L::korean:
            return "KO";
        // No key makes CurrentButtonText go straight to the English text.
        default:
            return std::nullopt;
    }
}

std::string OfferButtonTextParser::CurrentButtonText(const InterstitialData& interstitialData,
                                                     platform::Language systemLanguage) {
    const JsonNode text =
        AcsStoredConfiguration()["offers"]["config"]["Interstitial"][interstitialData.Id()]["button_text"];
    // One check at the end covers the whole path, since a member missing on the way also ends in a
    // missing node.
    if (!text.exists()) return "";
    return CurrentButtonText(ParseJsonToDictionary(text), systemLanguage);
}

std::string OfferButtonTextParser::CurrentButtonText(const std::map<std::string, std::string>& buttonText,
                                                     platform::Language systemLanguage) {
    return CurrentButtonText(buttonText, LanguageKey(systemLanguage));
}

// Tries the key, then "EN", then gives up with an empty text. With EN "Get" and DE "Los", the key
// DE gives "Los" and FR gives "Get". An entry that is present but empty is returned as it is,
// without turning to English.
std::string OfferButtonTextParser::CurrentButtonText(const std::map<std::string, std::string>& buttonText,
                                                     const std::optional<std::string>& key) {
    if (key)
        if (auto it = buttonText.find(*key); it != buttonText.end()) return it->second;
    if (auto it = buttonText.find("EN"); it != buttonText.end()) return it->second;
    return "";
}

std::map<std::string, std::string> OfferButtonTextParser::ParseJsonToDictionary(
    const JsonNode& jsonButtonText) {
    std::map<std::string, std::string> out;
    for (const auto& key : LanguageKeys())
        if (jsonButtonText.has(key)) out[key] = jsonButtonText[key].as_text();
    return out;
}
