// mosaic-promo: makes our promotional banner videos (MPEG-4 pictures and AAC sound in MP4 files)
// and promo.json, their page and store links, into content/promo/. The pictures are drawn by code
// from the levels' cards and colours, the sound is an excerpt of the levels' songs from our
// synthesizer; the same program always writes the same bytes.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/promo/banners.h"

int main(int argc, char** argv) {
    CLI::App cli{"Makes the promotional banner videos into a content folder"};
    std::string out = MR_CONTENT_DIR;
    promo::VideoSpec spec;
    spec.quality = 8;  // about 250 kB a banner
    spec.audio_kbps = 64;
    cli.add_option("--out", out, "content folder to write into (videos go to its promo/)")->capture_default_str();
    cli.add_option("--quality", spec.quality, "MPEG-4 quantizer, 2 (finest) to 31")
        ->check(CLI::Range(2, 31))
        ->capture_default_str();
    CLI11_PARSE(cli, argc, argv);

    std::string error;
    std::vector<promo::WrittenBanner> written;
    const bool ok = promo::write_banners(std::string(out) + "/promo", spec, written, error);
    for (const auto& w : written) std::printf("%-40s %8.1f kB\n", w.path.string().c_str(), w.bytes / 1000.0);
    if (!ok) {
        std::fprintf(stderr, "mosaic-promo: %s\n", error.c_str());
        return 1;
    }
    std::printf("%zu banners, %d x %d, %.1f s each\n", written.size() - 1, spec.width, spec.height,
                static_cast<double>(spec.frames) / spec.fps);
    return 0;
}
