// VoxJSON's decoder (sdk/foundation/vox_json) on any text. What it decodes, the writer writes, and
// that text decodes to the same tree (compared member by member, numbers bit for bit).
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "sdk/foundation/vox_json.h"

namespace {

using Value = VoxJSON::Value;

// Walks both trees in step and stops at the first difference. Passing the depth limit also counts
// as a difference, which bounds the recursion.
bool same(const Value& a, const Value& b, int depth = 0) {
    if (depth > VoxJSON::MAX_DEPTH + 1) return false;
    // Equal indexes mean both values hold the same alternative, which is what allows the results
    // of b's accessors to be dereferenced below without a null check.
    if (a.v.index() != b.v.index()) return false;
    if (const auto* x = a.as_bool()) return *x == *b.as_bool();
    // Comparing bytes catches a lost sign of zero or a changed last digit, and lets a NaN equal
    // its exact copy.
    if (const auto* x = a.as_number()) return std::memcmp(x, b.as_number(), sizeof *x) == 0;
    if (const auto* x = a.as_string()) return *x == *b.as_string();
    if (const auto* x = a.as_array()) {
        const auto& y = *b.as_array();
        if (x->size() != y.size()) return false;
        for (std::size_t i = 0; i < x->size(); ++i)
            if (!same((*x)[i], y[i], depth + 1)) return false;
        return true;
    }
    if (const auto* x = a.as_object()) {
        const auto& y = *b.as_object();
        // With equal sizes, finding every key of one object in the other proves the key sets
        // equal, so no reverse pass is needed.
        if (x->size() != y.size()) return false;
        for (const auto& [key, value] : *x) {
            const auto found = y.find(key);
            if (found == y.end() || !same(value, found->second, depth + 1)) return false;
        }
        return true;
    }
    return true;  // both null
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    bool success = false;
    const auto decoded = VoxJSON::JsonDecode(text, success);
    if (decoded.has_value() != success) fuzz::broken("the success flag disagrees with the answer");
    if (!decoded) return 0;
    // The trees are compared rather than the texts, because the input may space or escape the same
    // values differently from the writer.
    const auto written = VoxJSON::JsonEncode(*decoded);
    if (!written) fuzz::broken("a decoded tree that the writer cannot write");
    const auto again = VoxJSON::JsonDecode(*written);
    if (!again) fuzz::broken("the writer's text does not decode");
    if (!same(*decoded, *again)) fuzz::broken("the writer's text decodes to another tree");
    return 0;
}
