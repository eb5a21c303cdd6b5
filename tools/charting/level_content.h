#pragma once
// One shipped level's content: its composed song, the note track and the ground map, and where
// they go under a content folder: midi/NAME.txt, maps/state_groundNAME.txt, audio/NAME.ogg and
// audio/NAME_preview.ogg (the game reads "midi/" + name and "maps/state_ground" + name).
#include <filesystem>
#include <string>

#include "tools/charting/audio_renderer.h"
#include "tools/charting/level_style.h"
#include "tools/charting/song.h"

namespace charting {

struct LevelContent {
    Song song;
    std::string note_track;
    std::string ground_map;  // no line end: every character is a tile
};

LevelContent generate_level(const LevelStyle& style);

struct LevelPaths {
    std::filesystem::path note_track, ground_map, audio, preview;
};
LevelPaths level_paths(const std::filesystem::path& content, const std::string& name);

// Writes the note track and the ground map (creating the folders).
void write_level_text(const LevelContent& level, const LevelPaths& paths);

struct PreviewRange {
    double start = 0;   // seconds into the song
    double length = 0;  // seconds
};
// About 18 seconds (whole bars when that lands within 15..20 s) from the first chorus, inside the song.
PreviewRange preview_range(const Song& song);

struct AudioOptions {
    RenderOptions render;
    double quality = 0.1;   // Vorbis quality 0..1
    float peak = 0.89f;     // the song is normalised to this peak (about -1 dBFS)
    double fade_in = 0.05;  // seconds
    double fade_out = 1.5;  // seconds
};
// Renders the song and writes it and its preview clip.
void write_level_audio(const LevelContent& level, const LevelPaths& paths, const AudioOptions& options);

}  // namespace charting
