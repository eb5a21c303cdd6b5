#include "tools/import/import.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "tools/charting/audio_renderer.h"
#include "tools/charting/level_content.h"
#include "tools/charting/note_track_writer.h"
#include "tools/import/audio_analysis.h"
#include "tools/import/line_chart.h"
#include "tools/import/smf_reader.h"

namespace importer {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr double shortest_song = 10;     // seconds
constexpr double preview_seconds = 30;   // the preview's length
constexpr double release_seconds = 1.5;  // rendered after the last note ends, so it rings out
constexpr float song_peak = 0.89f;       // about -1 dBFS

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool valid_name(const std::string& name) {
    return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-';
    });
}

// The file's stem with everything but letters, digits, '-' and '_' turned into '_'.
std::string name_from(const fs::path& file) {
    std::string name = file.stem().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
    if (name.size() > 64) name.resize(64);
    return name.empty() ? "Imported" : name;
}

// The clock of the note track: ticks of at most a millisecond at `bpm`, a whole number of them per tile.
int note_track_cif(int bpm) { return 4 * static_cast<int>(std::ceil(60000.0 / bpm / 4)); }

// What both kinds hand to the writer.
struct Level {
    std::string note_track;
    LineChart chart;
    charting::Audio song;
    double preview_start = 0;
    fs::path song_file;    // a song file used as it is (no conversion), when set
    double quality = 0.3;  // Vorbis quality of the song written from `song`
};

class Stages {
public:
    Stages(const ImportOptions& options, ImportResult& result) : options_(options), result_(result) {}
    void begin(std::string stage) {
        end();
        stage_ = std::move(stage);
        started_ = std::chrono::steady_clock::now();
        report(0);
    }
    void report(double fraction) const {
        if (options_.progress) options_.progress(stage_, fraction);
    }
    void end() {
        if (stage_.empty()) return;
        report(1);
        result_.seconds.emplace_back(
            stage_, std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
        stage_.clear();
    }

private:
    const ImportOptions& options_;
    ImportResult& result_;
    std::string stage_;
    std::chrono::steady_clock::time_point started_;
};

// The tempo that lasts longest while the line plays.
double dominant_tempo(const MidiFile& midi, const std::vector<MidiNote>& line) {
    if (midi.smpte_fps || line.empty()) return 120;
    const std::int64_t first = line.front().tick, last = line.back().tick;
    std::map<int, double> held;  // micros per quarter -> seconds
    for (std::size_t i = 0; i < midi.tempo.size(); ++i) {
        const std::int64_t from = std::max(first, midi.tempo[i].tick);
        const std::int64_t to =
            std::min(last + 1, i + 1 < midi.tempo.size() ? midi.tempo[i + 1].tick : last + 1);
        if (to > from) held[midi.tempo[i].micros_per_quarter] += midi.seconds(to) - midi.seconds(from);
    }
    if (held.empty()) return midi.bpm_at(first);
    return 60e6 / std::max_element(held.begin(), held.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                  })->first;
}

