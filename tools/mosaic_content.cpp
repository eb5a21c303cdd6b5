// mosaic-content: makes the shipped levels' content — note track, ground map, song and preview clip
// for Spring, Summer, Autumn, Winter, France, England, Germany and Japan — into a content folder.
// The same program always writes the same files.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/charting/charter.h"
#include "tools/charting/level_content.h"
#include "tools/charting/level_style.h"

namespace {

// The error_code overload keeps a missing file from throwing: it counts as 0, as when no audio has
// been made. Megabytes here are millions of bytes.
double file_megabytes(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0.0 : static_cast<double>(size) / 1e6;
}

}  // namespace

// Returns 0 on success, 1 when making a level throws, and 2 for an unknown level name. CLI11_PARSE
// returns from main by itself on bad arguments or --help.
int main(int argc, char** argv) {
    CLI::App cli{"Makes the shipped levels: note tracks, ground maps and songs"};
    std::string out = MR_CONTENT_DIR;
    std::string level_name;
    bool no_audio = false;
    charting::AudioOptions audio;
    // The option is parsed into a string, which is copied back into the audio options after
    // parsing; until then they hold the default.
    std::string soundfont = audio.render.soundfont.string();
    cli.add_option("--out", out, "content folder to write into")->capture_default_str();
    cli.add_option("--level", level_name, "make only this level");
    cli.add_flag("--no-audio", no_audio, "write note tracks and maps only");
    cli.add_option("--quality", audio.quality, "Vorbis quality, 0..1")
        ->check(CLI::Range(0.0, 1.0))
        ->capture_default_str();
    cli.add_option("--soundfont", soundfont, "General MIDI soundfont")->capture_default_str();
    CLI11_PARSE(cli, argc, argv);
    audio.render.soundfont = soundfont;

    // Only pointers are kept, so the styles have to stay alive until the loop below has used them.
    std::vector<const charting::LevelStyle*> levels;
    if (level_name.empty()) {
        for (const auto& level : charting::shipped_levels()) levels.push_back(&level);
    } else if (const auto* level = charting::find_level(level_name)) {
        levels.push_back(level);
    } else {
        std::fprintf(stderr, "mosaic-content: no level named \"%s\"\n", level_name.c_str());
        return 2;
    }

    // Figures for the closing table, copied out because each generated level is gone at the end of
    // its round.
    struct Row {
        std::string name;
        int bpm, metre;
        double seconds;
        std::size_t tiles;
        charting::TileCounts counts;
        double song_mb, preview_mb;
    };
    std::vector<Row> rows;
    try {
        for (const auto* style : levels) {
            const auto started = std::chrono::steady_clock::now();
            std::printf("%-8s composing and charting...", style->name.c_str());
            // The line has no newline yet, so without a flush it could stay in the buffer for as
            // long as the level takes.
            std::fflush(stdout);
            const auto level = charting::generate_level(*style);
            const auto paths = charting::level_paths(out, style->name);
            // Runs with or without audio, and before the rendering, which works from the same
            // level and paths.
            charting::write_level_text(level, paths);
            if (!no_audio) {
                std::printf(" rendering audio...");
                std::fflush(stdout);
                charting::write_level_audio(level, paths, audio);
            }
            const double took =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::printf(" done in %.1f s\n", took);
            // File sizes are looked up even with --no-audio, so audio left in the folder by an
            // earlier run still shows in the table.
            rows.push_back({style->name, style->bpm, style->beats_per_bar, level.song.length_seconds(),
                            level.ground_map.size(), charting::count_tiles(level.ground_map),
                            file_megabytes(paths.audio), file_megabytes(paths.preview)});
        }
    } catch (const std::exception& e) {
        // The leading newline ends the unfinished progress line. One failure ends the whole run:
        // later levels are not made and no table is printed.
        std::fprintf(stderr, "\nmosaic-content: %s\n", e.what());
        return 1;
    }

    // The column widths here and in the row format below have to be changed together.
    std::printf("\n%-8s %4s %5s %8s %6s %5s %4s %6s %4s %5s %4s %2s %6s %8s %8s\n", "level", "bpm", "metre",
                "length", "tiles", "!", "C", ".", "J", "M", "S", "E", "taps/s", "song MB", "prev MB");
    double total_mb = 0;
    for (const auto& r : rows) {
        const auto& c = r.counts;
        // Whole minutes, with the rest printed as padded seconds: 125.5 becomes 2:05.5.
        const int minutes = static_cast<int>(r.seconds) / 60;
        std::printf("%-8s %4d %3d/4 %3d:%04.1f %6zu %5d %4d %6d %4d %5d %4d %2d %6.2f %8.2f %8.2f\n",
                    r.name.c_str(), r.bpm, r.metre, minutes, r.seconds - 60 * minutes, r.tiles, c.turn,
                    c.checkpoint, c.plain, c.jump, c.assembling, c.slide, c.finish, c.taps() / r.seconds,
                    r.song_mb, r.preview_mb);
        total_mb += r.song_mb + r.preview_mb;
    }
    if (!no_audio) std::printf("audio in all: %.2f MB\n", total_mb);
    return 0;
}
