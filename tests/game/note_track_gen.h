#pragma once
// Note tracks made up from a seed, for checking the pairing and measuring it: chords and
// overlapping notes of one number, ends written as Off or as a start of velocity 0, starts whose
// end is lost, and, when messy, the odd lines real exports hold (meta text with "On" in it, lines
// without n=, tabs after the number, a number at the very end of a line, blank lines, an occasional
// event without its tick).
#include <cstddef>
#include <random>
#include <string>
#include <vector>

struct track_shape {
    std::size_t lines = 1000;  // event lines after the header
    unsigned seed = 1;
    bool crlf = false;        // end lines with CR LF instead of LF
    double lost_end = 0.01;   // share of starts that are never ended
    bool messy = false;       // mix in the odd lines
    double odd = 0.12;        // when messy, share of odd lines
    bool tickless = true;     // when messy, now and then a start without its tick
    int low = 36, high = 84;  // note numbers drawn from [low, high]
};

inline std::string generate_track(const track_shape& shape) {
    std::mt19937 rng(shape.seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::string eol = shape.crlf ? "\r\n" : "\n";
    struct open_note {
        int number, channel;
    };
    std::vector<open_note> open;
    std::string out = "96 0 120 4" + eol;
    long tick = 0;
    for (std::size_t n = 0; n < shape.lines; ++n) {
        tick += pick(0, 3) == 0 ? 0 : pick(1, 48);
        const std::string t = std::to_string(tick) + " ";
        std::string line;
        if (shape.messy && chance(shape.odd)) {
            switch (pick(0, 8)) {
                case 0:
                    line = t + "Meta Text \"Only once\"";
                    break;  // a start without n=
                case 1:
                    line = t + "Off ch=1 v=0";
                    break;  // an end without n=
                case 2:
                    line = "MTrk";
                    break;
                case 3:
                    line = t + "Meta TrkEnd";
                    break;
                case 4:
                    line = "";
                    break;
                case 5:
                    line = t + "On ch=1 n=" + std::to_string(pick(shape.low, shape.high)) + "\tv=90";
                    break;
                case 6:
                    line = t + "Off ch=1 v=0 n=" + std::to_string(pick(shape.low, shape.high));
                    break;
                case 7:
                    line = t + "Par ch=1 c=7 v=0";
                    break;
                default:
                    line = (shape.tickless && chance(0.1) ? "" : t) +
                           "On ch=2 n=" + std::to_string(pick(shape.low, shape.high)) + " v=80";
                    break;
            }
        } else if (!open.empty() && (open.size() >= 6 || chance(0.5))) {
            const auto k = static_cast<std::size_t>(pick(0, static_cast<int>(open.size()) - 1));
            const auto note = open[k];
            open.erase(open.begin() + static_cast<long>(k));
            const auto body =
                "ch=" + std::to_string(note.channel) + " n=" + std::to_string(note.number) + " v=";
            line = t + (chance(0.5) ? "Off " + body + "0" : "On " + body + "0");
        } else {
            const open_note note{pick(shape.low, shape.high), pick(1, 2)};
            line = t + "On ch=" + std::to_string(note.channel) + " n=" + std::to_string(note.number) +
                   " v=" + std::to_string(pick(1, 127));
            if (!chance(shape.lost_end)) open.push_back(note);
        }
        out += line + eol;
    }
    return out;
}