Level import_midi(const fs::path& file, const ImportOptions& options, Stages& stages, ImportResult& result) {
    const std::string source = file.string();
    stages.begin("reading");
    const MidiFile midi = read_smf_file(source);
    const auto [track, channel] = choose_line(midi, options.track, source);
    result.track = track + 1;
    result.channel = channel + 1;
    std::vector<MidiNote> line_notes;
    for (const auto& n : midi.notes)
        if (n.track == track && n.channel == channel) line_notes.push_back(n);

    stages.begin("charting");
    std::vector<LineNote> line;
    for (const auto& n : line_notes) {
        const double start = midi.seconds(n.tick);
        line.push_back({start, midi.seconds(n.end_tick) - start, n.key, n.velocity});
    }
    int bpm = 0;
    if (midi.smpte_fps) {
        // no tempo in the file: the grid that holds the most of the line, of equals the one nearest
        // 120 (half a tempo holds every note on the eighths as well as the tempo itself)
        int best = -1;
        for (int candidate = 60; candidate <= 200; ++candidate)
            if (const int on = static_cast<int>(
                    std::count_if(line.begin(), line.end(),
                                  [&](const LineNote& n) {
                                      const double tile = 15.0 / candidate, k = std::round(n.seconds / tile);
                                      return std::abs(n.seconds - k * tile) <= grid_tolerance;
                                  }));
                on > best || (on == best && std::abs(candidate - 120) < std::abs(bpm - 120)))
                best = on, bpm = candidate;
    } else {
        bpm = grid_tempo(line, dominant_tempo(midi, line_notes));
    }
    result.bpm = bpm;
    result.confidence = 1;

    double last_end = midi.seconds(midi.end_tick);
    for (const auto& n : midi.notes) last_end = std::max(last_end, midi.seconds(n.end_tick));
    const double length = last_end + release_seconds;
    if (length - release_seconds < shortest_song)
        throw ImportError(
            source + ": the song lasts " + std::to_string(static_cast<int>(std::lround(last_end))) +
            " s, a level needs at least " + std::to_string(static_cast<int>(shortest_song)) + " s");

    // Every note on the note track's clock: one tempo, ticks of at most a millisecond.
    const int cif = note_track_cif(bpm);
    const double tick_seconds = 60.0 / (static_cast<double>(cif) * bpm);
    auto tick_of = [&](std::int64_t source_tick) {
        return static_cast<int>(std::llround(midi.seconds(source_tick) / tick_seconds));
    };
    auto note_of = [&](const MidiNote& n) {
        charting::Note note;
        note.tick = tick_of(n.tick);
        note.length = std::max(1, tick_of(n.end_tick) - note.tick);
        note.key = n.key;
        note.velocity = n.velocity;
        note.channel = n.channel;
        return note;
    };
    // The game pairs a start with the next end of its number: one sounding note per number at a time.
    std::vector<charting::Note> track_notes;
    std::map<int, std::size_t> last_of_key;
    for (const auto& n : line_notes) {
        charting::Note note = note_of(n);
        if (auto found = last_of_key.find(note.key); found != last_of_key.end()) {
            charting::Note& before = track_notes[found->second];
            if (before.tick == note.tick) {  // struck twice at once: one note, the longer
                before.length = std::max(before.length, note.length);
                continue;
            }
            before.length = std::min(before.length, note.tick - before.tick);
        }
        last_of_key[note.key] = track_notes.size();
        track_notes.push_back(note);
    }
    std::stable_sort(track_notes.begin(), track_notes.end(),
                     [](const charting::Note& a, const charting::Note& b) { return a.tick < b.tick; });
    result.notes = static_cast<int>(track_notes.size());
    const int beats = midi.time_signatures.empty()
                          ? 4
                          : std::max(1, midi.time_signatures.front().numerator * 4 /
                                            midi.time_signatures.front().denominator);
    Level level;
    level.note_track = charting::write_note_track(cif, bpm, beats, track_notes);
    std::vector<double> starts;  // of every part: where the line rests, the others keep the taps going
    for (const auto& n : midi.notes) starts.push_back(midi.seconds(n.tick));
    level.chart = chart_line(line, bpm, length, options.difficulty, source, starts);
    level.preview_start = most_eventful(starts, length, preview_seconds);

    stages.begin("rendering");
    charting::Song song;
    song.name = source;
    song.bpm = bpm;
    song.cif = cif;
    song.length_ticks = static_cast<int>(std::ceil(length / tick_seconds));
    for (const auto& n : midi.notes) song.notes.push_back(note_of(n));
    for (const auto& t : midi.tracks)
        for (const auto& e : t.events) {
            if (e.is_meta() || (e.kind() != 0xb0 && e.kind() != 0xc0 && e.kind() != 0xe0)) continue;
            song.messages.push_back({tick_of(e.tick), e.channel(), e.kind(), e.data1, e.data2});
        }
    std::stable_sort(song.messages.begin(), song.messages.end(),
                     [](const auto& a, const auto& b) { return a.tick < b.tick; });
    charting::RenderOptions render;
    render.progress = [&](double f) { stages.report(f); };
    level.song = charting::render_song(song, render);
    charting::normalize(level.song, song_peak);
    return level;
}

// Onset strength as a velocity: the strongest twentieth of the onsets at 127, the faintest near 40.
class Velocities {
public:
    explicit Velocities(std::vector<double> strength) {
        std::sort(strength.begin(), strength.end());
        if (!strength.empty()) loud_ = std::max(strength[strength.size() * 19 / 20], 1e-9);
    }
    int operator()(double strength) const {
        return std::clamp(static_cast<int>(std::lround(40 + 87 * strength / loud_)), 40, 127);
    }

private:
    double loud_ = 1;
};

