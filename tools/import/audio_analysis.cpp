/*
 * Decodes a song to stereo samples, measures its onsets, tempo and beat phase, fits a whole-number
 * tempo grid to them and writes the song and a preview clip as Ogg Vorbis. The result of read_song
 * feeds analyse_song, whose analysis goes to fit_grid and then, together with that grid, to
 * onsets_on_grid. The grid's lead-in is a length of silence in seconds, the form write_song_ogg
 * takes to shift the song onto the tiles. Songs that cannot be used are refused with an
 * ImportError that starts with the song's name.
 */
#include "tools/import/audio_analysis.h"

#include <aubio/aubio.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

#include "tools/charting/audio_renderer.h"
#include "tools/import/import_error.h"

namespace importer {
namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using Sndfile = std::unique_ptr<SNDFILE, SndfileCloser>;

// The aubio handles come from C constructors, so these deleters free them on every way out,
// including the exceptions thrown by refuse.
struct FvecDeleter {
    void operator()(fvec_t* v) const { del_fvec(v); }
};
struct OnsetDeleter {
    void operator()(aubio_onset_t* o) const { del_aubio_onset(o); }
};
struct TempoDeleter {
    void operator()(aubio_tempo_t* t) const { del_aubio_tempo(t); }
};

// Never returns, so code after a failed check may rely on the condition having held.
[[noreturn]] void refuse(const std::string& name, const std::string& why) {
    throw ImportError(name + ": " + why);
}

constexpr double min_seconds = 10;       // a shorter song is refused
constexpr double silence_dbfs = -60;     // a song whose loudest stretch stays below this is silence
constexpr double lead_in_slack = 0.008;  // seconds: about what the onset detector itself is late or early

// Samples are interleaved left and right, two per frame. Averaging keeps the level within that of
// the two channels, and sound in opposite phase cancels out.
std::vector<float> mono_of(const charting::Audio& audio) {
    std::vector<float> mono(static_cast<std::size_t>(audio.frames()));
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (audio.samples[2 * i] + audio.samples[2 * i + 1]);
    return mono;
}

// The loudest stretch of `window` seconds, in dB of full scale (RMS).
double loudest_dbfs(const std::vector<float>& mono, int sample_rate, double window = 0.4) {
    // At least one sample, or the loop below would never advance. At 44100 Hz the default window
    // is 17640 samples.
    const auto n = std::max<std::size_t>(1, static_cast<std::size_t>(window * sample_rate));
    double loudest = 0;
    for (std::size_t from = 0; from < mono.size(); from += n) {
        double sum = 0;
        const std::size_t to = std::min(mono.size(), from + n);
        for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(mono[i]) * mono[i];
        // Divides by the stretch's real length, so a short last stretch is not made to look
        // quieter than it is.
        loudest = std::max(loudest, sum / static_cast<double>(to - from));
    }
    // The value is a mean square, not its root, hence 10 rather than 20 times the logarithm:
    // 0.000001 gives -60 dB. All-zero or empty input gets -400 instead of minus infinity.
    return loudest > 0 ? 10 * std::log10(loudest) : -400;
}

// Analysis frames of about 23 ms with a hop of about 6 ms, whatever the sample rate.
uint_t fft_size(int sample_rate) {
    // Doubling keeps the size a power of two: 44100 Hz stops at 1024 and 22050 Hz at 512.
    uint_t size = 256;
    while (size * 44100u < 1024u * static_cast<uint_t>(sample_rate) - 1) size *= 2;
    return size;
}

// How tightly `onsets` gather on a grid of `period` seconds (0 none .. 1 all on it), and the phase
// of the grid's lines (seconds, 0 <= phase < period). Weighted by strength.
std::pair<double, double> grid_coherence(const std::vector<double>& onsets, const std::vector<double>& weight,
                                         double period) {
    std::complex<double> sum = 0;
    double total = 0;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        // Each onset becomes an arrow turned by its place within the period. With a period of 0.5
        // s, onsets at 0.1, 0.6 and 1.1 all point to 72 degrees, so their sum is as long as their
        // total weight: coherence 1, phase 0.1. Onsets spread evenly over the period cancel
        // towards 0.
        const double angle = 2 * std::numbers::pi * onsets[i] / period;
        sum += weight[i] * std::polar(1.0, angle);
        total += weight[i];
    }
    if (total <= 0) return {0, 0};
    double phase = std::arg(sum) / (2 * std::numbers::pi) * period;
    // std::arg gives -pi to pi, so the negative half moves up by one period. The fmod below covers
    // a tiny negative phase that rounds to exactly one period.
    if (phase < 0) phase += period;
    return {std::abs(sum) / total, std::fmod(phase, period)};
}

