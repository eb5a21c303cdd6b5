/*
 * Composes a whole song from a level style, with the same seed driving every random choice. The
 * form string becomes sections, and each section takes its chords from the style, one per bar. One
 * helper writes the melody in scale steps, which turn into keys only when the notes are made; a
 * section kind that returns reuses its first melody with small changes. A second helper adds
 * accompaniment, bass and drums bar by bar. The melody is kept as its own list and also merged
 * with the other parts, after which overlapping repeats of a key are trimmed.
 */
#include "tools/charting/composer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "tools/charting/rng.h"

namespace charting {
namespace {

// Rounds towards minus infinity, where plain division rounds towards zero, so steps below the
// tonic land in the octave below: -1 over 7 gives -1 here, and `floor_mod` gives 6.
int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
int floor_mod(int a, int b) { return a - floor_div(a, b) * b; }

// Pitch classes (0..11, absolute) of the triad stacked in thirds by scale steps on `degree`.
std::vector<int> chord_classes(const LevelStyle& style, int degree) {
    // The order is root, third, fifth, and callers depend on it: the bass takes the first and last
    // entry. In a major scale on pitch class 0, degree 5 gives 9, 0, 4.
    std::vector<int> classes;
    for (int k : {0, 2, 4})
        classes.push_back(floor_mod(scale_note(style.harmony, style.tonic, degree + k), 12));
    return classes;
}

// The note of pitch class `pc` nearest to `centre` (ties go down).
int nearest_of_class(int pc, int centre) {
    // For class 0 around 62, `below` is 60, two away against ten for 72, so 60 wins. Results lie
    // from six below to five above the centre.
    const int below = centre - floor_mod(centre - pc, 12);
    return centre - below <= below + 12 - centre ? below : below + 12;
}

struct Form {
    SectionKind kind;
    int bars;
};

// Reads a letter followed by its bar count, with optional spaces between sections, so "I4 A8" and
// "I4A8" give the same two sections. An unknown letter or a missing count throws.
std::vector<Form> parse_form(const std::string& form) {
    std::vector<Form> out;
    std::size_t i = 0;
    while (i < form.size()) {
        if (form[i] == ' ') {
            ++i;
            continue;
        }
        SectionKind kind;
        switch (form[i]) {
            case 'I':
                kind = SectionKind::intro;
                break;
            case 'A':
                kind = SectionKind::verse;
                break;
            case 'B':
                kind = SectionKind::chorus;
                break;
            case 'C':
                kind = SectionKind::bridge;
                break;
            case 'O':
                kind = SectionKind::outro;
                break;
            default:
                throw std::invalid_argument("unknown section letter in form: " + form);
        }
        std::size_t end = i + 1;
        while (end < form.size() && form[end] >= '0' && form[end] <= '9') ++end;
        if (end == i + 1) throw std::invalid_argument("section without bars in form: " + form);
        out.push_back({kind, std::stoi(form.substr(i + 1, end - i - 1))});
        i = end;
    }
    return out;
}

// The value goes into the section record and also sets melody velocities, so it shapes loudness,
// the bass and accompaniment patterns and the tap spacing of the charter.
float energy_of(SectionKind kind) {
    switch (kind) {
        case SectionKind::intro:
            return 0.3f;
        case SectionKind::verse:
            return 0.5f;
        case SectionKind::chorus:
            return 0.85f;
        case SectionKind::bridge:
            return 0.65f;
        case SectionKind::outro:
            return 0.3f;
    }
    return 0.5f;
}

// One melody note inside a section, in sixteenths from the section's start, on scale steps.
struct Tone {
    int start = 0;
    int dur = 0;
    int degree = 0;
    int velocity = 90;
    bool strong = false;  // on a bar's first beat or its middle: kept a chord tone
    bool cadence = false;
    bool fixed = false;  // part of a run: left alone by variations
};

struct Slot {
    int pos = 0;
    int dur = 0;
    bool rest = false;
    bool run = false;     // the second to fifth note of a descending run: a step down
    bool in_run = false;  // any note of the run
};

class MelodyWriter {
public:
    MelodyWriter(const LevelStyle& style, Rng& rng)
        : style_(style), rng_(rng), bar16_(style.beats_per_bar * 4) {}

