/*
 * Renders a Song to stereo samples with FluidSynth and writes samples as Ogg Vorbis. render_song
 * turns ticks into frames, sorts notes and channel messages into one list, then alternates between
 * rendering up to the next event and applying it. Samples are interleaved throughout: frame i has
 * its left value at 2i and its right at 2i + 1. normalize works in place, excerpt returns a faded
 * copy, and write_ogg finally gives the pages a fixed serial number, so the file does not depend
 * on the one the encoder picked. Failures are thrown as std::runtime_error.
 */
#include "tools/charting/audio_renderer.h"

#include <fluidsynth.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace charting {
namespace {

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};

struct Event {
    std::int64_t frame;
    int on;  // 0 note off, 1 note on, -1 another channel message: messages first, then offs, so
             // a note struck again sounds and a note sounds with its channel's new settings
    int channel;
    int key;       // a message's kind
    int velocity;  // a message's index in the song's messages
};

// The kinds are MIDI status bytes without their channel: control change, program change and pitch
// bend. Other kinds are ignored.
void apply(fluid_synth_t* s, const ChannelMessage& m) {
    switch (m.kind) {
        case 0xb0:
            fluid_synth_cc(s, m.channel, m.data1, m.data2);
            break;
        case 0xc0:
            fluid_synth_program_change(s, m.channel, m.data1);
            break;
        case 0xe0:
            // A bend has 14 bits, the low seven in data1: 0 and 64 give 8192, the centre, which
            // means no bend.
            fluid_synth_pitch_bend(s, m.channel, m.data1 | (m.data2 << 7));
            break;
        default:
            break;
    }
}

// The handlers belong to the whole process and not to one synthesizer, so they stay in place after
// the render. A null handler drops the messages of its level.
void quiet_synth_log() {
    // Its informational lines would bury the progress; errors still reach stderr.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
}

// Ogg's checksum takes the highest bit first, starts at 0 and has no final inversion, so the
// CRC-32 of zlib gives other values and cannot replace it. The table is built once, on the first
// call.
std::uint32_t ogg_crc(const unsigned char* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            // Shifts out one bit at a time and applies the polynomial when that bit was 1. For i =
            // 1 the bit reaches the top after seven shifts, and the eighth leaves 0x04c11db7.
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];
    return crc;
}

// Rewrites every page's serial number to `serial` and its checksum to match.
void fix_ogg_serial(const std::filesystem::path& path, std::uint32_t serial) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    std::size_t pos = 0;
    // A page header has 27 fixed bytes; with fewer left there is no further page.
    while (pos + 27 <= bytes.size()) {
        if (bytes.compare(pos, 4, "OggS") != 0)
            throw std::runtime_error("unexpected Ogg page in " + path.string());
        const std::size_t segments = data[pos + 26];
        if (pos + 27 + segments > bytes.size()) break;
        std::size_t body = 0;
        // The table after the fixed bytes lists segment lengths, and their sum is the page's body.
        // Lengths of 255, 255 and 10 give a body of 520 and a page of 27 + 3 + 520 = 550 bytes.
        for (std::size_t s = 0; s < segments; ++s) body += data[pos + 27 + s];
        const std::size_t size = 27 + segments + body;
        if (pos + size > bytes.size()) break;
        for (int b = 0; b < 4; ++b) data[pos + 14 + b] = static_cast<unsigned char>(serial >> (8 * b));
        // The checksum covers the whole page with its own field set to zero, so the field is
        // cleared first. The serial number must already be in place, as it is covered too.
        for (int b = 0; b < 4; ++b) data[pos + 22 + b] = 0;
        const std::uint32_t crc = ogg_crc(data + pos, size);
        for (int b = 0; b < 4; ++b) data[pos + 22 + b] = static_cast<unsigned char>(crc >> (8 * b));
        pos += size;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot rewrite " + path.string());
}

}  // namespace

// Rounds to the nearest frame in whole numbers by adding half the divisor. Tick 1 at 120 bpm, cif
// 480 and 44100 Hz is 45.94 frames and gives 46. Each position is computed from the song's start,
// so rounding errors do not add up. bpm and cif must not be zero.
std::int64_t tick_to_frame(std::int64_t tick, int bpm, int cif, int sample_rate) {
    const std::int64_t num = tick * sample_rate * 60;
    const std::int64_t den = static_cast<std::int64_t>(bpm) * cif;
    return (2 * num + den) / (2 * den);
}

