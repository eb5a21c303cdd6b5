#pragma once
// The shipped levels, generated once per test binary (composing and charting is quick, but every
// test reads them).
#include <map>
#include <string>

#include "tools/charting/level_content.h"
#include "tools/charting/level_style.h"

inline const charting::LevelContent& shipped(const std::string& name) {
    static std::map<std::string, charting::LevelContent> cache;
    auto found = cache.find(name);
    if (found == cache.end())
        found = cache.emplace(name, charting::generate_level(*charting::find_level(name))).first;
    return found->second;
}

inline std::vector<std::string> shipped_names() {
    std::vector<std::string> names;
    for (const auto& level : charting::shipped_levels()) names.push_back(level.name);
    return names;
}
