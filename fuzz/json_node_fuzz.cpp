// The JSON node reader (platform/json) on any text: parsing never throws, the compact text of what
// parsed parses again to the same text, and the lenient reads and indexing of every member answer
// without throwing.
#include "fuzz/fuzz_input.h"
#include "platform/json/json_node.h"

namespace {

// Visits at most `budget` nodes, by position and by key.
void walk(const platform::JsonNode& node, int& budget) {
    if (--budget < 0) return;
    (void)node.as_text();
    (void)node.as_bool();
    (void)node.as_int(-1);
    (void)node.as_int64(-1);
    (void)node.as_double(-1);
    (void)node.as_float(-1);
    const std::size_t n = node.count();
    for (std::size_t i = 0; i < n && budget > 0; ++i) {
        walk(node[i], budget);
        const std::string key = node.key_at(i);
        if (node.is_object() && !node.has(key)) fuzz::broken("a member key that the object does not have");
        if (node.is_object()) walk(node[key], budget);
    }
    if (node[n].exists()) fuzz::broken("a node past the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const platform::JsonNode node = platform::JsonNode::parse(text, error);
    if (!node.exists()) {
        if (error.empty()) fuzz::broken("a text that does not parse without a reason");
        return 0;
    }
    const std::string compact = node.to_json();
    const platform::JsonNode again = platform::JsonNode::parse(compact);
    if (!again.exists()) fuzz::broken("the compact text does not parse");
    if (again.to_json() != compact) fuzz::broken("the compact text parses to another document");
    int budget = 2000;
    walk(node, budget);
    // a child changed never changes its parent
    platform::JsonNode child = node[std::size_t{0}];
    child.set("fuzz", platform::JsonNode(1));
    if (node.to_json() != compact) fuzz::broken("changing a child changed its parent");
    return 0;
}
