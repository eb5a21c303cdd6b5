#pragma once
// A set of analytics words kept as an asset: senders turn its pairs into words before they send.
#include <string>
#include <vector>

#include "sdk/analytics/dictionary.h"

struct Pair {
    std::string Key;
    std::string Value;
};

class Parameters {
public:
    std::vector<Pair> pairs;

    // Each pair becomes a word (SetAnalyticsWord).
    void SetParameters() const;
    // Each pair's key gets the empty word.
    void UnsetParameters() const;
    // Adds each pair whose key `dict` lacks; returns `dict`.
    Statlane::Dictionary& AddParams(Statlane::Dictionary& dict) const;
};