Level import_audio(const fs::path& file, const ImportOptions& options, Stages& stages, ImportResult& result) {
    const std::string source = file.string();
    stages.begin("analysing");
    // refuses what is no song, too short or silent
    SongAnalysis analysis = analyse_song(file, [&](double f) { stages.report(f); });

    stages.begin("charting");
    // A whole tempo and where its lines fall; the silence of the lead-in puts them on the tiles
    // (tile 0 is the song's first sample). Onsets and taps are given in the converted song's time.
    const SongGrid grid = fit_grid(analysis, grid_tolerance);
    result.bpm = grid.bpm;
    result.confidence = analysis.confidence;
    result.onsets.clear();
    for (double t : analysis.onsets) result.onsets.push_back(grid.song_time(t));
    const double length = analysis.seconds() + grid.lead_in;
    const Velocities velocity(analysis.strength);
    // each onset sounds until the next one, as far as the chart can tell
    std::vector<LineNote> line;
    for (std::size_t i = 0; i < analysis.onsets.size(); ++i) {
        const double next = i + 1 < result.onsets.size() ? result.onsets[i + 1] : length;
        line.push_back({result.onsets[i], next - result.onsets[i], 60, velocity(analysis.strength[i])});
    }
    // The note track: a note on every tile an onset lands on, sounding until the next one (a bar
    // at most), all on one key, so none overlaps another.
    const int cif = note_track_cif(grid.bpm), step = cif / 4;
    const auto on_grid = onsets_on_grid(analysis, grid, grid_tolerance);
    std::vector<charting::Note> notes;
    for (std::size_t i = 0; i < on_grid.size(); ++i) {
        const int tile = on_grid[i].tile;
        const int next = i + 1 < on_grid.size() ? on_grid[i + 1].tile : tile + 4;
        notes.push_back(
            {tile * step, std::min(next - tile, 16) * step, 60, velocity(on_grid[i].strength), 0});
    }
    result.notes = static_cast<int>(notes.size());
    Level level;
    level.note_track = charting::write_note_track(cif, grid.bpm, 4, notes);
    // the song's beats, on the tiles: where the charted accents fall
    const int beat_tile =
        static_cast<int>(std::lround((analysis.beat_phase + grid.lead_in) / grid.tile())) % 4;
    level.chart = chart_line(line, grid.bpm, length, options.difficulty, source, {}, beat_tile);
    level.preview_start = most_eventful(result.onsets, length, preview_seconds);

    // The song itself when it is Ogg Vorbis and needs no lead-in; else converted in "converting".
    if (grid.lead_in == 0 && is_ogg_vorbis(file)) level.song_file = file;
    level.song = std::move(analysis.audio);
    if (grid.lead_in > 0) {
        const auto silence =
            static_cast<std::size_t>(std::llround(grid.lead_in * level.song.sample_rate)) * 2;
        level.song.samples.insert(level.song.samples.begin(), silence, 0.0f);
    }
    level.quality = 0.5;  // the player's own recording: kept close to how it sounded
    return level;
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A folder beside the content folder, removed unless its files were moved in.
class Staging {
public:
    Staging(const fs::path& out_dir, const std::string& name) : out_(fs::absolute(out_dir)) {
        dir_ = out_.parent_path() /
               ("." + out_.filename().string() + ".import-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~Staging() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Staging(const Staging&) = delete;
    const fs::path& dir() const { return dir_; }

    // Every file into the content folder: the whole folder at once when there is none yet.
    void commit() {
        if (!fs::exists(out_)) {
            fs::rename(dir_, out_);
            return;
        }
        // each file replaces its old self at once; the description last, so it stands for a level
        // whose files are all in
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir_))
            if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), dir_));
        std::stable_partition(files.begin(), files.end(),
                              [](const fs::path& f) { return *f.begin() != "import"; });
        for (const auto& file : files) {
            fs::create_directories((out_ / file).parent_path());
            fs::rename(dir_ / file, out_ / file);
        }
    }

private:
    fs::path out_, dir_;
};

json report_of(const ImportResult& r, Difficulty difficulty) {
    json j;
    j["name"] = r.name;
    j["difficulty"] = std::string(difficulty_name(difficulty));
    j["source"] = {{"file", r.source.string()},
                   {"kind", r.kind},
                   {"track", r.track > 0 ? json(r.track) : json(nullptr)},
                   {"channel", r.channel > 0 ? json(r.channel) : json(nullptr)}};
    j["tempo"] = {{"bpm", r.bpm}, {"confidence", r.confidence}};
    j["notes"] = r.notes;
    if (r.kind == "audio") j["onsets"] = r.onsets;
    j["taps"] = r.taps;
    json seconds = json::object();
    for (const auto& [stage, s] : r.seconds) seconds[stage] = s;
    j["seconds"] = seconds;
    return j;
}

bool starts_with(const std::string& bytes, std::string_view magic) {
    return bytes.compare(0, magic.size(), magic) == 0;
}

}  // namespace