    // The melody of a section of `bars` bars over `chords` (a harmony degree per bar).
    std::vector<Tone> section(SectionKind kind, int bars, const std::vector<int>& chords) {
        // Has to be set before the next line, because `snap` reads the range through `high()`,
        // which depends on this offset.
        offset_ = kind == SectionKind::chorus ? style_.chorus_lift : kind == SectionKind::bridge ? -1 : 0;
        degree_ = snap(offset_ + 2, chords.front());
        energy_ = energy_of(kind);
        made_run_ = false;
        std::vector<Tone> out;
        std::vector<Tone> question;  // the first half of the last question phrase, for its answer
        // Phrases are four bars, odd ones answering the one before. In eight bars, bar 2 reuses
        // the rhythm of bar 0, bars 4 and 5 repeat the notes of 0 and 1 over their own chords, bar
        // 6 is new and bars 3 and 7 are cadences.
        for (int first = 0; first < bars; first += 4) {
            const int length = std::min(4, bars - first);
            const bool answer = (first / 4) % 2 == 1 && !question.empty();
            std::vector<Tone> phrase;
            std::vector<Slot> motif;
            for (int b = 0; b < length; ++b) {
                const int chord = chords[static_cast<std::size_t>(first + b)];
                const int base = (first + b) * bar16_;
                if (b == length - 1) {
                    // Tested first, so a short phrase still closes properly even where an answer
                    // would be copying. A question may end on any chord tone; answers and the
                    // section's last bar end on the root.
                    cadence(phrase, base, chord, answer || first + length == bars, first + length == bars);
                } else if (answer && b < 2) {
                    for (const auto& tone : question)
                        if (tone.start / bar16_ == b) {
                            Tone copy = tone;
                            copy.start = base + tone.start % bar16_;
                            if (copy.strong) copy.degree = snap(copy.degree, chord);
                            // Carries the line on from the copied notes, so the answer's new bar
                            // continues from where they end.
                            degree_ = copy.degree;
                            phrase.push_back(copy);
                        }
                } else {
                    // every theme gets at least one run, in its answer's new bar
                    const bool force_run = answer && b == 2 && !made_run_;
                    std::vector<Slot> rhythm =
                        (b == 2 && !answer && !motif.empty()) ? motif : make_rhythm(b > 0, force_run);
                    // Keeps the rhythm only; the third bar gets fresh pitches on it.
                    if (b == 0) motif = rhythm;
                    fill_bar(phrase, rhythm, base, chord);
                }
            }
            if (!answer) {
                question.clear();
                for (const auto& tone : phrase)
                    if (tone.start - first * bar16_ < 2 * bar16_) {
                        Tone t = tone;
                        // Stored relative to the phrase, so that the answer can place the notes at
                        // its own bars.
                        t.start -= first * bar16_;
                        question.push_back(t);
                    }
            }
            out.insert(out.end(), phrase.begin(), phrase.end());
        }
        return out;
    }

    // A repeat of a section's melody with a few passing notes changed, so it returns recognisably.
    std::vector<Tone> vary(std::vector<Tone> tones) {
        // Strong beats, cadences and runs keep the harmony and shape, so only passing notes move,
        // by one step. Rhythm and velocity stay, and a changed note never leaves the melody's
        // range.
        for (auto& tone : tones)
            if (!tone.strong && !tone.cadence && !tone.fixed && rng_.chance(0.15))
                tone.degree = std::clamp(tone.degree + (rng_.chance(0.5) ? 1 : -1), style_.low, high());
        return tones;
    }

    // The closing melody: the tonic held over two bars.
    std::vector<Tone> outro(int bars) {
        const int dur = std::min(bars, 2) * bar16_;
        // Starts from the degree the last written section ended on, so the closing tonic is the
        // one closest to that melody.
        const int degree = nearest_tonic(degree_);
        return {Tone{0, dur, degree, 100, true, true}};
    }

private:
    // The chorus lift raises the ceiling along with the starting point, while the bridge's offset
    // of -1 leaves the ceiling where it is.
    int high() const { return style_.high + std::max(0, offset_); }
    int size() const { return static_cast<int>(style_.scale.size()); }

    int pitch_class(int degree) const {
        return floor_mod(scale_note(style_.scale, style_.tonic, degree), 12);
    }

