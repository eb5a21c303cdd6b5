#include "app/memory_map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" std::size_t __sanitizer_get_heap_size();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {

std::map<std::string, long> resident_by_mapping() {
    std::map<std::string, long> found;
    std::ifstream smaps("/proc/self/smaps");
    std::string line, key;
    while (std::getline(smaps, line)) {
        if (line.empty()) continue;
        if (line.rfind("Rss:", 0) == 0) {
            if (!key.empty()) found[key] += std::strtol(line.c_str() + 4, nullptr, 10);
            continue;
        }
        // a mapping's head: "START-END PERMS OFFSET DEV INODE [PATH]"; its fields start in lower case
        // hex, the fields of the lines after it ("Size:", "Rss:") with a capital
        const char c = line[0];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) continue;
        std::istringstream head(line);
        std::string range, perms, offset, dev, inode, path;
        head >> range >> perms >> offset >> dev >> inode;
        std::getline(head >> std::ws, path);
        if (path.empty()) path = "[anon]";
        key = range.substr(0, range.find('-')) + ' ' + path;
    }
    return found;
}

std::string mapping_changes(const std::map<std::string, long>& before, const std::map<std::string, long>& after,
                            long min_kb) {
    std::vector<std::pair<long, std::string>> changes;
    for (const auto& [key, kb] : after) {
        const auto was = before.find(key);
        const long delta = kb - (was == before.end() ? 0 : was->second);
        if (std::labs(delta) >= min_kb) changes.emplace_back(delta, key);
    }
    for (const auto& [key, kb] : before)
        if (!after.count(key) && kb >= min_kb) changes.emplace_back(-kb, key + " (gone)");
    std::sort(changes.begin(), changes.end(),
              [](const auto& a, const auto& b) { return std::labs(a.first) > std::labs(b.first); });
    std::string out;
    for (const auto& [delta, key] : changes) {
        if (!out.empty()) out += ", ";
        char buf[32];
        std::snprintf(buf, sizeof buf, " %+ld kB", delta);
        out += key + buf;
    }
    return out;
}

std::string arenas_line() {
#if defined(__SANITIZE_ADDRESS__)
    // the sanitizer's allocator takes the C library's place: what the program holds, and what the
    // allocator has mapped for it (its quarantine of freed blocks and its regions' free room)
    char buf[128];
    std::snprintf(buf, sizeof buf, "sanitizer's heap: %.1f MB in use of %.1f MB mapped",
                  static_cast<double>(__sanitizer_get_current_allocated_bytes()) / 1048576,
                  static_cast<double>(__sanitizer_get_heap_size()) / 1048576);
    return buf;
#elif defined(__GLIBC__)
    char* text = nullptr;
    std::size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    if (!f) return {};
    malloc_info(0, f);
    std::fclose(f);
    const std::string xml(text, size);
    std::free(text);
    // per heap: <heap nr="N"> ... <total type="fast" count= size=/> <total type="rest" count= size=/>
    // ... <system type="current" size=/> ... </heap>; free bytes are fast + rest (read without a
    // regular expression, whose matching recurses and would itself take stack)
    const auto number_after = [&](std::size_t at, const std::string& key, std::size_t stop) {
        const std::size_t k = xml.find(key, at);
        return k < stop ? std::strtod(xml.c_str() + k + key.size(), nullptr) : 0.0;
    };
    std::string out = "arenas:";
    for (std::size_t h = xml.find("<heap nr=\""); h != std::string::npos; h = xml.find("<heap nr=\"", h + 1)) {
        const std::size_t stop = std::min(xml.find("</heap>", h), xml.size());
        const std::size_t fast = xml.find("<total type=\"fast\"", h), rest = xml.find("<total type=\"rest\"", h);
        const double free_bytes = number_after(fast, "size=\"", stop) + number_after(rest, "size=\"", stop);
        const double system_bytes = number_after(h, "<system type=\"current\" size=\"", stop);
        char buf[96];
        std::snprintf(buf, sizeof buf, " %d: %.1f of %.1f MB in use,", static_cast<int>(number_after(h, "nr=\"", stop)),
                      (system_bytes - free_bytes) / 1048576, system_bytes / 1048576);
        out += buf;
    }
    if (!out.empty() && out.back() == ',') out.pop_back();
    return out;
#else
    return {};
#endif
}

}  // namespace app
