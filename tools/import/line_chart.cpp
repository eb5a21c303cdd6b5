#include "tools/import/line_chart.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <tuple>

#include "tools/charting/charter.h"
#include "tools/charting/song.h"

namespace importer {
namespace {

double tile_seconds(int bpm) { return 15.0 / bpm; }

// The tile a note falls on, or -1 when it lies further than the tolerance from every tile.
int tile_of(double seconds, double tile) {
    const double k = std::round(seconds / tile);
    return std::abs(seconds - k * tile) <= grid_tolerance + 1e-9 ? static_cast<int>(k) : -1;
}

int count_on_grid(const std::vector<LineNote>& notes, int bpm) {
    const double tile = tile_seconds(bpm);
    return static_cast<int>(std::count_if(notes.begin(), notes.end(),
                                          [&](const LineNote& n) { return tile_of(n.seconds, tile) >= 0; }));
}

// How the difficulties differ: the shortest gap between taps, the comfortable gap (through the
// section's energy), the share of notes accented, the spacing of jumps and slides, and how readily
// held notes lay assembling tiles.
struct Level {
    double min_tap_seconds;
    float energy;
    double accent_cut;       // the share of notes below it (by accent rank) is not accented
    double special_spacing;  // seconds between two jumps, and between two slides
    int assembling_min, assembling_max;