// Doubles or halves a tempo into 72 up to but not including 144, so 60 becomes 120 and 150 becomes
// 75. The range spans one factor of two, which leaves a single answer. Zero or less is handed
// back, since doubling would never bring it into range.
double fold_tempo(double bpm) {
    if (bpm <= 0) return bpm;
    while (bpm < 72) bpm *= 2;
    while (bpm >= 144) bpm /= 2;
    return bpm;
}

}  // namespace

charting::Audio read_song(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::error_code ec;
    // The error_code overload makes a failed lookup count as false instead of throwing a
    // filesystem error, so it too ends in a refusal.
    if (!std::filesystem::is_regular_file(file, ec)) refuse(name, "no such file");
    SF_INFO info{};
    Sndfile song(sf_open(file.c_str(), SFM_READ, &info));
    if (!song) refuse(name, std::string("not an audio file that can be read (") + sf_strerror(nullptr) + ")");
    if (info.channels < 1 || info.samplerate < 8000 || info.samplerate > 192000)
        refuse(name, "unusual audio format (" + std::to_string(info.channels) + " channels at " +
                         std::to_string(info.samplerate) + " Hz)");
    charting::Audio audio;
    audio.sample_rate = info.samplerate;
    // The frame count only sizes the reservation; the loop below reads until the decoder stops,
    // whatever the count says.
    if (info.frames > 0 && info.frames < (std::int64_t{1} << 31))
        audio.samples.reserve(static_cast<std::size_t>(info.frames) * 2);
    constexpr sf_count_t block = 8192;
    std::vector<float> buffer(static_cast<std::size_t>(block * info.channels));
    const int ch = info.channels;
    for (;;) {
        const sf_count_t got = sf_readf_float(song.get(), buffer.data(), block);
        if (got <= 0) break;
        for (sf_count_t f = 0; f < got; ++f) {
            const float* in = buffer.data() + f * ch;
            // For mono, ch - 1 is 0, so the one channel goes to both sides; for stereo it is 1,
            // the right channel.
            if (ch <= 2) {
                audio.samples.push_back(in[0]);
                audio.samples.push_back(in[ch - 1]);
                continue;
            }
            // more channels: the even ones to the left, the odd ones to the right
            float left = 0, right = 0;
            for (int c = 0; c < ch; ++c) (c % 2 ? right : left) += in[c];
            // Each side is divided by its own number of channels: with five, three go left and two
            // go right. At least three channels reach this point, so neither divisor is zero.
            audio.samples.push_back(left / static_cast<float>((ch + 1) / 2));
            audio.samples.push_back(right / static_cast<float>(ch / 2));
        }
    }
    // The loop ends alike on the end of the file and on a decoding failure; the error state tells
    // them apart, so a partly decoded song is refused.
    if (sf_error(song.get()) != SF_ERR_NO_ERROR)
        refuse(name, std::string("cannot be decoded (") + sf_strerror(song.get()) + ")");
    if (audio.frames() == 0) refuse(name, "holds no audio");
    return audio;
}

