/*
 * Holds the shared word table and copies chosen words from it into the dictionaries of outgoing
 * events.
 */
#include "sdk/analytics/analytics_dictionary_extensions.h"

Statlane::Dictionary AnalyticsDictionaryExtensions::analyticsKeys{{"place", "start_offer"}};

void AnalyticsDictionaryExtensions::SetAnalyticsWord(const std::string& key, const std::string& word) {
    analyticsKeys.set(key, word);
}

std::string AnalyticsDictionaryExtensions::GetAnalyticsWord(const std::string& key) {
    return analyticsKeys[key];
}

Statlane::Dictionary& AnalyticsDictionaryExtensions::TryAddWord(Statlane::Dictionary& dict,
                                                                const std::string& key) {
    // Looks up with find rather than operator[], so that asking for an unknown key does not add
    // it; the empty check then skips blank words such as GetAnalyticsWord leaves behind.
    const auto it = analyticsKeys.find(key);
    if (it != analyticsKeys.end() && !it->second.empty()) dict.add(key, it->second);
    return dict;
}

Statlane::Dictionary& AnalyticsDictionaryExtensions::TryAddWords(Statlane::Dictionary& dict,
                                                                 const std::vector<std::string>& keys) {
    // If a repeated key throws, the words added before it stay in `dict`.
    for (const auto& key : keys) TryAddWord(dict, key);
    return dict;
}

void AnalyticsDictionaryExtensions::ResetForTests() { analyticsKeys = {{"place", "start_offer"}}; }