    // The scale step nearest to `degree` that is a tone of the chord on `chord` (itself if none is near).
    int snap(int degree, int chord) const {
        // Compares pitch classes, not scale steps, since the melody scale may differ from the
        // harmony scale. In a major scale, degree 3 over the tonic chord tries itself, then finds
        // the third at degree 2; on equal distance the lower step wins.
        const auto classes = chord_classes(style_, chord);
        for (int d : {0, -1, 1, -2, 2, -3, 3}) {
            const int candidate = degree + d;
            if (candidate < style_.low || candidate > high()) continue;
            if (std::find(classes.begin(), classes.end(), pitch_class(candidate)) != classes.end())
                return candidate;
        }
        return std::clamp(degree, style_.low, high());
    }

    int nearest_tonic(int degree) const {
        // Tonics are multiples of the scale size. With seven steps, degree 3 goes down to 0 and
        // degree 5 up to 7.
        const int below = floor_div(degree, size()) * size();
        return degree - below <= below + size() - degree ? below : below + size();
    }

    int nearest_root(int degree, int chord) const {
        const int root = chord_classes(style_, chord).front();
        for (int d : {0, -1, 1, -2, 2, -3, 3, -4, 4})
            if (pitch_class(degree + d) == root) return degree + d;
        // The root may not occur in the melody scale at all; then another tone of the chord has to
        // do.
        return snap(degree, chord);
    }

    std::vector<Slot> make_rhythm(bool runs_allowed, bool force_run = false) {
        std::vector<Slot> slots;
        int run_at = -1;
        if (force_run || (runs_allowed && rng_.chance(style_.run_chance))) {
            // A run fills eight sixteenths and starts on a beat, so in a bar of 16 it can begin at
            // 0, 4 or 8 and still end inside the bar.
            run_at = rng_.range(0, (bar16_ - 8) / 4) * 4;
            made_run_ = true;
        }
        int pos = 0;
        while (pos < bar16_) {
            if (pos == run_at) {
                // Four sixteenths and a held quarter: five notes, of which the last four each step
                // down.
                for (int i = 0; i < 4; ++i) slots.push_back({pos + i, 1, false, i > 0, true});
                slots.push_back({pos + 4, 4, false, true, true});
                pos += 8;
                continue;
            }
            std::vector<const std::vector<int>*> fitting;
            for (const auto& cell : style_.cells) {
                int total = 0;
                // A negative length in a cell is a rest of that many sixteenths, so the sign is
                // dropped for the sum.
                for (int d : cell) total += d < 0 ? -d : d;
                const int end = pos + total;
                if (end > bar16_) continue;
                // Cells must not cross the start of the run, or `pos` would jump past `run_at` and
                // the run would be lost. With the run at 8 and `pos` at 6, a cell of 4 is refused;
                // if no cell fits, a note of 2 fills the space.
                if (run_at > pos && end > run_at) continue;
                fitting.push_back(&cell);
            }
            if (fitting.empty()) {  // nothing fits the rest of the bar: hold a note
                const int end = run_at > pos ? run_at : bar16_;
                slots.push_back({pos, end - pos, false, false, false});
                pos = end;
                continue;
            }
            const auto& cell =
                *fitting[static_cast<std::size_t>(rng_.range(0, static_cast<int>(fitting.size()) - 1))];
            for (int d : cell) {
                slots.push_back({pos, d < 0 ? -d : d, d < 0, false, false});
                pos += d < 0 ? -d : d;
            }
        }
        return slots;
    }

    int velocity(int pos, int dur, bool leap) const {
        // In a verse the base is 64 + 18 = 82, giving 96 on the downbeat, 86 on a plain beat and
        // 74 off the beat. The charter compares against the plain-beat value to find accents, so a
        // change here shifts where turns fall.
        int v = 64 + static_cast<int>(36 * energy_);
        if (pos == 0)
            v += 14;
        else if (pos * 2 == bar16_)
            v += 8;
        else if (pos % 4 == 0)
            v += 4;
        else
            v -= 8;
        if (leap) v += 10;
        if (dur >= 8) v += 6;
        return std::clamp(v, 40, 127);
    }