SongAnalysis analyse_song(charting::Audio audio, const std::string& name,
                          const std::function<void(double)>& progress) {
    SongAnalysis result;
    result.audio = std::move(audio);
    const int sample_rate = result.audio.sample_rate;
    if (result.seconds() < min_seconds) {
        char why[120];
        std::snprintf(why, sizeof why, "the song is %.1f s long; a level needs at least %.0f s",
                      result.seconds(), min_seconds);
        refuse(name, why);
    }
    const std::vector<float> mono = mono_of(result.audio);
    if (loudest_dbfs(mono, sample_rate) < silence_dbfs) refuse(name, "the song is silent");

    const uint_t win = fft_size(sample_rate);
    const uint_t hop = win / 4;
    const auto rate = static_cast<uint_t>(sample_rate);
    std::unique_ptr<fvec_t, FvecDeleter> in(new_fvec(hop)), out(new_fvec(1)), beat(new_fvec(2));
    // Onsets of the high-frequency content, each confirmed by the complex-domain method within
    // 30 ms: taps land on onsets, so an onset that is no note matters more than a soft note
    // missed, and the two methods rarely both take a sustained note's wobble for a new one.
    std::unique_ptr<aubio_onset_t, OnsetDeleter> onset(new_aubio_onset("hfc", win, hop, rate));
    std::unique_ptr<aubio_onset_t, OnsetDeleter> check(new_aubio_onset("complex", win, hop, rate));
    std::unique_ptr<fvec_t, FvecDeleter> checked(new_fvec(1));
    std::vector<double> confirmed;
    std::unique_ptr<aubio_tempo_t, TempoDeleter> tempo(new_aubio_tempo("default", win, hop * 2, rate));
    std::unique_ptr<fvec_t, FvecDeleter> tempo_in(new_fvec(hop * 2));
    if (!in || !out || !beat || !onset || !check || !checked || !tempo || !tempo_in)
        refuse(name, "the audio analysis cannot start");
    for (aubio_onset_t* o : {onset.get(), check.get()}) {
        // Onsets of one detector closer than 50 ms count as one, and input below -70 dB yields
        // none.
        aubio_onset_set_minioi_ms(o, 50);
        aubio_onset_set_silence(o, static_cast<smpl_t>(silence_dbfs - 10));
    }

    std::vector<double> beats;
    // A multiple of the hop, since pos moves in hops and would otherwise rarely hit it, and at
    // least one hop to avoid a modulo by zero. Longer songs report about fifty times.
    const std::size_t report_every = std::max<std::size_t>(hop, mono.size() / 50 / hop * hop);
    for (std::size_t pos = 0; pos < mono.size(); pos += hop) {
        if (progress && pos % report_every == 0)
            progress(static_cast<double>(pos) / static_cast<double>(mono.size()));
        for (uint_t i = 0; i < hop; ++i) {
            const std::size_t k = pos + i;
            in->data[i] = k < mono.size() ? mono[k] : 0.0f;
            // Even hops fill the first half of the tempo input and odd hops the second. The
            // tracker therefore runs after odd hops only, and a half-filled buffer at the end is
            // not passed on.
            tempo_in->data[(pos / hop % 2) * hop + i] = in->data[i];
        }
        aubio_onset_do(onset.get(), in.get(), out.get());
        aubio_onset_do(check.get(), in.get(), checked.get());
        if (checked->data[0] != 0) confirmed.push_back(aubio_onset_get_last_s(check.get()));
        if (out->data[0] != 0) {
            const double t = aubio_onset_get_last_s(onset.get());
            // Only later times are taken, so onsets rise strictly, which the matching below relies
            // on. The floor on strength keeps the total weight above zero in grid_coherence.
            if (result.onsets.empty() || t > result.onsets.back()) {
                result.onsets.push_back(std::max(0.0, t));
                result.strength.push_back(std::max<double>(aubio_onset_get_descriptor(onset.get()), 1e-6));
            }
        }
        if (pos / hop % 2 == 1) {
            aubio_tempo_do(tempo.get(), tempo_in.get(), beat.get());
            if (beat->data[0] != 0) beats.push_back(aubio_tempo_get_last_s(tempo.get()));
        }
    }
    {
        // Walks both rising lists together and packs the kept onsets to the front in place; kept
        // never passes i, so nothing unread is overwritten. For an onset at 1.00, a confirmation
        // at 0.96 is skipped and one at 1.02 keeps it. A match does not advance c, so one
        // confirmation may serve two onsets.
        std::size_t kept = 0, c = 0;
        for (std::size_t i = 0; i < result.onsets.size(); ++i) {
            const double t = result.onsets[i];
            while (c < confirmed.size() && confirmed[c] < t - 0.03) ++c;
            if (c < confirmed.size() && confirmed[c] <= t + 0.03) {
                result.onsets[kept] = t;
                result.strength[kept++] = result.strength[i];
            }
        }
        result.onsets.resize(kept);
        result.strength.resize(kept);
    }
    if (result.onsets.size() < 8) refuse(name, "no rhythm found to chart (too few note onsets)");

    // The tempo: the beat tracker's median beat, refined to where the onsets line up best on the
    // sixteenth grid around it.
    double bpm = 0;
    // The gaps of roughly the first quarter of the beats are left out. The median ignores a few
    // missed or doubled beats, and nth_element places just that one value. Four beats still leave
    // two gaps, so the list is never empty here; a gap of 0.5 s gives 120.
    if (beats.size() >= 4) {
        std::vector<double> gaps;
        for (std::size_t i = beats.size() / 4 + 1; i < beats.size(); ++i)
            gaps.push_back(beats[i] - beats[i - 1]);
        std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2),
                         gaps.end());
        const double gap = gaps[gaps.size() / 2];
        if (gap > 0) bpm = 60 / gap;
    }
    if (bpm <= 0) bpm = aubio_tempo_get_bpm(tempo.get());
    if (bpm <= 0) refuse(name, "no steady beat found");
    bpm = fold_tempo(bpm);
    double best = -1;
    double refined = bpm;
    // At b quarter notes per minute a sixteenth lasts 60 / b / 4 = 15 / b seconds. From 120 this
    // searches 115.2 to 124.8, and the lowest of equally good tempos wins. As folding came before,
    // the refined tempo may lie up to 4% outside the folded range.
    for (double b = bpm * 0.96; b <= bpm * 1.04; b += 0.005) {
        const double coherence = grid_coherence(result.onsets, result.strength, 15 / b).first;
        if (coherence > best) best = coherence, refined = b;
    }
    result.bpm = refined;
    // aubio's confidence grows without bound (about 2 to 4 on a clear beat): as 0..1, c / (1 + c)
    const double confidence = std::max<double>(0, aubio_tempo_get_confidence(tempo.get()));
    result.confidence = confidence / (1 + confidence);

    // The beat phase: the beat tracker's beats put on the nearest of the sixteenth lines; without
    // beats, the line of the four in a beat that the strongest onsets fall on.
    const double sixteenth = 15 / result.bpm, period = 60 / result.bpm;
    const double line = grid_coherence(result.onsets, result.strength, sixteenth).second;
    long k = 0;
    if (beats.size() >= 4) {
        const std::vector<double> ones(beats.size(), 1.0);
        // Counts the sixteenths from the first grid line to the beats' phase. At 120, a line at
        // 0.02 and beats at 0.26 give 0.24 / 0.125 = 1.92, so k is 2 and the beat phase 0.27.
        // Weights of one let every beat count equally.
        k = std::lround((grid_coherence(beats, ones, period).second - line) / sixteenth);
    } else {
        std::array<double, 4> weight{};
        for (std::size_t i = 0; i < result.onsets.size(); ++i) {
            const double at = std::fmod(result.onsets[i] - line + 4 * period, period) / sixteenth;
            // The position is below 4 but can round up to 4, which is the next beat's first line;
            // the modulo brings it back to 0.
            weight[static_cast<std::size_t>(std::lround(at) % 4)] += result.strength[i];
        }
        k = std::max_element(weight.begin(), weight.end()) - weight.begin();
    }
    // k can be -1 when the beats fall just before the line. Adding four periods keeps the fmod
    // argument positive, so the phase lands within one beat.
    const double beat_phase = std::fmod(line + static_cast<double>(k) * sixteenth + 4 * period, period);
    result.beat_phase = beat_phase;
    return result;
}

