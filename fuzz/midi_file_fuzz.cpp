// The Standard MIDI File reader (tools/import/smf_reader) on any bytes: a file read, or an
// ImportError with its reason; what was read holds sorted notes inside their tracks and a tempo
// map that answers for every tick.
#include "fuzz/fuzz_input.h"
#include "tools/import/import_error.h"
#include "tools/import/smf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quiet_log();
    importer::MidiFile file;
    try {
        file = importer::read_smf({data, size}, "fuzz.mid");
    } catch (const importer::ImportError&) {
        return 0;
    }
    for (std::size_t i = 0; i < file.notes.size(); ++i) {
        const auto& n = file.notes[i];
        if (n.end_tick < n.tick) fuzz::broken("a note that ends before it starts");
        if (n.track < 0 || static_cast<std::size_t>(n.track) >= file.tracks.size()) fuzz::broken("a note of no track");
        if (i > 0 && n.tick < file.notes[i - 1].tick) fuzz::broken("notes out of order");
    }
    if (file.tempo.empty() || file.tempo.front().tick != 0) fuzz::broken("a tempo map without its start");
    (void)file.seconds(file.end_tick);
    (void)file.bpm_at(file.end_tick / 2);
    try {
        (void)importer::choose_line(file, -1, "fuzz.mid");
    } catch (const importer::ImportError&) {
    }
    return 0;
}
