#pragma once
// Makes one level of the game from a player's own music: a Standard MIDI File ("midi": the line
// with the most musical weight is charted, the song is rendered from every track) or a song file
// ("audio": tempo, beat and onsets from analysis, the song converted to Ogg). The level is written
// into a content folder in the game's layout (midi/NAME.txt, maps/state_groundNAME.txt,
// audio/NAME.ogg, audio/NAME_preview.ogg) with a description of what was done in
// import/NAME.json, so that `mosaic-realm --content OUT_DIR --level NAME` lists and plays it.
//
// Nothing half-written is left in the content folder: every file is made in a folder beside it and
// moved in once all of them are complete.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/import/import_error.h"

namespace importer {

enum class Difficulty { easy, normal, hard };

// "easy", "normal", "hard"; parse_difficulty throws ImportError for anything else.
std::string_view difficulty_name(Difficulty difficulty);
Difficulty parse_difficulty(std::string_view name);

struct ImportOptions {
    std::string name;  // the level's name; empty: from the file's name
    Difficulty difficulty = Difficulty::normal;
    int track = -1;  // MIDI: the track to chart (1 = the file's first); -1 chooses
    // Called as stages go: the stage's name ("reading", "analysing", "charting", "rendering",
    // "converting", "writing") and how much of it is done, 0..1.
    std::function<void(std::string_view stage, double fraction)> progress;
};

struct ImportResult {
    std::string name;              // the level's name, as --level takes it
    std::filesystem::path source;  // the file imported
    std::string kind;              // "midi" or "audio"
    int track = -1;                // MIDI: the charted line's track (from 1); -1 for audio
    int channel = -1;              // MIDI: its channel (from 1); -1 for audio
    double bpm = 0;                // the grid's tempo, quarter notes per minute (an integer)
    double confidence = 1;         // 0..1: how sure the tempo is (1 for MIDI)
    int notes = 0;                 // notes of the line in the note track
    std::vector<double> onsets;    // audio: seconds of every onset found
    std::vector<double> taps;      // song seconds of every charted tap (the start tap not included)
    std::vector<std::pair<std::string, double>> seconds;  // time per stage, in the order run
    std::filesystem::path report;                         // OUT_DIR/import/NAME.json
};

// Throws ImportError naming the file and the reason: not a MIDI file or song, truncated, a bad
// name, a song too short to play, silence, nothing to chart, a content folder that cannot be written.
ImportResult import_file(const std::filesystem::path& file, const std::filesystem::path& out_dir,
                         const ImportOptions& options);

// "midi" or "audio" by the file's first bytes (and its name where the bytes say nothing);
// ImportError when it is neither or when the bytes contradict the name.
std::string detect_kind(const std::filesystem::path& file);

}  // namespace importer