// Progress covers the analysis alone, as decoding reports none.
SongAnalysis analyse_song(const std::filesystem::path& file, const std::function<void(double)>& progress) {
    return analyse_song(read_song(file), file.string(), progress);
}

// Tries the rounded tempo and its two neighbours, so 120.4 tests 119, 120 and 121. The best count
// starts at -1, so an analysis without onsets still yields a grid, the lowest tempo with origin 0.
SongGrid fit_grid(const SongAnalysis& analysis, double tolerance) {
    SongGrid best_grid;
    long best_count = -1;
    double best_error = 0;
    const double bpm = analysis.bpm > 0 ? analysis.bpm : 120;
    const int centre = static_cast<int>(std::lround(bpm));
    for (int b = centre - 1; b <= centre + 1; ++b) {
        const double tile = 15.0 / b;
        // origins in steps of a millisecond; the count of onsets within the tolerance of a line,
        // and then the smallest total error, decide
        for (double origin = 0; origin < tile; origin += 0.001) {
            long count = 0;
            double error = 0;
            for (double t : analysis.onsets) {
                // The signed distance to the nearest line, before or after it. With a tile of
                // 0.125 and origin 0.01, an onset at 0.38 gives 0.37 - 3 * 0.125 = -0.005.
                const double e = std::remainder(t - origin, tile);
                if (std::abs(e) <= tolerance) ++count, error += std::abs(e);
            }
            if (count > best_count || (count == best_count && error < best_error)) {
                best_count = count;
                best_error = error;
                best_grid.bpm = b;
                best_grid.origin = origin;
            }
        }
    }
    const double tile = best_grid.tile();
    // lines within a few milliseconds of the song's own start need no lead-in (the song is then
    // used as it is); the tolerance takes the difference
    const double near = std::min(best_grid.origin, tile - best_grid.origin);
    // The silence moves the first line to the next tile boundary: a tile of 0.125 with origin 0.03
    // needs 0.095 s. An origin of 0.12 is only 0.005 from a boundary, so it gets none.
    best_grid.lead_in = near <= lead_in_slack ? 0 : tile - best_grid.origin;
    return best_grid;
}