Audio render_song(const Song& song, const RenderOptions& options) {
    quiet_synth_log();
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    if (!settings) throw std::runtime_error("cannot create synthesizer settings");
    // Settings are made before the synthesizer is created, as it reads its sample rate and other
    // values then.
    fluid_settings_setnum(settings.get(), "synth.sample-rate", options.sample_rate);
    fluid_settings_setnum(settings.get(), "synth.gain", options.gain);
    fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);  // one thread: the same sound every run
    // When the voices run out, the synthesizer cuts off sounding ones to make room, so the limit
    // is set high for dense songs.
    fluid_settings_setint(settings.get(), "synth.polyphony", 512);
    fluid_settings_setint(settings.get(), "synth.reverb.active", 1);
    fluid_settings_setint(settings.get(), "synth.chorus.active", 1);
    // Declared after settings and therefore destroyed first; the synthesizer must not outlive the
    // settings it was made from.
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth) throw std::runtime_error("cannot create the synthesizer");
    if (!std::filesystem::exists(options.soundfont))
        throw std::runtime_error("soundfont not found: " + options.soundfont.string());
    if (fluid_synth_sfload(synth.get(), options.soundfont.c_str(), 1) == FLUID_FAILED)
        throw std::runtime_error("cannot load soundfont " + options.soundfont.string());

    fluid_synth_t* s = synth.get();
    // The start values of each channel: controllers 7, 10, 91 and 93 are volume, pan, reverb and
    // chorus. Messages in the song can change them later.
    for (const auto& v : song.voices) {
        fluid_synth_program_change(s, v.channel, v.program);
        fluid_synth_cc(s, v.channel, 7, v.volume);
        fluid_synth_cc(s, v.channel, 10, v.pan);
        fluid_synth_cc(s, v.channel, 91, v.reverb);
        fluid_synth_cc(s, v.channel, 93, v.chorus);
    }
    // Channel 9, counted from 0, is the percussion channel of General MIDI. Set after the voices,
    // these values win over a voice on that channel.
    fluid_synth_program_change(s, 9, 0);
    fluid_synth_cc(s, 9, 7, 100);
    fluid_synth_cc(s, 9, 91, 30);

    std::vector<Event> events;
    events.reserve(song.notes.size() * 2);
    for (const auto& n : song.notes) {
        events.push_back({tick_to_frame(n.tick, song.bpm, song.cif, options.sample_rate), 1, n.channel, n.key,
                          n.velocity});
        // The end is converted from its own tick, not as start plus converted length, so a note
        // that ends where another begins lands on the same frame as it.
        events.push_back({tick_to_frame(n.tick + n.length, song.bpm, song.cif, options.sample_rate), 0,
                          n.channel, n.key, 0});
    }
    for (std::size_t i = 0; i < song.messages.size(); ++i) {
        const auto& m = song.messages[i];
        events.push_back({tick_to_frame(m.tick, song.bpm, song.cif, options.sample_rate), -1, m.channel,
                          m.kind, static_cast<int>(i)});
    }
    // At one frame, on sorts as -1, 0, 1: messages, offs, ons. Messages on a channel are then
    // ordered by kind, control changes before program changes. The sort is stable, so of two
    // changes of the same kind the later one in the song is applied last.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return std::tie(a.frame, a.on, a.channel, a.key) < std::tie(b.frame, b.on, b.channel, b.key);
    });

    Audio audio;
    audio.sample_rate = options.sample_rate;
    // The length comes from the song alone, so whatever still sounds at that point is cut.
    const std::int64_t total = tick_to_frame(song.length_ticks, song.bpm, song.cif, options.sample_rate);
    audio.samples.assign(static_cast<std::size_t>(total) * 2, 0.0f);
    std::int64_t pos = 0;
    // Advances pos to end and does nothing when it is already there, as with several events on one
    // frame.
    auto render_to = [&](std::int64_t end) {
        constexpr std::int64_t block = 4096;
        while (pos < end) {
            const int n = static_cast<int>(std::min(block, end - pos));
            float* out = audio.samples.data() + pos * 2;
            // Both channels go to the same buffer, from offsets 0 and 1 in steps of 2, which
            // interleaves them.
            if (fluid_synth_write_float(s, n, out, 0, 2, out, 1, 2) != FLUID_OK)
                throw std::runtime_error("synthesizer failed while rendering " + song.name);
            pos += n;
            // Events cut blocks short, so pos may step over an exact multiple. A window one block
            // wide cannot be missed, since no step is longer than a block.
            if (options.progress && pos % (block * 64) < block)
                options.progress(static_cast<double>(pos) / total);
        }
    };
    for (const auto& e : events) {
        // The list is sorted by frame, so the events that follow lie past the end as well.
        if (e.frame >= total) break;
        // The sound before the event is rendered first, so the event takes effect at exactly its
        // frame.
        render_to(e.frame);
        if (e.on < 0)
            apply(s, song.messages[static_cast<std::size_t>(e.velocity)]);
        else if (e.on)
            fluid_synth_noteon(s, e.channel, e.key, e.velocity);
        else
            fluid_synth_noteoff(s, e.channel, e.key);
    }
    render_to(total);
    if (options.progress) options.progress(1);
    return audio;
}