    void fill_bar(std::vector<Tone>& out, const std::vector<Slot>& rhythm, int base, int chord) {
        bool leapt = false;
        // Three steps of a five-note scale reach about as far as four of a seven-note one: from
        // the tonic, both a major pentatonic and a major scale arrive at the fifth, seven
        // semitones up.
        const int leap = size() >= 7 ? 4 : 3;
        for (const auto& slot : rhythm) {
            if (slot.rest) continue;
            // A bar of 12 sixteenths has no beat at its middle, so there only the downbeat counts
            // as strong.
            const bool strong = slot.pos == 0 || (bar16_ % 8 == 0 && slot.pos * 2 == bar16_);
            bool leap_now = false;
            if (slot.in_run && !slot.run) {
                // the run's first note sits high enough for the run to fall four steps
                degree_ = std::max(degree_ + 1, style_.low + 4);
            } else if (slot.run) {
                degree_ -= 1;
            } else if (leapt) {
                // A leap is answered by a step back down on the next sounding note outside a run,
                // which keeps the line from climbing away.
                degree_ -= 1;
                leapt = false;
            } else if (slot.pos % 4 == 0 && !out.empty() && degree_ + leap <= high() &&
                       rng_.chance(style_.leap_chance)) {
                degree_ += leap;
                leap_now = leapt = true;
            } else {
                // Weights for moves of -3 to +3 steps: single steps are the likeliest, a repeated
                // note has 0.10, and falling is slightly favoured over rising, 0.46 to 0.44.
                static const std::vector<double> weights{0.04, 0.12, 0.30, 0.10, 0.28, 0.12, 0.04};
                int step = static_cast<int>(rng_.weighted(weights)) - 3;
                // Turns back at the edge of the range: with a ceiling of 9, a move of +3 from 8
                // becomes -3 and lands on 5.
                if (degree_ + step > high() || degree_ + step < style_.low) step = -step;
                degree_ += step;
            }
            degree_ = std::clamp(degree_, style_.low, high());
            // Runs and leaps are left out, because snapping would break the even fall of the one
            // and change the size of the other.
            if (strong && !slot.in_run && !leap_now) degree_ = snap(degree_, chord);
            out.push_back({base + slot.pos, slot.dur, degree_, velocity(slot.pos, slot.dur, leap_now), strong,
                           false, slot.in_run});
        }
    }

    void cadence(std::vector<Tone>& out, int base, int chord, bool on_root, bool last) {
        degree_ = on_root ? nearest_root(degree_, chord) : snap(degree_, chord);
        // The pickup is a quarter leading into the next phrase, so a 4/4 bar splits into 12 and 4
        // sixteenths. The section's last bar has no next phrase and holds its note throughout.
        const bool pickup = !last && bar16_ >= 12 && rng_.chance(0.5);
        const int held = pickup ? bar16_ - 4 : bar16_;
        out.push_back({base, held, degree_, velocity(0, held, false), true, true});
        if (pickup) {
            degree_ = std::clamp(degree_ + (rng_.chance(0.5) ? 1 : -1), style_.low, high());
            // Marked neither strong nor cadence, so `vary` may change the pickup while the held
            // note stays.
            out.push_back({base + held, 4, degree_, velocity(held, 4, false), false, false});
        }
    }

    const LevelStyle& style_;
    Rng& rng_;
    int bar16_;
    int offset_ = 0;
    // The current melody step, carried from note to note and across bars and sections; each new
    // note is a move from here.
    int degree_ = 0;
    float energy_ = 0.5f;
    bool made_run_ = false;
};

class Arranger {
public:
    Arranger(const LevelStyle& style, Song& song, Rng& rng)
        : style_(style), song_(song), rng_(rng), step_(song.step()) {}

