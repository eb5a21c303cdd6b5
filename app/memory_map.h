#pragma once
// Where this process's resident memory is, for finding what grows over a long run: the resident
// kB of each mapping (from /proc/self/smaps) and the C library's arenas (one per thread that
// allocated apart from the main one), read at chosen moments and compared with the reading before.
#include <map>
#include <string>

namespace app {

// Resident kB by mapping, keyed "START PATH" ("7f12a0000000 [anon]", "55d0c1a00000 [heap]").
std::map<std::string, long> resident_by_mapping();

// The mappings whose resident memory changed by at least `min_kb` between two readings, largest
// change first: "[heap] +2048 kB, 7f12a0000000 [anon] +1024 kB" (empty when none did).
std::string mapping_changes(const std::map<std::string, long>& before, const std::map<std::string, long>& after,
                            long min_kb);

// The C library's arenas: "arenas: 0: 12.0 of 40.0 MB in use, 1: 1.0 of 4.0 MB in use, ..." (handed
// out of what each took from the system), or under AddressSanitizer its allocator's figures; empty
// where neither tells anything.
std::string arenas_line();

}  // namespace app
