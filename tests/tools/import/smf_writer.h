#pragma once
// Standard MIDI Files written for the tests: track chunks byte by byte (for the reader's rules and
// faults), and whole songs of our composer with a tempo map of their own.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tools/charting/song.h"

namespace smf_testing {

using Bytes = std::vector<std::uint8_t>;

inline void put_varlen(Bytes& out, std::uint32_t value) {
    std::uint8_t groups[5];
    int n = 0;
    do groups[n++] = value & 0x7f, value >>= 7;
    while (value);
    while (n--) out.push_back(static_cast<std::uint8_t>(groups[n] | (n ? 0x80 : 0)));
}

inline void put_be(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// One track chunk's events: a delta time, then the event's bytes as given (so running status,
// SysEx and faults are written exactly as a test wants them).
class Track {
public:
    Track& event(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
        return event(delta, Bytes(bytes));
    }
    Track& event(std::uint32_t delta, const Bytes& bytes) {
        put_varlen(body_, delta);
        body_.insert(body_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Track& tempo(std::uint32_t delta, std::uint32_t micros) {
        return event(delta, {0xff, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16),
                             static_cast<std::uint8_t>(micros >> 8), static_cast<std::uint8_t>(micros)});
    }
    Track& end(std::uint32_t delta = 0) { return event(delta, {0xff, 0x2f, 0x00}); }
    const Bytes& body() const { return body_; }

private:
    Bytes body_;
};

// `announced` overrides the number of tracks the header gives (for truncated files).
inline Bytes file(int format, std::uint16_t division, const std::vector<Track>& tracks, int announced = -1) {
    Bytes out{'M', 'T', 'h', 'd'};
    put_be(out, 6, 4);
    put_be(out, static_cast<std::uint32_t>(format), 2);
    put_be(out, static_cast<std::uint32_t>(announced >= 0 ? announced : static_cast<int>(tracks.size())), 2);
    put_be(out, division, 2);
    for (const auto& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put_be(out, static_cast<std::uint32_t>(t.body().size()), 4);
        out.insert(out.end(), t.body().begin(), t.body().end());
    }
    return out;
}

struct Tempo {
    int tick;              // in the song's ticks
    std::uint32_t micros;  // per quarter note
};

// The song as a format 1 file: a tempo track (the map, a time and a key signature), then one
// track per channel with its program, volume and notes, written with running status and with
// velocity-0 note-ons as ends, as many sequencers write them.
inline Bytes song_file(const charting::Song& song, const std::vector<Tempo>& tempo) {
    std::vector<Track> tracks(1);
    struct Timed {
        int tick;
        int order;
        std::vector<std::uint8_t> bytes;
    };
    auto write = [](Track& track, std::vector<Timed> events) {
        std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
            return std::tie(a.tick, a.order) < std::tie(b.tick, b.order);
        });
        int at = 0, status = -1;
        for (const auto& e : events) {
            Bytes bytes = e.bytes;
            if (bytes[0] == status)
                bytes.erase(bytes.begin());  // running status
            else if (bytes[0] < 0xf0)
                status = bytes[0];
            track.event(static_cast<std::uint32_t>(e.tick - at), bytes);
            at = e.tick;
        }
        track.end();
    };
    std::vector<Timed> meta{
        {0, 0, {0xff, 0x58, 0x04, static_cast<std::uint8_t>(song.beats_per_bar), 2, 24, 8}},
        {0, 0, {0xff, 0x59, 0x02, 0xfe, 0x01}}};
    for (const auto& t : tempo)
        meta.push_back({t.tick,
                        0,
                        {0xff, 0x51, 0x03, static_cast<std::uint8_t>(t.micros >> 16),
                         static_cast<std::uint8_t>(t.micros >> 8), static_cast<std::uint8_t>(t.micros)}});
    write(tracks[0], meta);
    std::map<int, std::vector<Timed>> by_channel;
    for (const auto& v : song.voices)
        by_channel[v.channel] = {
            {0, 0, {static_cast<std::uint8_t>(0xc0 | v.channel), static_cast<std::uint8_t>(v.program)}},
            {0, 0, {static_cast<std::uint8_t>(0xb0 | v.channel), 7, static_cast<std::uint8_t>(v.volume)}}};
    for (const auto& n : song.notes) {
        const auto on = static_cast<std::uint8_t>(0x90 | n.channel);
        by_channel[n.channel].push_back(
            {n.tick, 2, {on, static_cast<std::uint8_t>(n.key), static_cast<std::uint8_t>(n.velocity)}});
        by_channel[n.channel].push_back({n.tick + n.length, 1, {on, static_cast<std::uint8_t>(n.key), 0}});
    }
    for (auto& [channel, events] : by_channel) write(tracks.emplace_back(), events);
    return file(1, static_cast<std::uint16_t>(song.cif), tracks);
}

inline void save(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace smf_testing
