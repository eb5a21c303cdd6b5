/*
 * Builds a song's ground map by letting kinds of tap claim tiles in order of importance. Lead
 * notes become candidates first, joined by the downbeats of bars in which no lead note starts,
 * unless the rules allow taps on notes only. Checkpoints, then jumps, slides and turns take tiles
 * from that list into one shared tap table, so an earlier pass wins the room and later ones fit
 * around it. Assembling tiles come last, on ground no tap needs, and reordering the passes would
 * change the chart.
 */
#include "tools/charting/charter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

namespace charting {
namespace {

// One place where a tap could go: a lead note, or the bare downbeat of a bar without one, in which
// case `melodic` is false.
struct Candidate {
    int tile = 0;
    int velocity = 0;
    int duration = 0;  // in tiles
    bool melodic = true;
    bool leap = false;  // reached by a leap up of a fourth or more
    bool run = false;   // starts a descending run of sixteenths
    float energy = 0.5f;
};

// Tiles a tap of this kind keeps free after itself.
int reach(char kind) { return kind == 'J' ? 2 : kind == 'S' ? 3 : 0; }

class Charter {
public:
    // At 120 bpm a tile lasts 0.125 s, so 0.3 s is 2.4 tiles and the minimum gap becomes 3.
    // Subtracting 1e-9 keeps a quotient that should be whole, such as 0.3 / 0.15, from being
    // rounded up because of floating-point error.
    Charter(const Song& song, const ChartRules& rules)
        : song_(song),
          rules_(rules),
          tiles_(song.sixteenths()),
          tile_seconds_(60.0 / song.bpm / 4),
          min_gap_(std::max(2, static_cast<int>(std::ceil(rules.min_tap_seconds / tile_seconds_ - 1e-9)))) {}

    std::string run() {
        if (tiles_ < 2 * rules_.tail_tiles + 4)
            throw std::invalid_argument(song_.name + ": song too short to chart");
        collect();
        // The start tile is set directly because `fits` refuses tiles 0 and 1. Once in the table
        // it keeps later taps at their distance like any other.
        taps_[0] = '!';
        place_checkpoints();
        place_specials('J', [](const Candidate& c) { return c.leap; });
        place_specials('S', [](const Candidate& c) { return c.run; });
        place_turns();
        std::string map(static_cast<std::size_t>(tiles_), '.');
        for (auto [tile, kind] : taps_) map[static_cast<std::size_t>(tile)] = kind;
        lay_assembling(map);
        map.back() = 'E';
        return map;
    }

private:
    double time_of(int tile) const { return tile * tile_seconds_; }

    void collect() {
        const int step = song_.step();
        const auto& melody = song_.melody;
        for (std::size_t i = 0; i < melody.size(); ++i) {
            const Note& n = melody[i];
            if (n.tick % step != 0)
                throw std::invalid_argument(song_.name + ": lead note off the sixteenth grid");
            Candidate c;
            c.tile = n.tick / step;
            c.velocity = n.velocity;
            // Rounded up, so a note ending a few ticks short of its last sixteenth still counts as
            // its full length.
            c.duration = (n.length + step - 1) / step;
            c.energy = song_.section_at(n.tick).energy;
            if (i > 0) {
                const Note& p = melody[i - 1];
                const int gap = c.tile - (p.tick + p.length + step - 1) / step;
                // Five semitones make a fourth. At most one tile of silence may lie between the
                // notes, so a rise after a longer rest is no leap.
                c.leap = n.key - p.key >= 5 && gap <= 1;
            }
            // Needs three more notes, each exactly one sixteenth later and lower than the one
            // before. In a five-note run the first two both pass; the spacing in `place_specials`
            // keeps them from both becoming slides.
            if (i + 3 < melody.size()) {
                bool run = true;
                for (std::size_t k = 1; k <= 3; ++k) {
                    const Note& a = melody[i + k - 1];
                    const Note& b = melody[i + k];
                    run = run && b.tick == a.tick + step && b.key < a.key;
                }
                c.run = run;
            }
            candidates_.push_back(c);
        }
        // Bars where the lead rests (the intro) still have their downbeat, where bass and drums hit.
        if (rules_.taps_on_notes_only) return sort_candidates();
        const int bar16 = song_.beats_per_bar * 4;
        // Starts at bar 1 because the start tile already holds the first downbeat.
        for (int bar = 1; bar * bar16 < tiles_; ++bar) {
            const int first = bar * bar16;
            const bool rests = std::none_of(candidates_.begin(), candidates_.end(), [&](const Candidate& c) {
                return c.melodic && c.tile >= first && c.tile < first + bar16;
            });
            if (rests)
                candidates_.push_back(
                    {first, 80, 0, false, false, false, song_.section_at(first * step).energy});
        }
        // The downbeats were appended after all lead notes, while `place_turns` and the search for
        // the next fitting note rely on tile order.
        sort_candidates();
    }

