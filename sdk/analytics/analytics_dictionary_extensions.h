#pragma once
// The process-wide analytics words: context values (the place or window that led to an action)
// that senders attach to their events by key. They live in memory for the process; at start the
// only word is "place" -> "start_offer".
#include <string>
#include <vector>

#include "sdk/analytics/dictionary.h"

class AnalyticsDictionaryExtensions {
public:
    static Statlane::Dictionary analyticsKeys;

    // Sets the word of `key`, adding the key when it is new.
    static void SetAnalyticsWord(const std::string& key, const std::string& word);
    // The word of `key`; a key not yet present is added with the empty word, which is returned.
    static std::string GetAnalyticsWord(const std::string& key);
    // Adds key -> word to `dict` when the key has a word that is not empty; returns `dict`. A key
    // `dict` already holds throws std::invalid_argument (keys must not repeat).
    static Statlane::Dictionary& TryAddWord(Statlane::Dictionary& dict, const std::string& key);
    static Statlane::Dictionary& TryAddWords(Statlane::Dictionary& dict,
                                             const std::vector<std::string>& keys);

    // For tests: the words of a fresh process.
    static void ResetForTests();
};
