/*
 * Turns a style into a level's files in two stages: generate_level composes the song and derives
 * both texts from it, then the two writers save the texts and the rendered audio. Because the
 * texts and the audio all come from the same Song, a changed style needs all of them written
 * again.
 */
#include "tools/charting/level_content.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "tools/charting/charter.h"
#include "tools/charting/composer.h"
#include "tools/charting/note_track_writer.h"

namespace charting {
namespace {

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open also leaves the stream in a failed state, so this check covers it too.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

LevelContent generate_level(const LevelStyle& style) {
    LevelContent level;
    level.song = compose(style);
    level.note_track = write_note_track(level.song);
    level.ground_map = chart_song(level.song);
    return level;
}

LevelPaths level_paths(const std::filesystem::path& content, const std::string& name) {
    return {content / "midi" / (name + ".txt"), content / "maps" / ("state_ground" + name + ".txt"),
            content / "audio" / (name + ".ogg"), content / "audio" / (name + "_preview.ogg")};
}

void write_level_text(const LevelContent& level, const LevelPaths& paths) {
    write_file(paths.note_track, level.note_track);
    write_file(paths.ground_map, level.ground_map);
}

PreviewRange preview_range(const Song& song) {
    const double bar = song.seconds(song.bar_ticks());
    const double wanted = 18;
    // Takes the whole number of bars nearest 18 s: at 112 bpm in 4/4 a bar is 2.14 s, so 8 bars
    // give 17.14 s. A 12 s bar would round to 24 s and fall back to 18.
    double length = std::round(wanted / bar) * bar;
    if (length < 15 || length > 20) length = wanted;
    PreviewRange range{song.seconds(song.preview_tick), length};
    const double total = song.length_seconds();
    if (range.length > total) range.length = total;
    // The length was capped first, so this start cannot drop below zero.
    if (range.start + range.length > total) range.start = total - range.length;
    return range;
}

void write_level_audio(const LevelContent& level, const LevelPaths& paths, const AudioOptions& options) {
    Audio audio = render_song(level.song, options.render);
    // Must come before both writes, so that the song and its clip share one gain.
    normalize(audio, options.peak);
    std::filesystem::create_directories(paths.audio.parent_path());
    write_ogg(audio, paths.audio, options.quality);
    const PreviewRange range = preview_range(level.song);
    const auto first = static_cast<std::int64_t>(std::llround(range.start * audio.sample_rate));
    const auto frames = static_cast<std::int64_t>(std::llround(range.length * audio.sample_rate));
    write_ogg(excerpt(audio, first, frames, options.fade_in, options.fade_out), paths.preview,
              options.quality);
}

}  // namespace charting