std::vector<GridOnset> onsets_on_grid(const SongAnalysis& analysis, const SongGrid& grid, double tolerance) {
    std::vector<GridOnset> found;
    const double tile = grid.tile();
    for (std::size_t i = 0; i < analysis.onsets.size(); ++i) {
        const double t = grid.song_time(analysis.onsets[i]);
        const auto index = static_cast<int>(std::lround(t / tile));
        const double error = t - index * tile;
        if (std::abs(error) > tolerance) continue;
        // An onset without a recorded strength counts as 1.
        const double strength = i < analysis.strength.size() ? analysis.strength[i] : 1;
        // Onsets come in rising time, so those sharing a tile follow one another and comparing
        // with the last entry is enough. The stronger one stays, and on a tie the earlier.
        if (!found.empty() && found.back().tile == index) {
            if (strength > found.back().strength) found.back() = {index, analysis.onsets[i], error, strength};
            continue;
        }
        found.push_back({index, analysis.onsets[i], error, strength});
    }
    return found;
}

namespace {

// Silence is counted in frames of two samples and must not be negative, because it is cast to an
// unsigned size.
charting::Audio after_silence(const charting::Audio& audio, std::int64_t silence) {
    charting::Audio out;
    out.sample_rate = audio.sample_rate;
    out.samples.reserve(static_cast<std::size_t>(silence) * 2 + audio.samples.size());
    out.samples.assign(static_cast<std::size_t>(silence) * 2, 0.0f);
    out.samples.insert(out.samples.end(), audio.samples.begin(), audio.samples.end());
    return out;
}

void write_ogg_or_refuse(const charting::Audio& audio, const std::filesystem::path& path, double quality,
                         const std::function<void(double)>& progress) {
    try {
        charting::write_ogg(audio, path, quality, progress);
    } catch (const std::runtime_error& e) {
        // Callers then handle a failed write like any other import failure.
        throw ImportError(e.what());
    }
}

}  // namespace

void write_song_ogg(const charting::Audio& audio, double lead_in, const std::filesystem::path& path,
                    double quality, const std::function<void(double)>& progress) {
    // Rounded to whole frames, so 0.095 s at 48000 Hz is 4560. A lead-in that rounds to zero skips
    // the copy of the whole song.
    const auto silence = static_cast<std::int64_t>(std::llround(lead_in * audio.sample_rate));
    if (silence == 0) return write_ogg_or_refuse(audio, path, quality, progress);
    write_ogg_or_refuse(after_silence(audio, silence), path, quality, progress);
}

void write_preview_ogg(const charting::Audio& audio, double start, double length,
                       const std::filesystem::path& path, double quality) {
    // Start and length are given in seconds and rounded to frames separately.
    const auto first = static_cast<std::int64_t>(std::llround(start * audio.sample_rate));
    const auto frames = static_cast<std::int64_t>(std::llround(length * audio.sample_rate));
    write_ogg_or_refuse(charting::excerpt(audio, first, frames, 0.05, 1.5), path, quality, {});
}

bool is_ogg_vorbis(const std::filesystem::path& path) {
    SF_INFO info{};
    Sndfile file(sf_open(path.c_str(), SFM_READ, &info));
    // Container and codec are both tested, since an Ogg file can also hold other codecs such as
    // Opus. A file that cannot be opened gives false, not an exception.
    return file && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG &&
           (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS;
}

}  // namespace importer
