#pragma once
// A large remote configuration made up deterministically, for the JSON benchmark and for the test
// that the writer's text of it stays the same.
#include <cstddef>
#include <cstdint>
#include <string>

namespace json_samples {

// Deterministic pseudo-random numbers, so every run measures the same document.
struct Lcg {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint32_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

inline std::string offer_id(int i) { return "offer_" + std::to_string(1000 + i); }

// A configuration like the one the configuration server sends: interstitial offers with button
// texts in ten languages, mark switches, cycles and start interstitials, plus a second provider.
inline std::string make_config(std::size_t target_bytes) {
    static const char* languages[] = {"EN", "DE", "IT", "ES", "PT", "FR", "ZH", "JA", "RU", "KO"};
    static const char* texts[] = {
        "Play now",           "Jetzt spielen",      "Gioca ora",
        "Juega ya",           "Jogue agora",        "Jouer",
        "\u7acb\u5373\u73a9", "\u4eca\u3059\u3050", "\u0418\u0433\u0440\u0430\u0442\u044c",
        "\\\"Go\\\"\\n"};
    Lcg rng;
    std::string offers;
    std::string keys;
    int count = 0;
    // Cycles and start interstitials add about 7 bytes per offer.
    while (offers.size() + keys.size() + static_cast<std::size_t>(count) * 7 < target_bytes) {
        if (count) offers += ",";
        offers += "\"" + offer_id(count) + "\":{\"interval\":" + std::to_string(10 + rng.below(300)) +
                  ",\"weight\":" + std::to_string(rng.below(10000) / 100.0) +
                  ",\"enabled\":" + (rng.below(2) ? "true" : "false") +
                  ",\"url\":\"https://promo.example/app/" + std::to_string(rng.next()) +
                  "?src=menu&slot=" + std::to_string(rng.below(8)) + "\",\"video\":null,\"size\":[" +
                  std::to_string(rng.below(2000)) + "," + std::to_string(rng.below(2000)) +
                  "],\"button_text\":{";
        for (int l = 0; l < 10; ++l) {
            if (l) offers += ",";
            offers += std::string("\"") + languages[l] + "\":\"" + texts[(l + rng.below(3)) % 10] + "\"";
        }
        offers += "},\"schedule\":{\"from\":" + std::to_string(1700000000 + rng.below(1000000)) +
                  ",\"days\":[1,2,3,4,5],\"scale\":-1.25e-3}}";
        if (count) keys += ",";
        keys += "\"mark_" + std::to_string(count) + "\":" + (rng.below(3) ? "true" : "false");
        ++count;
    }
    std::string cycles;
    for (int c = 0; c < count / 20; ++c) {
        if (c) cycles += ",";
        cycles += "[";
        for (int k = 0; k < 8; ++k) cycles += (k ? ",\"" : "\"") + offer_id(rng.below(count)) + "\"";
        cycles += "]";
    }
    std::string starts;
    for (int s = 0; s < count / 10; ++s) starts += (s ? ",\"" : "\"") + offer_id(rng.below(count)) + "\"";
    return "{\"offers\":{\"version\":42,\"config\":{\"Interstitial\":{" + offers +
           "},\"InterstitialKeys\":{" + keys + "},\"Cycles\":[" + cycles + "],\"StartInterstitial\":[" +
           starts +
           "],\"InterstitialOnSessions\":[{\"Cycles\":1,\"StartInterstitial\":0},{\"Cycles\":2}]}},"
           "\"balancer\":{\"version\":7,\"config\":{\"timeout\":10.5,\"hosts\":[\"a\",\"b\"]}}}";
}

}  // namespace json_samples