    void comp(CompStyle how, const Voice& voice, int degree, int bar_tick, float energy, int centre) {
        if (how == CompStyle::none) return;
        const int bar16 = style_.beats_per_bar * 4;
        std::vector<int> chord;
        for (int pc : chord_classes(style_, degree)) chord.push_back(nearest_of_class(pc, centre));
        // Sorted so that an arpeggio rises. The three keys span at most 11 semitones, so the
        // lowest an octave up still lies above the highest.
        std::sort(chord.begin(), chord.end());
        const int v = 48 + static_cast<int>(28 * energy);
        auto put = [&](int pos16, int len16, int key, int vel) {
            // Ending 4 ticks early leaves a gap before the next note, so a repeated key is heard
            // as struck again.
            add(bar_tick + pos16 * step_, len16 * step_ - 4, key, vel, voice.channel);
        };
        switch (how) {
            case CompStyle::none:
                break;
            case CompStyle::pad:
                for (int key : chord) put(0, bar16, key, v - 6);
                break;
            case CompStyle::arpeggio:
            case CompStyle::arpeggio16: {
                std::vector<int> up = chord;
                up.push_back(chord.front() + 12);
                if (how == CompStyle::arpeggio16) {
                    up.push_back(chord[1] + 12);
                    up.push_back(chord[2] + 12);
                }
                std::vector<int> cycle = up;
                // Walks back down without the top and bottom notes, which would otherwise sound
                // twice in a row at the turns. The eighth-note pattern thus has 6 notes and the
                // sixteenth one 10; each bar begins again at the bottom.
                for (std::size_t i = up.size() - 2; i >= 1; --i) cycle.push_back(up[i]);
                const int every = how == CompStyle::arpeggio ? 2 : 1;
                for (int pos = 0, i = 0; pos < bar16; pos += every, ++i)
                    put(pos, every + 1, cycle[static_cast<std::size_t>(i) % cycle.size()],
                        v - (pos % 4 ? 10 : 0));
                break;
            }
            case CompStyle::waltz:
                for (int beat = 1; beat < style_.beats_per_bar; ++beat)
                    for (int key : chord) put(beat * 4, 2, key, v - 4);
                break;
            case CompStyle::offbeat:
                for (int pos = 2; pos < bar16; pos += 4)
                    for (int key : chord) put(pos, 1, key, v);
                break;
            case CompStyle::stabs:
                for (auto [pos, len] : {std::pair{0, 3}, {6, 2}, {8, 4}, {12, 3}})
                    if (pos < bar16)
                        for (int key : chord) put(pos, len, key, v + (pos == 0 ? 10 : 0));
                break;
            case CompStyle::hits: {
                const int root = nearest_of_class(chord_classes(style_, degree).front(), centre - 14);
                put(0, 4, root, 110);
                if (bar16 >= 16) put(8, 4, root, 96);
                // Only chorus and bridge have energy above 0.6, so they get this extra stroke
                // leading into the next bar.
                if (energy > 0.6f) put(bar16 - 2, 2, root, 80);
                break;
            }
        }
    }

    void bass(int degree, int bar_tick, int bar_in_section, float energy) {
        const int bar16 = style_.beats_per_bar * 4;
        const auto classes = chord_classes(style_, degree);
        const int root = nearest_of_class(classes[0], style_.bass_root);
        // Aiming five semitones above the root picks the fifth above it: with the root at 36, a
        // perfect fifth is 43 and not 31.
        const int fifth = nearest_of_class(classes[2], root + 5);
        const int channel = style_.bass_voice.channel;
        const int v = 78 + static_cast<int>(24 * energy);
        auto put = [&](int pos16, int len16, int key, int vel) {
            add(bar_tick + pos16 * step_, len16 * step_ - 4, key, vel, channel);
        };
        switch (style_.bass) {
            case BassStyle::root_fifth:
                put(0, bar16 / 2, root, v + 6);
                put(bar16 / 2, bar16 / 2, fifth, v);
                break;
            case BassStyle::octaves:
                for (int pos = 0; pos < bar16; pos += 2) put(pos, 2, (pos / 2) % 2 ? root + 12 : root, v);
                break;
            case BassStyle::pulse: {
                // The intro, at energy 0.3, pulses in eighths; verses at 0.5 and anything louder
                // use sixteenths.
                const int every = energy > 0.45f ? 1 : 2;
                for (int pos = 0; pos < bar16; pos += every)
                    put(pos, every, pos >= bar16 - 2 && energy > 0.6f ? root + 12 : root,
                        v - (pos % 4 ? 14 : 0));
                break;
            }
            case BassStyle::waltz:
                // Odd bars take the fifth below the root, so 43 over a root of 36 becomes 31.
                put(0, 4, bar_in_section % 2 ? fifth - 12 * (fifth > root) : root, v + 4);
                break;
            case BassStyle::pedal:
                put(0, bar16, root, v - 6);
                break;
            case BassStyle::syncopated:
                for (auto [pos, len, key] : {std::tuple{0, 3, root},
                                             {6, 2, fifth},
                                             {8, 2, root + 12},
                                             {11, 2, fifth},
                                             {14, 2, root}})
                    if (pos < bar16) put(pos, len, key, v);
                break;
        }
    }

