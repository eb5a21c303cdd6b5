#pragma once
// The readers of the "offers" block of the stored remote configuration: interstitial intervals,
// mark keys, cycle and start versions and the versions of each session, and the button texts.
// Missing members are never errors: a step that finds no node leaves its target as it was.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/device_types.h"
#include "platform/json/json_node.h"
#include "sdk/adsched/interstitial_data.h"

// The stored configuration (preference "default_storage_configs") of the current engine, parsed;
// a missing node when there is none or it is not JSON.
platform::JsonNode AcsStoredConfiguration();

class AcsInterstitialParser {
public:
    static void InitInterstitials(const std::vector<InterstitialDataPtr>& interstitialDatas,
                                  const platform::JsonNode& offersJsonNode);
    static void InitInterstitial(InterstitialData& interstitialData, const platform::JsonNode& currentJson);
};

class AcsMarkParser {
public:
    static void InitMark(MarkData* mark, const platform::JsonNode& currentJson);
};

class AcsCycleParser {
public:
    static void InitCycles(const InterstitialDataPtr& defaultInterstitial,
                           const std::vector<InterstitialDataPtr>& interstitialData,
                           const platform::JsonNode& currentJson,
                           std::vector<InterstitialCyclesData>& interstitialCyclesInfo);
    static void InitStartInterstitial(const InterstitialDataPtr& defaultInterstitial,
                                      const std::vector<InterstitialDataPtr>& interstitialData,
                                      const platform::JsonNode& currentJson,
                                      std::vector<StartInterstitialData>& startInterstitialInfo);
    static void InitCurrentVersionOnSession(const platform::JsonNode& currentJson,
                                            std::vector<std::int32_t>& numberOfCycleTemp,
                                            std::vector<std::int32_t>& numberOfStartInterstitialTemp);
    // The first record with exactly this id; none: `defaultInterstitial`.
    static InterstitialDataPtr Interstitial(const std::string& interstitialName,
                                            const InterstitialDataPtr& defaultInterstitial,
                                            const std::vector<InterstitialDataPtr>& interstitialData);
};

class OfferButtonTextParser {
public:
    // The language keys of the button texts, in order.
    static const std::vector<std::string>& LanguageKeys();
    // The key of a device language; none for a language without one.
    static std::optional<std::string> LanguageKey(platform::Language language);

    // The text of "offers"."config"."Interstitial".(id)."button_text" for the language (English
    // when the language has none); empty when there is none.
    static std::string CurrentButtonText(const InterstitialData& interstitialData,
                                         platform::Language systemLanguage);
    static std::string CurrentButtonText(const std::map<std::string, std::string>& buttonText,
                                         platform::Language systemLanguage);
    static std::string CurrentButtonText(const std::map<std::string, std::string>& buttonText,
                                         const std::optional<std::string>& key);
    // The texts of the language keys present.
    static std::map<std::string, std::string> ParseJsonToDictionary(const platform::JsonNode& jsonButtonText);
};
