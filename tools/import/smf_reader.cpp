/*
 * Turns the bytes of a MIDI file into a MidiFile and picks from it the one line to chart. read_smf
 * checks the header, then hands each track chunk to read_track, which walks it with a Cursor and
 * appends tempo, time and key changes to lists shared by the tracks. Once the tracks are in, those
 * lists are sorted and pair_notes builds the notes from the stored events. Malformed input is
 * thrown as ImportError at whatever depth it is found, and read_smf puts the name in front. The
 * time functions and choose_line work on the finished MidiFile.
 */
#include "tools/import/smf_reader.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <tuple>

#include "tools/import/import_error.h"

namespace importer {
namespace {

// Two digits, so only the low eight bits of `value` show: 0xF4 gives "0xF4".
std::string hex(unsigned value) {
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

// Reads one chunk's bytes; every failure names the track and the byte where it happened.
class Cursor {
public:
    Cursor(std::span<const std::uint8_t> bytes, std::string where)
        : bytes_(bytes), where_(std::move(where)) {}

    // `pos_` never passes the size, because byte() and take() check before they advance; the
    // subtraction in take() relies on that.
    bool done() const { return pos_ >= bytes_.size(); }
    std::size_t pos() const { return pos_; }

    std::uint8_t byte() {
        if (done()) fail("truncated: " + where_ + " ends in the middle of an event");
        return bytes_[pos_++];
    }
    std::uint8_t peek() const { return bytes_[pos_]; }

    // Seven bits per byte, highest group first, and a clear top bit marks the last byte: 0x81 0x48
    // gives (1 << 7) | 0x48 = 200. Four bytes carry 28 bits, so the result always fits and a count
    // taken from it is at most 268435455.
    std::uint32_t varlen() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            value = (value << 7) | (b & 0x7f);
            if (!(b & 0x80)) return value;
        }
        fail("a variable-length number of more than four bytes in " + where_);
    }

    std::string take(std::uint32_t count) {
        // Compared with what is left rather than by adding to `pos_`, so a huge count cannot wrap
        // around and pass.
        if (count > bytes_.size() - pos_)
            fail("truncated: an event of " + std::to_string(count) + " bytes runs past the end of " + where_);
        std::string out(reinterpret_cast<const char*>(bytes_.data() + pos_), count);
        pos_ += count;
        return out;
    }