    charting::ChartRules rules() const {
        charting::ChartRules r;
        r.min_tap_seconds = min_tap_seconds;
        r.special_spacing = special_spacing;
        r.assembling_min = assembling_min;
        r.assembling_max = assembling_max;
        r.taps_on_notes_only = true;
        return r;
    }
};

constexpr Level levels[] = {
    {0.45, 0.2f, 0.6, 24, 8, 4},  // easy
    {0.3, 0.55f, 0.3, 10, 6, 7},  // normal
    {0.2, 0.9f, 0, 4, 3, 8},      // hard
};

const Level& level_of(Difficulty difficulty) { return levels[static_cast<int>(difficulty)]; }

bool is_tap(char c) { return c == '!' || c == 'C' || c == 'J' || c == 'S'; }

constexpr int tail_tiles = charting::ChartRules{}.tail_tiles;  // before the finish, free of taps
constexpr int rest_turn_tiles = 64;  // where the line rests, a turn every four bars of 4/4 at most

// Whether a turn fits on tile `k`: a plain tile, out of the straight line a jump (two tiles) or a
// slide (three) needs after it, `gap` tiles from every tap and out of the tail before the finish.
bool turn_fits(const std::string& map, int k, int gap) {
    const int n = static_cast<int>(map.size());
    if (k < 1 || k >= n - 1 - tail_tiles || map[static_cast<std::size_t>(k)] != '.') return false;
    for (int d = 1; d <= 3 && k - d >= 0; ++d) {
        const char before = map[static_cast<std::size_t>(k - d)];
        if (before == 'S' || (before == 'J' && d <= 2)) return false;
    }
    for (int d = 1; d < gap; ++d)
        if ((k - d >= 0 && is_tap(map[static_cast<std::size_t>(k - d)])) ||
            (k + d < n && is_tap(map[static_cast<std::size_t>(k + d)])))
            return false;
    return true;
}

// Turns where the stretch between two taps (or from the last tap to the finish) is longer than the
// object travels: every `rest_turn_tiles` at most, the furthest tile that fits, on another part's
// note where there is one, else on a beat, else on any plain tile.
void keep_moving(std::string& map, const std::set<int>& other_tiles, int gap, int beat_tile) {
    const int n = static_cast<int>(map.size());
    int last = 0;
    for (int k = 1; k < n; ++k) {
        if (!is_tap(map[static_cast<std::size_t>(k)]) && k != n - 1) continue;
        if (k - last > longest_stretch_tiles)
            while (k - last > rest_turn_tiles) {
                int best = -1, rank = -1;
                for (int t = std::min(k - 1, last + rest_turn_tiles); t > last; --t) {
                    if (!turn_fits(map, t, gap)) continue;
                    const int r = other_tiles.count(t) ? 2 : (t - beat_tile) % 4 == 0 ? 1 : 0;
                    if (r > rank) rank = r, best = t;
                }
                if (best < 0) break;  // no tile fits: the stretch stays as it is
                map[static_cast<std::size_t>(best)] = '!';
                last = best;
            }
        last = k;
    }
}

// Checkpoints laid again, every 20 to 40 seconds (aiming at 30) on the turns, when the line's rests
// left a stretch of more than 40 seconds without one.
void space_checkpoints(std::string& map, double tile) {
    const auto n = static_cast<int>(map.size());
    const double length = n * tile;
    double last = 0;
    bool spaced = true;
    for (int k = 1; k < n && spaced; ++k)
        if (map[static_cast<std::size_t>(k)] == 'C') spaced = k * tile - last <= 40, last = k * tile;
    if (spaced && length - last <= 40) return;
    std::replace(map.begin(), map.end(), 'C', '!');
    last = 0;
    while (length - last > 40) {
        int best = -1;
        double off = 1e9;
        for (int k = 1; k < n - 1; ++k) {
            const double t = k * tile;
            if (map[static_cast<std::size_t>(k)] != '!' || t <= last) continue;
            if (t >= last + 20 && t <= last + 40 && std::abs(t - last - 30) < off)
                off = std::abs(t - last - 30), best = k;
            if (best < 0 && t > last + 40) best = k;  // none in the window: the first turn after it
            if (t > last + 40) break;
        }
        if (best < 0) break;
        map[static_cast<std::size_t>(best)] = 'C';
        last = best * tile;
    }
}

}  // namespace

int grid_tempo(const std::vector<LineNote>& notes, double tempo) {
    // the integers on either side: any further one drifts from the music faster
    const int below = std::clamp(static_cast<int>(std::floor(tempo)), 20, 400);
    const int above = std::clamp(static_cast<int>(std::ceil(tempo)), 20, 400);
    const int near = tempo - below <= above - tempo ? below : above, far = near == below ? above : below;
    return count_on_grid(notes, far) > count_on_grid(notes, near) ? far : near;
}

LineChart chart_line(const std::vector<LineNote>& notes, int bpm, double length, Difficulty difficulty,
                     const std::string& source, const std::vector<double>& others, int beat_tile) {
    const double tile = tile_seconds(bpm);
    const int tiles = static_cast<int>(std::ceil(length / tile - 1e-9));

    // One candidate per tile, the strongest note on it (the highest of equals).
    std::map<int, const LineNote*> on_tile;
    LineChart chart;
    for (const auto& n : notes) {
        const int k = tile_of(n.seconds, tile);
        if (k < 0 || k >= tiles) continue;
        ++chart.on_grid;
        auto& slot = on_tile[k];
        if (!slot || std::tie(n.velocity, n.key) > std::tie(slot->velocity, slot->key)) slot = &n;
    }
    if (on_tile.empty())
        throw ImportError(source + ": no note falls within 15 ms of the " + std::to_string(bpm) +
                          " bpm grid, nothing to chart");

    // Accents by rank of loudness and of place in the beat, so that a file played at one loudness
    // still has them; each difficulty hands the charter's accent threshold a different share.
    std::vector<double> weights;
    auto weight = [beat_tile](int k, const LineNote& n) {
        const int in_beat = ((k - beat_tile) % 4 + 4) % 4;
        const double place = in_beat == 0 ? 1 : in_beat == 2 ? 0.5 : 0;
        return n.velocity / 127.0 + place;
    };
    for (const auto& [k, n] : on_tile) weights.push_back(weight(k, *n));
    std::sort(weights.begin(), weights.end());
    const Level& level = level_of(difficulty);
    auto accent_velocity = [&](int k, const LineNote& n) {
        const double w = weight(k, n);
        const auto lo = std::lower_bound(weights.begin(), weights.end(), w) - weights.begin();
        const auto hi = std::upper_bound(weights.begin(), weights.end(), w) - weights.begin();
        const double p =
            weights.size() > 1 ? (lo + hi - 1) / 2.0 / static_cast<double>(weights.size() - 1) : 1;
        // at or above the share's cut the note reaches the charter's accent velocity for its energy
        const double threshold = 68 + 36 * level.energy;
        return std::clamp(static_cast<int>(std::lround(threshold + 60 * (p - level.accent_cut))), 1, 127);
    };

    charting::Song song;
    song.name = source;
    song.bpm = bpm;
    song.cif = 4;  // one tick per tile
    song.length_ticks = tiles;
    song.sections = {{charting::SectionKind::verse, 0, (tiles + 15) / 16, level.energy}};
    int previous_end = -1;
    for (const auto& [k, n] : on_tile) {
        if (k < previous_end && !song.melody.empty()) song.melody.back().length = k - song.melody.back().tick;
        charting::Note note;
        note.tick = k;
        note.length = std::max(1, static_cast<int>(std::lround(n->length / tile)));
        note.key = n->key;
        note.velocity = accent_velocity(k, *n);
        song.melody.push_back(note);
        previous_end = k + note.length;
    }
    song.notes = song.melody;
    // the last note's tile clips a held note at the song's end
    if (!song.melody.empty())
        song.melody.back().length = std::min(song.melody.back().length, tiles - song.melody.back().tick);

    try {
        chart.ground_map = charting::chart_song(song, level.rules());
    } catch (const std::invalid_argument&) {
        throw ImportError(source + ": the song is too short to chart");
    }
    std::set<int> other_tiles;
    for (double t : others)
        if (const int k = tile_of(t, tile); k >= 0) other_tiles.insert(k);
    const int gap = std::max(2, static_cast<int>(std::ceil(level.min_tap_seconds / tile - 1e-9)));
    keep_moving(chart.ground_map, other_tiles, gap, beat_tile);
    space_checkpoints(chart.ground_map, tile);
    for (std::size_t k = 1; k < chart.ground_map.size(); ++k) {
        const char c = chart.ground_map[k];
        if (c == '!' || c == 'C' || c == 'J' || c == 'S') chart.taps.push_back(static_cast<double>(k) * tile);
    }
    return chart;
}

double most_eventful(const std::vector<double>& times, double length, double window) {
    if (length <= window || times.empty()) return 0;
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    std::size_t best = 0, best_count = 0, end = 0;
    for (std::size_t first = 0; first < sorted.size(); ++first) {
        end = std::max(end, first);
        while (end < sorted.size() && sorted[end] < sorted[first] + window) ++end;
        if (end - first > best_count) best_count = end - first, best = first;
    }
    // a breath before the first event of the stretch, and the stretch inside the song
    return std::clamp(sorted[best] - 0.25, 0.0, length - window);
}

}  // namespace importer