    void sort_candidates() {
        std::stable_sort(candidates_.begin(), candidates_.end(),
                         [](const Candidate& a, const Candidate& b) { return a.tile < b.tile; });
    }

    // Whether a tap of `kind` fits at `tile` with at least `gap` tiles to its neighbours.
    bool fits(int tile, char kind, int gap) const {
        // With 128 tiles and a tail of 8, a turn can sit on tile 119 at the latest and a slide,
        // which needs three more tiles, on 116.
        if (tile < 2 || tile + reach(kind) >= tiles_ - rules_.tail_tiles) return false;
        // This also finds a tap on `tile` itself, whose distance of 0 fails the gap test, so no
        // tile is claimed twice.
        auto next = taps_.lower_bound(tile);
        if (next != taps_.end() && next->first - tile < std::max(gap, reach(kind) + 1)) return false;
        if (next != taps_.begin()) {
            auto prev = std::prev(next);
            // Here the reach of the earlier tap counts, since the tiles it keeps free lie after
            // it; towards the next tap it is the new kind's own reach.
            if (tile - prev->first < std::max(gap, reach(prev->second) + 1)) return false;
        }
        return true;
    }

    void place_checkpoints() {
        const double length = song_.length_seconds();
        const double last_tap = time_of(tiles_ - rules_.tail_tiles - 1);
        double last = 0;
        // Stops once the remaining stretch is short enough: with checkpoints at 30 and 60 s, a 100
        // s song has 40 s left and needs no third.
        while (length - last > rules_.checkpoint_max) {
            const double target = last + rules_.checkpoint_target;
            const double lo = last + rules_.checkpoint_min,
                         hi = std::min(last + rules_.checkpoint_max, last_tap);
            int best = -1;
            double best_score = 1e9;
            for (const auto& c : candidates_) {
                const double t = time_of(c.tile);
                if (t < lo || t > hi || !fits(c.tile, 'C', min_gap_)) continue;
                // A strong note may lie 1.5 s further from the target and still tie. With the
                // target at 30 s, velocity 100 at 31.2 s scores -0.3 and beats velocity 80 at 30.1
                // s, which scores 0.1.
                const double score = std::abs(t - target) - (c.velocity >= 95 ? 1.5 : 0);
                if (score < best_score) best_score = score, best = c.tile;
            }
            if (best < 0 && rules_.taps_on_notes_only) {  // the lead rests: its next note that fits
                for (const auto& c : candidates_)
                    if (time_of(c.tile) > hi && time_of(c.tile) <= last_tap && fits(c.tile, 'C', min_gap_)) {
                        best = c.tile;
                        break;
                    }
            } else if (best < 0) {  // no lead note there: the nearest free beat
                for (int tile = 0; tile < tiles_; tile += 4) {
                    const double t = time_of(tile);
                    if (t < lo || t > hi || !fits(tile, 'C', min_gap_)) continue;
                    if (std::abs(t - target) < best_score) best_score = std::abs(t - target), best = tile;
                }
            }
            // Without a new checkpoint `last` would not move and the loop would never end.
            if (best < 0) break;
            taps_[best] = 'C';
            last = time_of(best);
        }
    }

    template <class Suits>
    void place_specials(char kind, Suits suits) {
        std::vector<Candidate> order;
        for (const auto& c : candidates_)
            if (c.melodic && suits(c)) order.push_back(c);
        std::stable_sort(order.begin(), order.end(),
                         [](const Candidate& a, const Candidate& b) { return a.velocity > b.velocity; });
        // Counts only between taps of the same kind, as `placed` is local to one call; other kinds
        // are kept apart by `fits`.
        const int spacing = static_cast<int>(rules_.special_spacing / tile_seconds_);
        std::vector<int> placed;
        auto try_place = [&](int tile) {
            for (int other : placed)
                if (std::abs(other - tile) < spacing) return false;
            if (!fits(tile, kind, min_gap_)) return false;
            taps_[tile] = kind;
            placed.push_back(tile);
            return true;
        };
        for (const auto& c : order) try_place(c.tile);
        if (!placed.empty()) return;
        // The lead never asks for one: put it on the strongest note that has room for it.
        order.clear();
        for (const auto& c : candidates_)
            if (c.melodic) order.push_back(c);
        std::stable_sort(order.begin(), order.end(),
                         [](const Candidate& a, const Candidate& b) { return a.velocity > b.velocity; });
        for (const auto& c : order)
            if (try_place(c.tile)) return;
    }