    void drums(const std::vector<DrumLine>& lines, int bar_tick, float scale) {
        const int bar16 = style_.beats_per_bar * 4;
        for (const auto& line : lines) {
            if (line.pattern.empty()) continue;
            for (int pos = 0; pos < bar16; ++pos) {
                // A pattern shorter than the bar repeats, so four characters describe one beat;
                // every bar starts again at its first character.
                const char c = line.pattern[static_cast<std::size_t>(pos) % line.pattern.size()];
                int vel = c == 'x'   ? line.velocity
                          : c == 'X' ? line.velocity + 20
                          : c == 'g' ? line.velocity - 25
                                     : 0;
                if (vel <= 0) continue;
                // a little unevenness, as a player's hands would give
                vel = static_cast<int>(vel * scale) + rng_.range(-5, 5);
                add(bar_tick + pos * step_, 2 * step_, line.key, vel, 9);
            }
        }
    }

    void hit(int key, int tick, int velocity) { add(tick, 8 * step_, key, velocity, 9); }

    void add(int tick, int length, int key, int velocity, int channel) {
        // Keeps every value within MIDI's limits. Velocity stops at 1 because a note-on with
        // velocity 0 means note-off.
        song_.notes.push_back(
            {tick, std::max(1, length), std::clamp(key, 0, 127), std::clamp(velocity, 1, 127), channel});
    }

private:
    const LevelStyle& style_;
    Song& song_;
    Rng& rng_;
    int step_;
};

// A note started again on its own channel and key cuts the earlier one there short: the synthesizer
// would end the new note at the old note's end otherwise.
void trim_overlaps(std::vector<Note>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return std::tie(a.channel, a.key, a.tick) < std::tie(b.channel, b.key, b.tick);
    });
    // Sorting has put repeats of a key next to each other, so comparing neighbours is enough. A
    // note from tick 0 to 480 whose key returns at 240 is cut to end at 239; two notes on the same
    // tick leave the first with length 1.
    for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
        Note& a = notes[i];
        const Note& b = notes[i + 1];
        if (a.channel == b.channel && a.key == b.key && a.tick + a.length >= b.tick)
            a.length = std::max(1, b.tick - a.tick - 1);
    }
    // Back to time order, since the first sort grouped the notes by channel and key.
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        return std::tie(a.tick, a.channel, a.key) < std::tie(b.tick, b.channel, b.key);
    });
}

// Returns a reference into the style or to the static tonic, so nothing is copied. Intro and verse
// share a progression.
const std::vector<int>& chords_for(const LevelStyle& style, SectionKind kind) {
    static const std::vector<int> tonic{0};
    switch (kind) {
        case SectionKind::chorus:
            return style.chorus_chords;
        case SectionKind::bridge:
            return style.bridge_chords;
        case SectionKind::outro:
            return tonic;
        default:
            return style.verse_chords;
    }
}

}  // namespace

int scale_note(const std::vector<int>& scale, int tonic, int index) {
    const int size = static_cast<int>(scale.size());
    // In a major scale with tonic 60, index -1 gives 60 - 12 + 11 = 59 and index 7 gives 72. The
    // scale must not be empty, as its size is the divisor.
    return tonic + 12 * floor_div(index, size) + scale[static_cast<std::size_t>(floor_mod(index, size))];
}

