/*
 * Applies a stored list of pairs to the analytics words or to a caller's dictionary.
 */
#include "sdk/analytics/parameters.h"

#include "sdk/analytics/analytics_dictionary_extensions.h"

void Parameters::SetParameters() const {
    for (const auto& p : pairs) AnalyticsDictionaryExtensions::SetAnalyticsWord(p.Key, p.Value);
}

void Parameters::UnsetParameters() const {
    for (const auto& p : pairs) AnalyticsDictionaryExtensions::SetAnalyticsWord(p.Key, "");
}

// Values already in the dictionary win; of two pairs with the same key, the first is kept.
Statlane::Dictionary& Parameters::AddParams(Statlane::Dictionary& dict) const {
    for (const auto& p : pairs)
        if (!dict.contains(p.Key)) dict.add(p.Key, p.Value);
    return dict;
}