std::string_view difficulty_name(Difficulty difficulty) {
    switch (difficulty) {
        case Difficulty::easy:
            return "easy";
        case Difficulty::hard:
            return "hard";
        default:
            return "normal";
    }
}

Difficulty parse_difficulty(std::string_view name) {
    for (auto d : {Difficulty::easy, Difficulty::normal, Difficulty::hard})
        if (name == difficulty_name(d)) return d;
    throw ImportError("unknown difficulty \"" + std::string(name) + "\" (easy, normal or hard)");
}

std::string detect_kind(const fs::path& file) {
    const std::string source = file.string();
    std::error_code error;
    if (!fs::exists(file, error)) throw ImportError(source + ": no such file");
    if (!fs::is_regular_file(file, error)) throw ImportError(source + ": not a file");
    std::string head(12, '\0');
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw ImportError(source + ": cannot be read");
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
    }
    const auto b = [&](std::size_t i) { return i < head.size() ? static_cast<unsigned char>(head[i]) : 0; };
    std::string by_content;
    if (starts_with(head, "MThd"))
        by_content = "midi";
    else if (starts_with(head, "OggS") || starts_with(head, "fLaC") || starts_with(head, "ID3") ||
             (starts_with(head, "RIFF") && head.size() >= 12 && head.compare(8, 4, "WAVE") == 0) ||
             (b(0) == 0xff && (b(1) & 0xe0) == 0xe0))
        by_content = "audio";
    const std::string ext = lower(file.extension().string());
    std::string by_name;
    if (ext == ".mid" || ext == ".midi") by_name = "midi";
    if (ext == ".ogg" || ext == ".oga" || ext == ".flac" || ext == ".wav" || ext == ".mp3") by_name = "audio";

    if (!by_name.empty() && by_content != by_name)
        throw ImportError(source + (by_name == "midi"
                                        ? ": not a MIDI file (no MThd header)"
                                        : ": not a song file (not Ogg, FLAC, WAV or MP3 inside)"));
    if (by_content.empty()) throw ImportError(source + ": neither a MIDI file nor a song file");
    return by_content;
}

ImportResult import_file(const fs::path& file, const fs::path& out_dir, const ImportOptions& options) {
    const std::string source = file.string();
    ImportResult result;
    result.source = file;
    result.name = options.name.empty() ? name_from(file) : options.name;
    if (!valid_name(result.name))
        throw ImportError(source + ": the level name \"" + result.name +
                          "\" may hold only letters, digits, '-' and '_' (at most 64)");
    std::error_code error;
    if (fs::exists(out_dir, error) && !fs::is_directory(out_dir, error))
        throw ImportError(source + ": " + out_dir.string() + " is not a folder");
    result.kind = detect_kind(file);

    Stages stages(options, result);
    Level level;
    try {
        level = result.kind == "midi" ? import_midi(file, options, stages, result)
                                      : import_audio(file, options, stages, result);
    } catch (const ImportError&) {
        throw;
    } catch (const std::exception& e) {
        throw ImportError(source + ": " + e.what());
    }
    result.taps = level.chart.taps;

    // a song file's conversion is its own stage; a MIDI file's song is written with the rest
    const bool audio = result.kind == "audio";
    stages.begin(audio ? "converting" : "writing");
    try {
        Staging staging(out_dir, result.name);
        const auto paths = charting::level_paths(staging.dir(), result.name);
        fs::create_directories(paths.audio.parent_path());
        if (!level.song_file.empty())
            fs::copy_file(level.song_file, paths.audio);
        else
            charting::write_ogg(level.song, paths.audio, level.quality,
                                [&](double f) { stages.report(audio ? f : 0.8 * f); });
        if (audio) stages.begin("writing");
        write_text(paths.note_track, level.note_track);
        write_text(paths.ground_map, level.chart.ground_map);
        stages.report(0.8);
        const auto rate = level.song.sample_rate;
        const auto first = static_cast<std::int64_t>(std::llround(level.preview_start * rate));
        const auto frames = static_cast<std::int64_t>(std::llround(preview_seconds * rate));
        charting::write_ogg(charting::excerpt(level.song, first, frames, 0.05, 1.5), paths.preview, 0.3);
        stages.end();
        result.report = out_dir / "import" / (result.name + ".json");
        write_text(staging.dir() / "import" / (result.name + ".json"),
                   report_of(result, options.difficulty).dump(2) + "\n");
        staging.commit();
    } catch (const std::exception& e) {
        throw ImportError(source + ": cannot write the level into " + out_dir.string() + ": " + e.what());
    }
    return result;
}

}  // namespace importer