void normalize(Audio& audio, float peak) {
    float loudest = 0;
    for (float x : audio.samples) loudest = std::max(loudest, std::abs(x));
    if (loudest <= 0) return;
    const float scale = peak / loudest;
    for (float& x : audio.samples) x *= scale;
}

// A range past the ends is shortened instead of refused: 300 frames from frame 900 of 1000 give
// 100. The length is clamped after first, because it depends on it.
Audio excerpt(const Audio& audio, std::int64_t first, std::int64_t frames, double fade_in, double fade_out) {
    first = std::clamp<std::int64_t>(first, 0, audio.frames());
    frames = std::clamp<std::int64_t>(frames, 0, audio.frames() - first);
    Audio out;
    out.sample_rate = audio.sample_rate;
    out.samples.assign(audio.samples.begin() + first * 2, audio.samples.begin() + (first + frames) * 2);
    // With a fade of 0 seconds its condition below is never true, so there is no division by zero.
    const auto in_frames = static_cast<std::int64_t>(fade_in * audio.sample_rate);
    const auto out_frames = static_cast<std::int64_t>(fade_out * audio.sample_rate);
    for (std::int64_t i = 0; i < frames; ++i) {
        double gain = 1;
        if (i < in_frames) gain = std::min(gain, static_cast<double>(i) / in_frames);
        // The last frame gets exactly 0: a fade over 4 frames gives 0.75, 0.5, 0.25 and 0. Where
        // both fades overlap, the smaller gain counts.
        if (frames - i <= out_frames) gain = std::min(gain, static_cast<double>(frames - 1 - i) / out_frames);
        out.samples[static_cast<std::size_t>(i) * 2] *= static_cast<float>(gain);
        out.samples[static_cast<std::size_t>(i) * 2 + 1] *= static_cast<float>(gain);
    }
    return out;
}

void write_ogg(const Audio& audio, const std::filesystem::path& path, double quality,
               const std::function<void(double)>& progress) {
    SF_INFO info{};
    info.samplerate = audio.sample_rate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    // Must come before the first write, when the encoder is set up with this quality.
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    // In modest blocks: the Vorbis encoder behind libsndfile crashes on one very large write.
    constexpr sf_count_t block = 4096;
    sf_count_t written = 0;
    while (written < audio.frames()) {
        const sf_count_t n = std::min(block, audio.frames() - written);
        // A short write only leaves the loop; the count is compared after closing, so the file
        // handle is released before the exception.
        if (sf_writef_float(file, audio.samples.data() + written * 2, n) != n) break;
        written += n;
        if (progress && written % (block * 64) == 0) progress(static_cast<double>(written) / audio.frames());
    }
    // Closing writes out the encoder's last pages and can fail by itself, so its result counts
    // too.
    const int closed = sf_close(file);
    if (written != audio.frames() || closed != 0) throw std::runtime_error("cannot write " + path.string());
    // Only possible after closing, when all pages are in the file.
    fix_ogg_serial(path, 0x4d6f7361u);  // "Mosa"
}

}  // namespace charting