Song compose(const LevelStyle& style) {
    if (style.scale.empty() || style.harmony.empty()) throw std::invalid_argument(style.name + ": no scale");
    Song song;
    song.name = style.name;
    song.bpm = style.bpm;
    song.beats_per_bar = style.beats_per_bar;
    song.voices = {style.melody_voice, style.comp_voice, style.bass_voice};
    if (style.extra != CompStyle::none) song.voices.push_back(style.extra_voice);

    int bar = 0;
    for (const auto& part : parse_form(style.form)) {
        song.sections.push_back({part.kind, bar, part.bars, energy_of(part.kind)});
        bar += part.bars;
    }
    const int bar_ticks = song.bar_ticks();
    const int bar16 = style.beats_per_bar * 4;
    song.length_ticks = bar * bar_ticks;

    Rng root(style.seed);
    // Melody and parts draw from separate generators, so a change to the drums leaves the tune as
    // it was.
    Rng melody_rng = root.fork("melody");
    Rng part_rng = root.fork("parts");
    MelodyWriter writer(style, melody_rng);
    Arranger arranger(style, song, part_rng);
    std::map<SectionKind, std::vector<Tone>> themes;  // a section kind's melody, returned with variations
    bool preview_set = false;

    for (std::size_t s = 0; s < song.sections.size(); ++s) {
        const Section& section = song.sections[s];
        const bool last_section = s + 1 == song.sections.size();
        const auto& progression = chords_for(style, section.kind);
        std::vector<int> chords;
        // The progression repeats when the section is longer, and needs at least one degree. It
        // begins anew with each section, so a returning theme meets the chords it was written
        // over.
        for (int b = 0; b < section.bars; ++b)
            chords.push_back(progression[static_cast<std::size_t>(b) % progression.size()]);
        const int first_tick = section.first_bar * bar_ticks;

        if (section.kind == SectionKind::chorus && !preview_set) {
            song.preview_tick = first_tick;
            preview_set = true;
        }

        std::vector<Tone> tones;
        if (section.kind == SectionKind::outro) {
            tones = writer.outro(section.bars);
        } else if (section.kind != SectionKind::intro) {
            auto found = themes.find(section.kind);
            if (found == themes.end()) {
                tones = writer.section(section.kind, section.bars, chords);
                themes[section.kind] = tones;
            } else {
                tones = writer.vary(found->second);
                // A shorter repeat loses the bars that no longer fit. Tones never cross a bar
                // line, so none is left hanging over the end.
                std::erase_if(tones, [&](const Tone& t) { return t.start >= section.bars * bar16; });
            }
        }
        for (std::size_t i = 0; i < tones.size(); ++i) {
            const Tone& t = tones[i];
            // A note followed directly by another ends 3 ticks early to separate them. If a
            // sixteenth had 120 ticks, a quarter would last 477, which the charter still rounds up
            // to 4 tiles.
            const bool joined = i + 1 < tones.size() && tones[i + 1].start == t.start + t.dur;
            const int length = t.dur * song.step() - (joined ? 3 : 0);
            const Note note{first_tick + t.start * song.step(), length,
                            scale_note(style.scale, style.tonic, t.degree), t.velocity,
                            style.melody_voice.channel};
            song.melody.push_back(note);
        }

        for (int b = 0; b < section.bars; ++b) {
            const int tick = first_tick + b * bar_ticks;
            const int degree = chords[static_cast<std::size_t>(b)];
            const bool final_bar = last_section && b == section.bars - 1;
            const float e = section.energy;
            if (final_bar) {
                // The closing chord, struck once and left to ring.
                arranger.comp(CompStyle::pad, style.comp_voice, 0, tick, 0.7f, style.comp_centre);
                arranger.add(tick, bar_ticks - 4,
                             nearest_of_class(floor_mod(style.tonic, 12), style.bass_root), 100,
                             style.bass_voice.channel);
                arranger.hit(36, tick, 100);
                if (style.crash_key) arranger.hit(style.crash_key, tick, 96);
                continue;
            }
            arranger.comp(style.comp, style.comp_voice, degree, tick, e, style.comp_centre);
            // The first half of the intro has accompaniment alone: in four bars, bass and drums
            // enter at the third. A one-bar intro has no such half.
            const bool intro_half = section.kind == SectionKind::intro && b < section.bars / 2;
            if (!intro_half) arranger.bass(degree, tick, b, e);
            const bool extra_on = section.kind == SectionKind::chorus ||
                                  section.kind == SectionKind::bridge || (style.extra_always && !intro_half);
            // Centred seven semitones higher to keep the extra voice apart from the main
            // accompaniment. A style without one needs no test here, since `comp` returns at once
            // for `none`.
            if (extra_on)
                arranger.comp(style.extra, style.extra_voice, degree, tick, e, style.comp_centre + 7);
            if (intro_half) continue;
            const bool full = section.kind == SectionKind::chorus || section.kind == SectionKind::bridge;
            // The fill replaces the full pattern in the last bar of a chorus or bridge, and only
            // if the style has one.
            const bool fill = full && b == section.bars - 1 && !style.drums_fill.empty();
            arranger.drums(fill   ? style.drums_fill
                           : full ? style.drums_full
                                  : style.drums_calm,
                           tick, section.kind == SectionKind::bridge ? 0.9f : 1.0f);
            if (section.kind == SectionKind::chorus && b == 0 && style.crash_key)
                arranger.hit(style.crash_key, tick, 92);
        }
    }
    if (!preview_set) song.preview_tick = 0;

    song.notes.insert(song.notes.end(), song.melody.begin(), song.melody.end());
    // Has to follow the merge, so that melody notes are also checked against the other parts. The
    // separate `melody` list keeps its untrimmed lengths, and the charter reads those.
    trim_overlaps(song.notes);
    return song;
}

}  // namespace charting
