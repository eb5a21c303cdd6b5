// What a 720p video costs the main thread per picture: taking a decoded picture, swapping it into
// its texture and uploading it to the graphics card (glFinish included, so the driver's copy is
// counted). /worker decodes on the player's worker (VideoStream), as the player does: the time the
// main thread would wait for the worker is left out, since the worker decodes ahead while the
// frame is drawn. /main_thread decodes on the main thread too, as a player without a worker would.
// The goal: /worker under 1 ms a picture.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <unistd.h>

#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL_opengl.h>

#include "platform/base/log.h"
#include "platform/ui/texture.h"
#include "platform/video/video_file.h"
#include "platform/video/video_stream.h"
#include "platform/window/gl_texture_cache.h"
#include "platform/window/window.h"
#include "tests/support/hidden_window.h"
#include "tools/promo/video_encoder.h"

namespace platform {
namespace {

constexpr int kWidth = 1280, kHeight = 720, kFps = 30, kFrames = 60;

Window& window() {
    static std::unique_ptr<Window> w = [] {
        Log::instance().set_echo_to_stderr(false);
        auto opened = test_support::open_hidden_window(320, 180);
        if (!opened.window) throw std::runtime_error("no window: " + opened.error);
        return std::move(opened.window);
    }();
    return *w;
}

// Two seconds of 720p: gradients and rings that move every picture, so each one costs a real decode.
const std::string& video_720p() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / ("mr_video_bench_" + std::to_string(getpid()) + ".mp4");
        promo::VideoSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.fps = kFps;
        spec.frames = kFrames;
        spec.quality = 4;
        std::string error;
        const bool ok = promo::encode_video(
            file.string(), spec,
            [](int i, std::vector<std::uint8_t>& rgba) {
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x) {
                        std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kWidth + x) * 4];
                        const float dx = static_cast<float>(x - 640 - 8 * i), dy = static_cast<float>(y - 360);
                        const float ring = std::sin(std::sqrt(dx * dx + dy * dy) * 0.05f - static_cast<float>(i) * 0.4f);
                        p[0] = static_cast<std::uint8_t>((x + 4 * i) & 255);
                        p[1] = static_cast<std::uint8_t>(128 + 100 * ring);
                        p[2] = static_cast<std::uint8_t>((y * 2 + 3 * i) & 255);
                        p[3] = 255;
                    }
            },
            {}, error);
        if (!ok) throw std::runtime_error(error);
        return file.string();
    }();
    return path;
}

std::unique_ptr<VideoFile> open_720p() {
    auto opened = VideoFile::open(video_720p());
    if (!opened.file) throw std::runtime_error(opened.error);
    return std::move(opened.file);
}

// The main thread's part once a picture is in hand: into the texture, then onto the card.
void show(Texture& texture, const std::shared_ptr<const Texture>& shared, GlTextureCache& cache,
          std::vector<std::uint8_t>& pixels) {
    std::swap(texture.pixels, pixels);
    texture.width = kWidth;
    texture.height = kHeight;
    texture.mipmaps = false;  // as the player's
    ++texture.revision;
    benchmark::DoNotOptimize(cache.get(shared));
    glFinish();
}

void BM_VideoPictureOnTheMainThread_worker(benchmark::State& state) {
    window();
    GlTextureCache cache;
    auto texture = std::make_shared<Texture>();
    VideoStream stream(open_720p(), true);
    double t = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // the worker's head start: wait until the next picture is decoded
        StreamFrame f;
        do t += 1.0 / kFps;
        while (!stream.take_due(t + 1e-4, true, f));
        state.ResumeTiming();
        show(*texture, texture, cache, f.frame.rgba);
        stream.recycle(std::move(f.frame.rgba));
    }
    state.counters["dropped"] = static_cast<double>(stream.dropped_frames());
}

void BM_VideoPictureOnTheMainThread_main_thread(benchmark::State& state) {
    window();
    GlTextureCache cache;
    auto texture = std::make_shared<Texture>();
    auto file = open_720p();
    VideoFrame f;
    for (auto _ : state) {
        if (!file->next_frame(f)) {
            file->rewind();
            file->next_frame(f);
        }
        show(*texture, texture, cache, f.rgba);
    }
}

BENCHMARK(BM_VideoPictureOnTheMainThread_worker)->Name("VideoPictureOnTheMainThread/worker")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VideoPictureOnTheMainThread_main_thread)->Name("VideoPictureOnTheMainThread/main_thread")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace platform
