// mosaic-import FILE OUT_DIR [--name NAME] [--difficulty easy|normal|hard] [--track N]: makes one
// level of the game from a MIDI file or a song file, into the content folder OUT_DIR (see
// tools/import/import.h), for `mosaic-realm --content OUT_DIR --level NAME`.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <string>

#include "tools/import/import.h"

// CLI11 writes the command line into the locals bound here, then import_file does the work and
// reports back through options.progress. An ImportError becomes one line on stderr and exit status
// 1.
int main(int argc, char** argv) {
    CLI::App cli{"Makes a level of the game from a MIDI file (.mid) or a song (.ogg, .flac, .wav, .mp3)"};
    std::string file, out_dir, difficulty = "normal";
    importer::ImportOptions options;
    cli.add_option("FILE", file, "the MIDI file or song")->required();
    cli.add_option("OUT_DIR", out_dir, "the content folder the level goes into (created if missing)")
        ->required();
    cli.add_option("--name", options.name, "the level's name (default: from FILE's name)")
        ->option_text("NAME");
    // The value stays text until the parse is over. IsMember has by then refused other words, so
    // parse_difficulty gets one of these three.
    cli.add_option("--difficulty", difficulty, "easy, normal or hard")
        ->check(CLI::IsMember({"easy", "normal", "hard"}))
        ->capture_default_str();
    cli.add_option("--track", options.track,
                   "MIDI: chart track N, counted from 1 as the file holds them (default: the line with "
                   "the most melodic notes)")
        ->check(CLI::PositiveNumber)
        ->option_text("N");
    // On a bad command line or --help this macro returns from main with CLI11's own exit code, so
    // nothing below runs.
    CLI11_PARSE(cli, argc, argv);
    options.difficulty = importer::parse_difficulty(difficulty);

    // One line when a stage starts, and one per tenth of a long stage.
    std::string shown;
    // The callback holds this and shown by reference to remember the last line printed between
    // calls.
    int shown_tenth = 0;
    options.progress = [&](std::string_view stage, double fraction) {
        // The 1e-9 lifts a product that rounding left just under a whole number: 6.9999999999
        // counts as 7, not 6.
        const int tenth = static_cast<int>(std::floor(fraction * 10 + 1e-9));
        if (stage != shown) {
            shown = stage;
            shown_tenth = 0;
            // A string_view need not end in a zero byte, so its length is passed along with the
            // pointer.
            std::printf("%s: %.*s...\n", file.c_str(), static_cast<int>(stage.size()), stage.data());
        } else if (tenth > shown_tenth && tenth < 10) {
            // Skipped tenths are not made up for: fractions 0.25 and then 0.58 print 20% and 50%.
            // A finished stage prints no 100%.
            shown_tenth = tenth;
            std::printf("%s: %.*s %d%%\n", file.c_str(), static_cast<int>(stage.size()), stage.data(),
                        tenth * 10);
        }
        // Without the flush, progress sent to a pipe or file would sit in the buffer until much
        // later.
        std::fflush(stdout);
    };
    try {
        const auto r = importer::import_file(file, out_dir, options);
        double total = 0;
        for (const auto& [stage, s] : r.seconds) total += s;
        std::printf("%s: level %s written into %s (%s, %g bpm, %d notes, %zu taps, %s) in %.1f s\n",
                    file.c_str(), r.name.c_str(), out_dir.c_str(), r.kind.c_str(), r.bpm, r.notes,
                    r.taps.size(), std::string(importer::difficulty_name(options.difficulty)).c_str(), total);
        std::printf("play it: mosaic-realm --content %s --level %s\n", out_dir.c_str(), r.name.c_str());
        return 0;
    } catch (const importer::ImportError& e) {
        std::fprintf(stderr, "mosaic-import: %s\n", e.what());
        return 1;
    }
}