    void place_turns() {
        for (const auto& c : candidates_) {
            // Calm sections space turns wider: energy 0.5 asks for 0.6 s and 0.85 for 0.425 s,
            // which at 120 bpm is 5 and 4 tiles.
            const double gap_seconds = 0.85 - 0.5 * c.energy;
            const int gap =
                std::max(min_gap_, static_cast<int>(std::ceil(gap_seconds / tile_seconds_ - 1e-9)));
            // Mirrors the velocity the composer gives a plain note on a beat, 64 + 18 + 4 = 86 at
            // energy 0.5, so the two formulas have to change together.
            const int beat_velocity = 64 + static_cast<int>(36 * c.energy) + 4;
            const bool accented =
                !c.melodic || c.energy >= 0.8f || c.velocity >= beat_velocity || c.duration >= 4;
            if (accented && fits(c.tile, '!', gap)) taps_[c.tile] = '!';
        }
    }

    void lay_assembling(std::string& map) const {
        std::vector<bool> locked(static_cast<std::size_t>(tiles_), false);
        for (auto [tile, kind] : taps_)
            for (int k = tile; k <= tile + reach(kind) && k < tiles_; ++k)
                locked[static_cast<std::size_t>(k)] = true;
        const int last = tiles_ - 6;  // the finish is looked at from four tiles before it
        // and a tile is assembled from four tiles before it; the first tile entered, tile 1, looks
        // at tile 5, so assembling tiles before it would stay scattered
        const int first = 5;
        auto lay = [&](const Candidate& c, int min_duration) {
            int laid = 0;
            if (!c.melodic || c.duration < min_duration) return laid;
            // A note of 12 sixteenths on tile 40 with no taps near lays 41 to 47 and then stops at
            // seven. Tiles skipped because a tap needs them do not use up that limit.
            for (int k = std::max(first, c.tile + 1);
                 k < c.tile + c.duration && k < last && laid < rules_.assembling_max; ++k) {
                if (locked[static_cast<std::size_t>(k)] || map[static_cast<std::size_t>(k)] != '.') continue;
                map[static_cast<std::size_t>(k)] = 'M';
                ++laid;
            }
            return laid;
        };
        int laid = 0;
        for (const auto& c : candidates_) laid += lay(c, rules_.assembling_min);
        // Only when no note was long enough, the required length drops step by step and the first
        // note that yields a tile ends the search. It stops at 2, as a one-tile note has no tile
        // after its own.
        for (int shorter = rules_.assembling_min - 1; laid == 0 && shorter >= 2; --shorter)
            for (const auto& c : candidates_)
                if (lay(c, shorter) > 0) {
                    laid = 1;
                    break;
                }
    }

    // Held by reference, so the song must outlive the charter. The members below are initialised
    // in this order, and `min_gap_` is computed from `tile_seconds_`.
    const Song& song_;
    ChartRules rules_;
    int tiles_;
    double tile_seconds_;
    int min_gap_;
    std::vector<Candidate> candidates_;
    std::map<int, char> taps_;  // tile -> '!', 'C', 'J' or 'S'
};

}  // namespace

std::string chart_song(const Song& song, const ChartRules& rules) { return Charter(song, rules).run(); }

TileCounts count_tiles(std::string_view map) {
    TileCounts counts;
    for (char c : map) {
        switch (c) {
            case '!':
                ++counts.turn;
                break;
            case 'C':
                ++counts.checkpoint;
                break;
            case '.':
                ++counts.plain;
                break;
            case 'J':
                ++counts.jump;
                break;
            case 'M':
                ++counts.assembling;
                break;
            case 'S':
                ++counts.slide;
                break;
            case 'E':
                ++counts.finish;
                break;
            default:
                ++counts.other;
                break;
        }
    }
    return counts;
}

}  // namespace charting
