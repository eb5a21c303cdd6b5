// The note track reader (game/note_track) on any text. Besides surviving, the linear reader must
// give what the quadratic reference gives, on inputs small enough for the reference to stay quick.
#include <cmath>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "game/note_track.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const note_track_result r = note_track::parse(text);
    if (r.ok()) {
        if (r.clock_in_frame <= 0 || r.BPMtrack <= 0) fuzz::broken("a track read with a clock or tempo not above 0");
        if (r._wayNotes.empty()) fuzz::broken("a track read without notes");
    }
    // The reference costs quadratic time, so longer inputs get just the checks above. Errors are
    // compared even when both readers refuse the text.
    if (size <= 1024) {
        const note_track_result ref = note_track::parse_reference(text);
        if (r.error != ref.error) fuzz::broken("parse and parse_reference give different errors");
        // NaN is unequal to itself, so two NaN ratios are accepted explicitly as a match. The note
        // counts are compared here, before the loop uses one index for both lists.
        if (r.ok() && (r.BPMtrack != ref.BPMtrack || r.clock_in_frame != ref.clock_in_frame ||
                       !(r.ratio == ref.ratio || (std::isnan(r.ratio) && std::isnan(ref.ratio))) ||
                       r._wayNotes.size() != ref._wayNotes.size()))
            fuzz::broken("parse and parse_reference read different tracks");
        // With a refused text the loop ends at once, leaving the error as the sole thing compared.
        for (std::size_t i = 0; r.ok() && i < r._wayNotes.size(); ++i) {
            const auto& a = r._wayNotes[i];
            const auto& b = ref._wayNotes[i];
            // The times are compared as bytes: identical NaNs match, but 0.0 and -0.0 count as
            // different, which == would not notice.
            if (a._startSamples != b._startSamples ||
                std::memcmp(&a.duration, &b.duration, sizeof a.duration) != 0 ||
                std::memcmp(&a.start_time, &b.start_time, sizeof a.start_time) != 0)
                fuzz::broken("parse and parse_reference pair different notes");
        }
    }
    return 0;
}