    [[noreturn]] void fail(const std::string& why) const { throw ImportError(why); }
    const std::string& where() const { return where_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::string where_;
    std::size_t pos_ = 0;
};

// Big-endian, as the format stores its numbers: the bytes 01 E0 give 480. There is no bounds check
// here; the caller makes sure that `at + count` lies within the span, and `count` is at most 4.
std::uint32_t be(std::span<const std::uint8_t> b, std::size_t at, int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// Each event is a delta time, then a status byte or, under running status, directly its first data
// byte. Deltas are summed into absolute ticks. Tempo and signature events go to `file` as well as
// to the track, since they apply to the whole song whichever track holds them.
MidiTrack read_track(std::span<const std::uint8_t> chunk, int index, MidiFile& file) {
    Cursor in(chunk, "track " + std::to_string(index + 1));
    MidiTrack track;
    std::int64_t tick = 0;
    std::uint8_t running = 0;
    while (!in.done()) {
        tick += in.varlen();
        // Taken before the status byte is read: errors report this position, and under running
        // status the first data byte is fetched from it again.
        const std::size_t at = in.pos();
        std::uint8_t status = in.byte();
        const bool reused = status < 0x80;  // running status: this byte is the first data byte
        if (reused) {
            // 0 serves as "no status yet"; it cannot be a real one, as status bytes start at 0x80.
            if (!running)
                in.fail("running status with no status before it at byte " + std::to_string(at) + " of " +
                        in.where());
            status = running;
        }
        MidiEvent e;
        e.tick = tick;
        if (status == 0xff) {
            const std::uint8_t type = in.byte();
            const std::uint32_t length = in.varlen();
            e.status = 0xff;
            e.data1 = type;
            e.data = in.take(length);
            // Points into `e.data`, so it may be used only until the event is moved into the track
            // below. The length checks come before each read through it.
            const auto* d = reinterpret_cast<const std::uint8_t*>(e.data.data());
            if (type == 0x51) {
                if (length != 3)
                    in.fail("a tempo event of " + std::to_string(length) + " bytes in " + in.where());
                // Microseconds per quarter note in 24 bits: 07 A1 20 gives 500000, which is 120
                // bpm. Zero is refused because bpm_at divides by this value.
                const int micros = (d[0] << 16) | (d[1] << 8) | d[2];
                if (micros == 0)
                    in.fail("a tempo of 0 at tick " + std::to_string(tick) + " of " + in.where());
                file.tempo.push_back({tick, micros});
            } else if (type == 0x58 && length >= 2) {
                // The denominator is stored as a power of two: 3 means 1 << 3 = 8. The limit of 6
                // allows up to 64 and keeps the shift small.
                if (d[1] > 6)
                    in.fail("a time signature with denominator 2^" + std::to_string(d[1]) + " in " +
                            in.where());
                file.time_signatures.push_back({tick, d[0], 1 << d[1]});
            } else if (type == 0x59 && length >= 2) {
                // The count of sharps is a signed byte: 0xFD becomes -3, three flats.
                file.key_signatures.push_back({tick, static_cast<std::int8_t>(d[0]), d[1] != 0});
            } else if (type == 0x03 && track.name.empty()) {
                track.name = e.data;
            }
            track.events.push_back(std::move(e));
            if (type == 0x2f) break;  // end of track: whatever follows in the chunk is not read
            continue;
        }
        if (status == 0xf0 || status == 0xf7) {  // SysEx and its escapes: skipped
            // The length must be read even though the content is dropped, since it tells where the
            // next event starts.
            in.take(in.varlen());
            continue;
        }
        if (status >= 0xf0)
            in.fail("unexpected status byte " + hex(status) + " at byte " + std::to_string(at) + " of " +
                    in.where());
        // Only channel statuses get this far, so `running` never holds a meta or SysEx byte.
        running = status;
        e.status = status;
        // With a reused status the first data byte has already been consumed in its place; reading
        // another here would shift the rest of the track by one.
        e.data1 = reused ? chunk[at] : in.byte();
        const int kind = status & 0xf0;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte. Their `data2`
        // stays 0 and so passes the range check below.
        if (kind != 0xc0 && kind != 0xd0) e.data2 = in.byte();
        if (e.data1 >= 0x80 || e.data2 >= 0x80)
            in.fail("a data byte above 127 at byte " + std::to_string(at) + " of " + in.where());
        track.events.push_back(std::move(e));
    }
    track.end_tick = tick;
    return track;
}

// Expects the tracks complete, with `end_tick` set. Each key of each channel has a queue of its
// sounding notes, first in, first out: starts at 0 and 10 with ends at 20 and 30 give the notes
// 0-20 and 10-30. An end with nothing sounding is ignored.
void pair_notes(MidiFile& file) {
    for (std::size_t t = 0; t < file.tracks.size(); ++t) {
        const MidiTrack& track = file.tracks[t];
        std::map<std::tuple<int, int>, std::deque<std::size_t>> sounding;  // (channel, key) -> notes
        for (const auto& e : track.events) {
            if (e.is_meta() || (e.kind() != 0x80 && e.kind() != 0x90)) continue;
            auto& open = sounding[{e.channel(), e.data1}];
            if (e.kind() == 0x90 && e.data2 > 0) {
                // Queues hold indices, not pointers, because `file.notes` may reallocate as it
                // grows. For the same reason sorting has to wait until every queue is finished.
                open.push_back(file.notes.size());
                file.notes.push_back({e.tick, e.tick, e.data1, e.data2, e.channel(), static_cast<int>(t)});
            } else if (!open.empty()) {
                file.notes[open.front()].end_tick = e.tick;
                open.pop_front();
            }
        }
        for (auto& [key, open] : sounding)
            for (std::size_t n : open) file.notes[n].end_tick = track.end_tick;
    }
    std::stable_sort(file.notes.begin(), file.notes.end(), [](const MidiNote& a, const MidiNote& b) {
        return std::tie(a.tick, a.track, a.channel, a.key) < std::tie(b.tick, b.track, b.channel, b.key);
    });
}

}  // namespace

// Adds up the stretches between tempo changes. At 480 ticks per quarter, with 500000 microseconds
// from tick 0 and 1000000 from tick 480, tick 960 lies at 0.5 + 1.0 = 1.5 seconds. The changes
// must be sorted by tick. An SMPTE division ignores them: at 25 frames of 40 ticks, tick 500 lies
// at 0.5 seconds.
double MidiFile::seconds(std::int64_t tick) const {
    if (smpte_fps) {
        const double fps = smpte_fps == 29 ? 30000.0 / 1001 : smpte_fps;
        return static_cast<double>(tick) / (fps * division);
    }
    double at = 0;
    std::int64_t from = 0;
    int micros = 500000;
    for (const auto& change : tempo) {
        if (change.tick >= tick) break;
        at += static_cast<double>(change.tick - from) * micros / (1e6 * division);
        from = change.tick;
        micros = change.micros_per_quarter;
    }
    return at + static_cast<double>(tick - from) * micros / (1e6 * division);
}

// A change exactly at `tick` already counts, and of several at one tick the last in the list wins.
double MidiFile::bpm_at(std::int64_t tick) const {
    int micros = 500000;
    if (!smpte_fps)
        for (const auto& change : tempo) {
            if (change.tick > tick) break;
            micros = change.micros_per_quarter;
        }
    return 60e6 / micros;
}

MidiFile read_smf(std::span<const std::uint8_t> bytes, const std::string& name) {
    try {
        if (bytes.size() < 4 || be(bytes, 0, 4) != 0x4d546864)  // "MThd"
            throw ImportError("not a MIDI file (no MThd header)");
        if (bytes.size() < 14) throw ImportError("truncated: the header chunk is incomplete");
        const std::uint32_t header_length = be(bytes, 4, 4);
        // At least the six bytes read below, at most what follows the eight bytes of chunk type
        // and length. A longer header is accepted and its extra bytes are skipped.
        if (header_length < 6 || header_length > bytes.size() - 8)
            throw ImportError("a header chunk of " + std::to_string(header_length) + " bytes");
        MidiFile file;
        file.format = static_cast<int>(be(bytes, 8, 2));
        const auto track_count = static_cast<int>(be(bytes, 10, 2));
        const std::uint32_t division = be(bytes, 12, 2);
        if (file.format == 2) throw ImportError("format 2 (independent patterns) is not supported");
        if (file.format > 2) throw ImportError("unknown format " + std::to_string(file.format));
        if (division & 0x8000) {
            // The high byte is the frame rate, negated: 0xE7 is -25 as a signed byte, so 25
            // frames. The low byte is the ticks per frame.
            file.smpte_fps = -static_cast<std::int8_t>(division >> 8);
            file.division = static_cast<int>(division & 0xff);
            if (file.smpte_fps != 24 && file.smpte_fps != 25 && file.smpte_fps != 29 && file.smpte_fps != 30)
                throw ImportError("an SMPTE time division of " + std::to_string(file.smpte_fps) +
                                  " frames per second");
        } else {
            file.division = static_cast<int>(division);
        }
        if (file.division == 0) throw ImportError("a time division of 0 ticks");

        std::size_t pos = 8 + header_length;
        // Stops at the announced number of tracks, so bytes after the last of them are not
        // examined. Skipped chunks do not count towards it.
        while (pos < bytes.size() && static_cast<int>(file.tracks.size()) < track_count) {
            if (bytes.size() - pos < 8) throw ImportError("truncated: a chunk header is incomplete");
            const std::uint32_t type = be(bytes, pos, 4), length = be(bytes, pos + 4, 4);
            const auto index = static_cast<int>(file.tracks.size());
            if (length > bytes.size() - pos - 8)
                throw ImportError(
                    (type == 0x4d54726b ? "track " + std::to_string(index + 1) : std::string("a chunk")) +
                    " runs past the end of the file (" + std::to_string(length) + " bytes announced, " +
                    std::to_string(bytes.size() - pos - 8) + " left)");
            if (type == 0x4d54726b)  // "MTrk"; chunks of other types are skipped
                file.tracks.push_back(read_track(bytes.subspan(pos + 8, length), index, file));
            pos += 8 + length;
        }
        if (static_cast<int>(file.tracks.size()) < track_count)
            throw ImportError("truncated: the header announces " + std::to_string(track_count) +
                              " tracks, the file holds " + std::to_string(file.tracks.size()));
        if (file.format == 0 && track_count != 1)
            throw ImportError("format 0 with " + std::to_string(track_count) + " tracks");

        // Tempo events were appended track by track. A stable sort keeps that order at equal
        // ticks, so the later track's tempo is the one in force.
        std::stable_sort(file.tempo.begin(), file.tempo.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        // The format's default of 120 bpm covers the time before the first tempo event, which
        // keeps the promise that the list starts at tick 0.
        if (file.tempo.empty() || file.tempo.front().tick > 0)
            file.tempo.insert(file.tempo.begin(), {0, 500000});
        auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
        std::stable_sort(file.time_signatures.begin(), file.time_signatures.end(), by_tick);
        std::stable_sort(file.key_signatures.begin(), file.key_signatures.end(), by_tick);
        for (const auto& t : file.tracks) file.end_tick = std::max(file.end_tick, t.end_tick);
        pair_notes(file);
        return file;
    } catch (const ImportError& e) {
        throw ImportError(name + ": " + e.what());
    }
}

// Counts distinct ticks, not notes, so a chord counts once: five triads lose to a run of six
// single notes. On a tie the lower track, then the lower channel, wins, as the map is walked in
// order and only a higher count replaces the best.
MidiLine choose_line(const MidiFile& midi, int track, const std::string& source) {
    std::map<std::pair<int, int>, std::set<std::int64_t>> onsets;
    for (const auto& n : midi.notes) onsets[{n.track, n.channel}].insert(n.tick);
    if (track != -1 && (track < 1 || track > static_cast<int>(midi.tracks.size())))
        throw ImportError(source + ": there is no track " + std::to_string(track) + " (the file has " +
                          std::to_string(midi.tracks.size()) +
                          (midi.tracks.size() == 1 ? " track)" : " tracks)"));
    MidiLine best{-1, -1};
    std::size_t best_count = 0;
    // Melodic channels first; the second pass, over channel 9, is reached only when a chosen track
    // has no melodic notes.
    for (bool drums : {false, true}) {
        for (const auto& [line, ticks] : onsets) {
            if ((line.second == 9) != drums || (track != -1 && line.first != track - 1)) continue;
            if (ticks.size() > best_count) best_count = ticks.size(), best = {line.first, line.second};
        }
        if (best.track >= 0 || track == -1) break;  // drums are charted only when their track is chosen
    }
    if (best.track < 0)
        throw ImportError(source + (track != -1
                                        ? ": track " + std::to_string(track) + " holds no notes"
                                        : ": no melodic notes to chart (only drums, or no notes at all)"));
    return best;
}

MidiFile read_smf_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ImportError(path + ": cannot be read");
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return read_smf(bytes, path);
}

}  // namespace importer
