/*
 * Holds the eight shipped styles as plain data and finds them by name. make_levels fills one
 * LevelStyle per level from the scales, drum keys and voice helper above it; shipped_levels runs
 * it once, on first use, and keeps the result for the rest of the program. find_level searches
 * that same table, so the pointers it returns stay valid until exit. Nothing here composes: the
 * numbers take effect only when a style is handed to the composer.
 */
#include <algorithm>
#include <cctype>

#include "tools/charting/level_style.h"

namespace charting {
namespace {

// Semitones above the tonic in rising order, without the octave. Chord degrees and melody steps
// are positions in these lists, counted from 0, so the same degree can mean another chord in
// another scale. The lists are ordinary globals copied by make_levels, so shipped_levels must not
// be called before they are initialised.
const std::vector<int> major{0, 2, 4, 5, 7, 9, 11};
// The sixth is 9 where minor has 8, which makes the chord on degree 3 major: 5, 9, 12.
const std::vector<int> dorian{0, 2, 3, 5, 7, 9, 10};
const std::vector<int> minor{0, 2, 3, 5, 7, 8, 10};
// The raised seventh, 11 instead of 10, makes the chord on degree 4 major (7, 11, 14), which pulls
// back to the tonic more strongly than the minor chord of the plain minor scale.
const std::vector<int> harmonic_minor{0, 2, 3, 5, 7, 8, 11};
const std::vector<int> mixolydian{0, 2, 4, 5, 7, 9, 10};
const std::vector<int> major_pentatonic{0, 2, 4, 7, 9};
// With five notes to the octave, valid degrees are 0 to 4 and step 5 is already the octave.
const std::vector<int> miyako_bushi{0, 1, 5, 7, 8};

// General MIDI percussion keys used below.
enum Drum : int {
    kick = 36,
    side_stick = 37,
    snare = 38,
    clap = 39,
    low_tom = 41,
    closed_hat = 42,
    mid_tom = 45,
    pedal_hat = 44,
    open_hat = 46,
    crash = 49,
    ride = 51,
    chinese = 52,
    tambourine = 54,
    cowbell = 56,
    hi_conga = 62,
    open_conga = 63,
    low_conga = 64,
    maracas = 70,
    claves = 75,
    wood_hi = 76,
    wood_low = 77,
    triangle = 81
};

// All six arguments are ints, so two swapped ones still compile; keep them in this order. Programs
// count from 0: the flute is 73 here and 74 in lists that start at 1. A pan of 64 is the centre.
// Every level gives the melody channel 0, the accompaniment 1, the bass 2 and the extra part 3, so
// the four parts never share a channel.
Voice voice(int channel, int program, int volume, int pan, int reverb, int chorus = 0) {
    return Voice{channel, program, volume, pan, reverb, chorus};
}

// Each level is built in its own block from a fresh LevelStyle, so nothing carries over from the
// one before, and a field left out keeps its default: four beats to the bar, no extra part in the
// verses, a crash on key 49. The order of the push_back calls is the card order and must be kept.
// Drum lines need one character per sixteenth of the bar, so 16 in the 4/4 levels and 12 in the
// waltz.
std::vector<LevelStyle> make_levels() {
    std::vector<LevelStyle> levels;

    // Spring: a light flute tune over a picked nylon guitar, bright major, bird-like figures.
    {
        LevelStyle s;
        s.name = "Spring";
        s.seed = 0x5350'5249'4e47'0001ull;
        s.bpm = 112;
        s.tonic = 65;  // F
        s.scale = major;
        s.harmony = major;
        // The lengths add up to 64 bars, about 137 s at 112 bpm. Each progression below has eight
        // chords, so an eight-bar section plays it exactly once.
        s.form = "I4 A8 B8 A8 B8 C8 B8 B8 O4";
        // Degrees count from 0 in the harmony scale. In F major this reads F, B flat, C, F, D
        // minor, B flat, G minor, C, ending on the dominant so that the next section can start at
        // rest.
        s.verse_chords = {0, 3, 4, 0, 5, 3, 1, 4};
        s.chorus_chords = {3, 4, 2, 5, 3, 4, 0, 0};
        s.bridge_chords = {5, 2, 3, 0, 5, 2, 1, 4};
        s.melody_voice = voice(0, 73, 108, 64, 50, 10);  // flute
        s.comp_voice = voice(1, 24, 88, 44, 40);         // nylon guitar
        s.bass_voice = voice(2, 32, 96, 64, 20);         // acoustic bass
        s.extra_voice = voice(3, 48, 58, 84, 70);        // strings
        s.comp = CompStyle::arpeggio;
        s.bass = BassStyle::root_fifth;
        s.extra = CompStyle::pad;
        // Each cell here and in the other levels adds up to 4 or 8 sixteenths, rests included, so
        // it fills one or two whole beats: {3, 1} is 4, {6, 2} is 8, and {-2, 2} is an eighth rest
        // followed by an eighth note. A new cell should keep to that.
        s.cells = {{2, 2}, {2, 2}, {4}, {3, 1}, {1, 1, 2}, {2, 1, 1}, {8}, {6, 2}, {-2, 2}, {4}};
        s.leap_chance = 0.14;
        s.run_chance = 0.28;
        // Steps of the melody scale, not semitones. From F at 65, step -2 is 62 and step 9 is 81,
        // an octave plus 4 semitones.
        s.low = -2, s.high = 9, s.chorus_lift = 2;
        // 41 is the F two octaves below the tonic, so bass roots gather around the key note.
        s.comp_centre = 57, s.bass_root = 41;
        s.drums_calm = {{kick, "x.......x.......", 70},
                        {side_stick, "....x.......x...", 60},
                        {closed_hat, "x.x.x.x.x.x.x.x.", 45}};
        s.drums_full = {{kick, "x.....x.x.......", 88},
                        {snare, "....x.......x...", 78},
                        {closed_hat, "x.x.x.x.x.x.x.x.", 55},
                        {maracas, "gxgxgxgxgxgxgxgx", 50}};
        // A fill takes the place of the whole full pattern, so a sound that should carry on has to
        // be listed again. The kick line is repeated for that reason, while the maracas, left out,
        // fall silent for the bar.
        s.drums_fill = {{kick, "x.....x.x.......", 88},
                        {snare, "....x.....x.xxxx", 80},
                        {closed_hat, "x.x.x.x.x.......", 55}};
        levels.push_back(s);
    }
    // Summer: steel drums and marimba over an organ skank, congas and cowbell, syncopated.
    {
        LevelStyle s;
        s.name = "Summer";
        s.seed = 0x5355'4d4d'4552'0002ull;
        s.bpm = 128;
        s.tonic = 67;  // G
        // The melody's five notes all belong to the harmony scale but skip its fourth and seventh.
        // The two scales differ in size, so a melody step and a chord degree with the same number
        // are not the same note.
        s.scale = major_pentatonic;
        s.harmony = mixolydian;
        s.form = "I4 A8 B8 A8 B8 C8 B8 A8 B8 B8 O4";
        // Degrees count the seven notes of the harmony scale, so 6 is valid although the melody
        // scale has only five. It is the major chord a whole tone below the tonic, here F in G.
        s.verse_chords = {0, 6, 3, 0, 0, 6, 3, 4};
        s.chorus_chords = {3, 0, 6, 0, 3, 0, 4, 0};
        s.bridge_chords = {5, 3, 6, 0, 5, 3, 4, 4};
        s.melody_voice = voice(0, 114, 124, 64, 35);  // steel drums
        s.comp_voice = voice(1, 16, 80, 40, 30);      // drawbar organ
        s.bass_voice = voice(2, 33, 84, 64, 10);      // fingered bass
        s.extra_voice = voice(3, 12, 76, 90, 40);     // marimba
        s.comp = CompStyle::offbeat;
        s.bass = BassStyle::syncopated;
        s.extra = CompStyle::arpeggio16;
        s.cells = {{3, 3, 2}, {2, 2}, {1, 2, 1}, {4}, {-2, 2}, {3, 1}, {2, 1, 1}, {8}};
        s.leap_chance = 0.12;
        s.run_chance = 0.20;
        // In a five-note scale these steps reach further than in a seven-note one: step 7 is an
        // octave plus 4 semitones, MIDI 83, where in major it would be just the octave.
        s.low = -2, s.high = 7, s.chorus_lift = 2;
        s.comp_centre = 62, s.bass_root = 43;
        s.drums_calm = {{kick, "x...x...x...x...", 80},
                        {closed_hat, "..x...x...x...x.", 55},
                        {open_conga, "..x.x..x..x.x..x", 60},
                        {low_conga, "x......x........", 60}};
        s.drums_full = {{kick, "x...x...x...x...", 92},       {clap, "....x.......x...", 70},
                        {closed_hat, "..x...x...x...x.", 60}, {cowbell, "x..x..x...x..x..", 48},
                        {open_conga, "..x.x..x..x.x..x", 62}, {maracas, "gxgxgxgxgxgxgxgx", 50}};
        s.drums_fill = {{kick, "x...x...x...x...", 92},
                        {hi_conga, "....x.x.xx.xx.xx", 72},
                        {low_conga, "x.x.......x.x...", 70}};
        levels.push_back(s);
    }
    // Autumn: an oboe in D dorian over harp arpeggios and a cello, unhurried and wistful.
    {
        LevelStyle s;
        s.name = "Autumn";
        s.seed = 0x4155'5455'4d4e'0003ull;
        s.bpm = 92;
        s.tonic = 62;  // D
        s.scale = dorian;
        s.harmony = dorian;
        s.form = "I4 A8 B8 A8 B8 C8 A8 B8 O4";
        // In D dorian: D minor, G, D minor, G, C, F, G, A minor. The major G on degree 3 is what
        // sets the mode apart from plain minor.
        s.verse_chords = {0, 3, 0, 3, 6, 2, 3, 4};
        s.chorus_chords = {2, 6, 3, 0, 2, 6, 4, 4};
        s.bridge_chords = {5, 3, 6, 0, 5, 3, 4, 4};
        s.melody_voice = voice(0, 68, 104, 64, 60);  // oboe
        s.comp_voice = voice(1, 46, 86, 40, 60);     // harp
        s.bass_voice = voice(2, 42, 84, 70, 50);     // cello
        s.extra_voice = voice(3, 49, 52, 90, 80);    // slow strings
        s.comp = CompStyle::arpeggio;
        s.bass = BassStyle::pedal;
        s.extra = CompStyle::pad;
        s.cells = {{4}, {8}, {6, 2}, {2, 2}, {3, 1}, {2, 2}, {4}, {-4}, {1, 1, 2}};
        s.leap_chance = 0.10;
        s.run_chance = 0.24;
        s.low = -3, s.high = 8, s.chorus_lift = 2;
        s.comp_centre = 60, s.bass_root = 38;
        s.drums_calm = {{kick, "x.......x.......", 62}, {ride, "x...x...x...x...", 40}};
        s.drums_full = {{kick, "x......xx.......", 76},
                        {side_stick, "....x.......x...", 62},
                        {ride, "x.x.x.x.x.x.x.x.", 46}};
        s.drums_fill = {{kick, "x......xx.......", 76},
                        {side_stick, "....x...x.x.xxx.", 64},
                        {ride, "x.x.x.x.x.x.x.x.", 46}};
        // Zero switches the chorus crash off; leaving the line out would bring back the default,
        // key 49.
        s.crash_key = 0;
        levels.push_back(s);
    }
    // Winter: a celesta in E harmonic minor over warm pads and a choir, slow and glittering.
    {
        LevelStyle s;
        s.name = "Winter";
        s.seed = 0x5749'4e54'4552'0004ull;
        s.bpm = 84;
        s.tonic = 76;  // E
        s.scale = harmonic_minor;
        s.harmony = harmonic_minor;
        s.form = "I4 A8 B8 A8 B8 C8 A8 B8 C8 B8 B8 O4";
        // In E harmonic minor: E minor, C, A minor, B major, twice. The closing B major holds the
        // raised seventh, D sharp, and leads back to E minor.
        s.verse_chords = {0, 5, 3, 4, 0, 5, 3, 4};
        s.chorus_chords = {5, 3, 0, 4, 5, 3, 4, 0};
        s.bridge_chords = {3, 0, 5, 4, 3, 5, 4, 4};
        s.melody_voice = voice(0, 8, 124, 64, 80, 20);  // celesta
        s.comp_voice = voice(1, 89, 70, 50, 90, 40);    // warm pad
        s.bass_voice = voice(2, 43, 66, 64, 60);        // contrabass
        s.extra_voice = voice(3, 52, 62, 80, 100);      // choir
        s.comp = CompStyle::pad;
        s.bass = BassStyle::pedal;
        s.extra = CompStyle::pad;
        s.cells = {{8}, {4}, {4, 4}, {2, 2}, {6, 2}, {-4}, {2, 1, 1}, {2, 2}, {3, 1}};
        s.leap_chance = 0.12;
        s.run_chance = 0.24;
        s.low = -4, s.high = 7, s.chorus_lift = 2;
        s.comp_centre = 60, s.bass_root = 40;
        s.drums_calm = {{triangle, "x...............", 46}, {tambourine, "....x.......x...", 36}};
        s.drums_full = {{kick, "x.......x.......", 70},
                        {tambourine, "..x...x...x...x.", 44},
                        {triangle, "x.......x.......", 50}};
        s.drums_fill = {{kick, "x.......x.......", 70},
                        {tambourine, "..x...x...xxxxxx", 48},
                        {triangle, "x.......x.......", 50}};
        s.crash_key = 0;
        levels.push_back(s);
    }
    // France: a musette waltz, accordion over a guitar's "pah-pah" and a walking bass.
    {
        LevelStyle s;
        s.name = "France";
        s.seed = 0x4652'414e'4345'0005ull;
        s.bpm = 138;
        // Three beats make a bar of 12 sixteenths, so the drum strings below have 12 characters.
        // An 8-sixteenth melody cell then leaves room for just one more beat.
        s.beats_per_bar = 3;
        s.tonic = 67;  // G
        s.scale = major;
        s.harmony = major;
        // The sections are 16 bars long, so each eight-chord progression runs twice. The whole
        // form is 104 bars, about 136 s at 138 bpm.
        s.form = "I4 A16 B16 A16 B16 C16 B16 O4";
        s.verse_chords = {0, 0, 4, 4, 4, 4, 0, 0};
        s.chorus_chords = {3, 3, 0, 0, 1, 4, 0, 0};
        s.bridge_chords = {5, 5, 1, 1, 4, 4, 0, 0};
        s.melody_voice = voice(0, 21, 104, 64, 40);  // accordion
        s.comp_voice = voice(1, 25, 96, 40, 30);     // steel guitar
        s.bass_voice = voice(2, 32, 96, 64, 20);     // acoustic bass
        s.extra_voice = voice(3, 45, 76, 90, 50);    // pizzicato strings
        s.comp = CompStyle::waltz;
        s.bass = BassStyle::waltz;
        s.extra = CompStyle::waltz;
        s.cells = {{4}, {2, 2}, {4}, {8}, {3, 1}, {1, 1, 2}, {2, 2}};
        s.leap_chance = 0.12;
        s.run_chance = 0.32;
        s.low = -3, s.high = 8, s.chorus_lift = 2;
        s.comp_centre = 62, s.bass_root = 43;
        s.drums_calm = {{kick, "x...........", 60}, {closed_hat, "....x...x...", 40}};
        s.drums_full = {
            {kick, "x...........", 72}, {side_stick, "....x...x...", 56}, {pedal_hat, "x...x...x...", 40}};
        s.drums_fill = {{kick, "x...........", 72}, {side_stick, "....x.x.xxxx", 58}};
        s.crash_key = 0;
        levels.push_back(s);
    }
    // England: a brass-band march, trumpet over brass chords, tuba and a snare's rudiments.
    {
        LevelStyle s;
        s.name = "England";
        s.seed = 0x454e'474c'414e'0006ull;
        s.bpm = 104;
        s.tonic = 70;  // B flat
        s.scale = major;
        s.harmony = major;
        s.form = "I4 A8 B8 A8 B8 C8 B8 B8 O4";
        s.verse_chords = {0, 4, 5, 3, 0, 3, 4, 0};
        s.chorus_chords = {3, 0, 4, 5, 3, 0, 4, 0};
        s.bridge_chords = {5, 2, 3, 0, 5, 1, 4, 4};
        s.melody_voice = voice(0, 56, 104, 64, 45);  // trumpet
        s.comp_voice = voice(1, 61, 78, 44, 45);     // brass section
        s.bass_voice = voice(2, 58, 96, 64, 30);     // tuba
        s.extra_voice = voice(3, 60, 66, 88, 60);    // French horn
        s.comp = CompStyle::stabs;
        s.bass = BassStyle::root_fifth;
        s.extra = CompStyle::pad;
        s.cells = {{3, 1}, {4}, {2, 2}, {6, 2}, {8}, {3, 1, 4}};
        s.leap_chance = 0.16;
        s.run_chance = 0.16;
        s.low = -3, s.high = 8, s.chorus_lift = 2;
        // The bass centre need not be the key note: 38 is a D, while the song is in B flat.
        s.comp_centre = 60, s.bass_root = 38;
        s.drums_calm = {{kick, "x.......x.......", 72}, {snare, "....x.......x...", 58}};
        s.drums_full = {{kick, "x.......x.......", 84}, {snare, "x..xx.x.x.xxx.x.", 66}};
        // The capital letters accent the last beat, so the roll grows louder into the next
        // section. The tom is silent until that same beat.
        s.drums_fill = {{kick, "x.......x.......", 84},
                        {snare, "x.x.x.x.xxxxXXXX", 70},
                        {mid_tom, "............x.x.", 70}};
        levels.push_back(s);
    }
    // Germany: a synth-pop machine, square lead over a sixteenth sequencer and a pulsing bass.
    {
        LevelStyle s;
        s.name = "Germany";
        s.seed = 0x4745'524d'414e'0007ull;
        s.bpm = 140;
        s.tonic = 69;  // A
        s.scale = minor;
        s.harmony = minor;
        s.form = "I8 A8 B8 A8 B8 C8 C8 A8 B8 B8 O4";
        s.verse_chords = {0, 0, 5, 5, 3, 3, 4, 4};
        // In A minor: A minor, F, C, G, A minor, F, G, G. Degree 6 of plain minor is the major
        // chord a whole tone below the tonic.
        s.chorus_chords = {0, 5, 2, 6, 0, 5, 6, 6};
        s.bridge_chords = {3, 3, 0, 0, 5, 5, 6, 6};
        s.melody_voice = voice(0, 80, 96, 64, 30, 30);  // square lead
        s.comp_voice = voice(1, 90, 64, 40, 60, 50);    // polysynth
        s.bass_voice = voice(2, 38, 86, 64, 10);        // synth bass
        s.extra_voice = voice(3, 81, 50, 96, 40);       // saw lead, as a sequencer
        s.comp = CompStyle::pad;
        s.bass = BassStyle::pulse;
        s.extra = CompStyle::arpeggio16;
        // Keeps the sequencer running through the verses too; by default the extra part waits for
        // the chorus.
        s.extra_always = true;
        s.cells = {{2, 2}, {1, 1, 2}, {2, 1, 1}, {4}, {3, 3, 2}, {8}, {-2, 2}};
        s.leap_chance = 0.14;
        s.run_chance = 0.24;
        s.low = -3, s.high = 8, s.chorus_lift = 2;
        s.comp_centre = 60, s.bass_root = 40;
        s.drums_calm = {{kick, "x...x...x...x...", 90}, {closed_hat, "..x...x...x...x.", 60}};
        s.drums_full = {{kick, "x...x...x...x...", 100},
                        {clap, "....x.......x...", 82},
                        {closed_hat, "x...x...x...x...", 50},
                        {open_hat, "..x...x...x...x.", 58}};
        s.drums_fill = {{kick, "x...x...x...xxxx", 100},
                        {clap, "....x.......x.xx", 84},
                        {open_hat, "..x...x...x.....", 58}};
        levels.push_back(s);
    }
    // Japan: a shakuhachi in the miyako-bushi scale over koto patterns, shamisen and taiko.
    {
        LevelStyle s;
        s.name = "Japan";
        s.seed = 0x4a41'5041'4e00'0008ull;
        s.bpm = 96;
        s.tonic = 64;  // E
        s.scale = miyako_bushi;
        // Chords built on every second step of this scale are not thirds: steps 0, 2 and 4 lie 0,
        // 5 and 8 semitones up, which from E gives E, A and C.
        s.harmony = miyako_bushi;
        s.form = "I4 A8 B8 A8 B8 C8 A8 B8 O4";
        s.verse_chords = {0, 0, 3, 3, 2, 2, 0, 0};
        s.chorus_chords = {2, 3, 0, 0, 2, 3, 4, 0};
        s.bridge_chords = {4, 4, 2, 2, 3, 3, 0, 0};
        s.melody_voice = voice(0, 77, 110, 64, 70);  // shakuhachi
        s.comp_voice = voice(1, 107, 90, 42, 50);    // koto
        s.bass_voice = voice(2, 106, 82, 80, 30);    // shamisen
        s.extra_voice = voice(3, 116, 100, 64, 40);  // taiko
        s.comp = CompStyle::arpeggio;
        s.bass = BassStyle::root_fifth;
        s.extra = CompStyle::hits;
        s.cells = {{8}, {4}, {2, 2}, {6, 2}, {3, 1}, {-4}, {2, 6}, {1, 1, 2}};
        s.leap_chance = 0.14;
        s.run_chance = 0.20;
        // Five steps make an octave here, so step 6 is 13 semitones up, MIDI 77, and step -3 is
        // 57.
        s.low = -3, s.high = 6, s.chorus_lift = 1;
        s.comp_centre = 62, s.bass_root = 40;
        s.drums_calm = {{wood_hi, "x.......x.......", 62}, {wood_low, "....x.......x...", 56}};
        s.drums_full = {{wood_hi, "x...x...x...x...", 64},
                        {low_tom, "x......x..x.....", 76},
                        {clap, "....x.......x...", 50}};
        s.drums_fill = {{wood_hi, "x...x...x...x...", 64}, {low_tom, "x...x...x.x.xxxx", 84}};
        // Replaces the default crash on the first beat of each chorus with the Chinese cymbal.
        s.crash_key = chinese;
        levels.push_back(s);
    }
    return levels;
}

}  // namespace

const std::vector<LevelStyle>& shipped_levels() {
    // A local static is built on the first call, and since C++11 that is done once even if several
    // threads arrive together. Later calls return the same vector, which keeps references and
    // find_level's pointers valid.
    static const std::vector<LevelStyle> levels = make_levels();
    return levels;
}

const LevelStyle* find_level(std::string_view name) {
    auto same = [&](const std::string& level) {
        // Passing both ends of both ranges makes names of different length unequal, so "Spr" does
        // not match "Spring" and a longer name is never read past the end of the shorter one.
        return std::equal(level.begin(), level.end(), name.begin(), name.end(), [](char a, char b) {
            // The casts are needed because tolower is undefined for negative values other than
            // EOF, and a plain char outside ASCII can be negative.
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    // Must loop by reference: the address returned has to be that of the table's element, not of a
    // copy that ends with the loop.
    for (const auto& level : shipped_levels())
        if (same(level.name)) return &level;
    return nullptr;
}

}  // namespace charting
