// A 4-minute song made into a level in three ways, in one run: from its MIDI file (read, chart,
// render with the synthesizer, write), from a FLAC recording of it (analyse with aubio, chart,
// convert to Ogg Vorbis, write) and from an Ogg Vorbis recording on the grid (analyse, chart, the
// song kept as it is, write). The song is Spring's style played for 112 bars at 112 bpm
// (4 minutes), on one core (the synthesizer, the analysis and the encoder run on the calling
// thread). Goal: a song file is ready in under 10 seconds.
//
// Counters: each stage's seconds as the import reports them (`reading`, `rendering`, `analysing`,
// `charting`, `converting`, `writing`), `song_seconds` the song's length, `seconds` the whole
// import, `realtime` song seconds per second of import, `taps` the charted taps, `notes` those of the note
// track, `bpm` the grid's tempo, and on the song files' runs `vs_midi` their time over the MIDI import's.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/tools/import/smf_writer.h"
#include "tools/charting/audio_renderer.h"
#include "tools/charting/composer.h"
#include "tools/charting/level_style.h"
#include "tools/import/import.h"

namespace {

namespace fs = std::filesystem;

struct Sources {
    fs::path dir = fs::temp_directory_path() / ("mr_import_bench_" + std::to_string(::getpid()));
    fs::path midi = dir / "four_minutes.mid";
    fs::path song = dir / "four_minutes.ogg";
    fs::path flac = dir / "four_minutes.flac";
    double seconds = 0;

    Sources() {
        charting::LevelStyle style = *charting::find_level("Spring");
        style.form = "I4 A8 B8 A8 B8 C8 B8 A8 B8 A8 B8 C8 B8 B8 O4";  // 112 bars
        const charting::Song music = charting::compose(style);
        seconds = music.length_seconds();
        smf_testing::save(midi,
                          smf_testing::song_file(music, {{0, static_cast<std::uint32_t>(60e6 / music.bpm)}}));
        charting::Audio audio = charting::render_song(music);
        charting::normalize(audio, 0.89f);
        charting::write_ogg(audio, song, 0.4);
        SF_INFO info{};
        info.samplerate = audio.sample_rate;
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        if (SNDFILE* f = sf_open(flac.c_str(), SFM_WRITE, &info)) {
            sf_writef_float(f, audio.samples.data(), audio.frames());
            sf_close(f);
        }
    }
    ~Sources() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const Sources& sources() {
    static const Sources s;
    return s;
}

double g_midi_seconds = 0;

void import_once(benchmark::State& state, const fs::path& file, double* keep) {
    const Sources& s = sources();
    importer::ImportResult result;
    double total = 0;
    for (auto _ : state) {
        const fs::path out = s.dir / ("out_" + file.stem().string());
        fs::remove_all(out);
        const auto begin = std::chrono::steady_clock::now();
        result = importer::import_file(file, out, {});
        total = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        state.SetIterationTime(total);
    }
    for (const auto& [stage, seconds] : result.seconds) state.counters[stage] = seconds;
    state.counters["song_seconds"] = s.seconds;
    state.counters["seconds"] = total;
    state.counters["realtime"] = s.seconds / total;
    state.counters["taps"] = static_cast<double>(result.taps.size());
    state.counters["notes"] = result.notes;
    state.counters["bpm"] = result.bpm;
    if (keep) *keep = total;
    if (!keep && g_midi_seconds > 0) state.counters["vs_midi"] = total / g_midi_seconds;
}

void BM_ImportMidiFile(benchmark::State& state) { import_once(state, sources().midi, &g_midi_seconds); }
void BM_ImportFlacSong(benchmark::State& state) { import_once(state, sources().flac, nullptr); }
void BM_ImportOggSong(benchmark::State& state) { import_once(state, sources().song, nullptr); }

BENCHMARK(BM_ImportMidiFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFlacSong)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportOggSong)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
