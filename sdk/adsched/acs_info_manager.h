#pragma once
// The sources of the scheduler's cycles and start interstitials: an abstract component, a local one
// configured in the scene, and AcsInfoManager, which fills the model from the "offers" block of the
// stored remote configuration once per process.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/json/json_node.h"
#include "sdk/adsched/interstitial_data.h"

class AbstractInterstitialCyclesManager : public platform::Component {
public:
    virtual std::vector<InterstitialCyclesData> GetInterstitialCycles() = 0;
    virtual std::vector<StartInterstitialData> GetStartInterstitialDatas() = 0;
};

class LocalInterstitialCyclesManager
    : public platform::ComponentOf<LocalInterstitialCyclesManager, AbstractInterstitialCyclesManager> {
public:
    std::vector<InterstitialCyclesData> interstitialCyclesData;
    std::vector<StartInterstitialData> startInterstitialData;

    std::vector<InterstitialCyclesData> GetInterstitialCycles() override { return interstitialCyclesData; }
    std::vector<StartInterstitialData> GetStartInterstitialDatas() override { return startInterstitialData; }
};

class AcsInfoManager : public platform::ComponentOf<AcsInfoManager, AbstractInterstitialCyclesManager> {
public:
    static constexpr const char* JSON_NAME = "default_storage_config";
    static constexpr const char* DEFAULT_STORAGE_CONFIGS = "default_storage_configs";
    static constexpr const char* PROVIDER = "offers";
    static constexpr const char* VERSION = "version";
    static constexpr const char* CONFIG = "config";
    static constexpr const char* INTERSTITIALS = "Interstitial";
    static constexpr const char* INTERSTITIAL_KEYS = "InterstitialKeys";
    static constexpr const char* CYCLE_VERSIONS = "Cycles";
    static constexpr const char* STARTINTERSTITIAL_VERSIONS = "StartInterstitial";
    static constexpr const char* INTERSTITIAL_ON_SESSIONS = "InterstitialOnSessions";

    // --- set in the scene
    bool local = false;                            // read the shipped default instead of asking the server
    InterstitialDataPtr defaultInterstitial;       // in place of cycle ids that name no record
    InterstitialDataPtr defaultStartInterstitial;  // in place of start ids that name no record
    std::vector<InterstitialDataPtr> interstitialData;  // every known record
    // --- filled by parsing
    std::vector<InterstitialCyclesData> interstitialCyclesData;
    std::vector<StartInterstitialData> startInterstitialData;
    std::vector<std::int32_t> NumberOfCycle;
    std::vector<std::int32_t> NumberOfStartInterstitial;

    static inline std::string OffersVersion;
    static inline bool IsInitialized = false;

    void start() override;  // parses once the plug-ins have started

    virtual void GccParse();
    virtual void InitOffers(const platform::JsonNode& currentJson);
    // Stores the shipped "default_storage_config.json" under "default_storage_configs".
    void GetLocalConfig();
    std::vector<InterstitialCyclesData> GetInterstitialCycles() override;
    std::vector<StartInterstitialData> GetStartInterstitialDatas() override;

    static void ResetForTests() {
        OffersVersion.clear();
        IsInitialized = false;
    }

private:
    std::shared_ptr<MarkData> markData_;  // held, so the keys read from the configuration stay
};
