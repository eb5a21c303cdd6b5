/*
 * Turns notes into track text in one pass: each note is checked and split into a start and an end
 * event, the events are sorted, and then written out while a count per key catches overlaps. A bad
 * note throws before anything is returned, so the caller gets a whole track or none. The Song
 * overload sends the lead line down the same path.
 */
#include "tools/charting/note_track_writer.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace charting {

std::string write_note_track(int cif, int bpm, int beats_per_bar, std::span<const Note> notes) {
    if (cif <= 0 || bpm <= 0) throw std::invalid_argument("note track needs a positive clock and tempo");
    struct Event {
        int tick;
        bool on;
        const Note* note;
    };
    std::vector<Event> events;
    events.reserve(notes.size() * 2);
    for (const auto& n : notes) {
        if (n.length < 1 || n.tick < 0 || n.velocity < 1 || n.velocity > 127 || n.key < 0 || n.key > 127 ||
            n.channel < 0 || n.channel > 15)
            throw std::invalid_argument("note at tick " + std::to_string(n.tick) + " cannot be written");
        events.push_back({n.tick, true, &n});
        events.push_back({n.tick + n.length, false, &n});
    }
    // False sorts before true, so of two notes on key 60, one over ticks 0 to 24 and one from 24,
    // the Off at 24 frees the key before the next On is checked.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return std::make_tuple(a.tick, a.on, a.note->channel, a.note->key) <
               std::make_tuple(b.tick, b.on, b.note->channel, b.note->key);
    });

    std::map<int, int> sounding;  // key -> number of its notes started and not ended
    std::string out =
        std::to_string(cif) + " 0 " + std::to_string(bpm) + " " + std::to_string(beats_per_bar) + "\n";
    for (const auto& e : events) {
        int& count = sounding[e.note->key];
        if (e.on && count > 0)
            throw std::invalid_argument("notes of number " + std::to_string(e.note->key) +
                                        " overlap at tick " + std::to_string(e.tick));
        // The count stays 0 or 1: lengths of at least one tick put each Off after its own On.
        count += e.on ? 1 : -1;
        out += std::to_string(e.tick);
        out += e.on ? " On ch=" : " Off ch=";
        out += std::to_string(e.note->channel + 1);
        out += " n=" + std::to_string(e.note->key);
        out += " v=" + std::to_string(e.on ? e.note->velocity : 0);
        out += '\n';
    }
    return out;
}

std::string write_note_track(const Song& song) {
    return write_note_track(song.cif, song.bpm, song.beats_per_bar, song.melody);
}

}  // namespace charting
