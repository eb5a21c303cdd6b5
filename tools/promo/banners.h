#pragma once
// Our promotional banner videos: a few seconds of a shipped level in its own colours (its card
// picture, a path of tiles with the ball hopping on the beat, the game's name) over an excerpt of
// the level's song, rendered by our synthesizer. Everything is drawn and played by code from the
// project's own content, so the same build always writes the same files.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/promo/video_encoder.h"

namespace promo {

struct Banner {
    std::string file;       // the video's file name, e.g. "spring_banner.mp4"
    std::string level;      // the shipped level whose card, colours and song it shows
    int look = 0;           // the level's index in the card order (app/level_looks.h)
    std::string page_url;   // the promoted page
    std::string store_url;  // the store's page of the game
};

// The banners we ship.
const std::vector<Banner>& banners();

// One banner's pictures and sound, ready to be encoded.
class BannerArt {
public:
    // Throws std::runtime_error when the level, its song or the font cannot be made.
    BannerArt(const Banner& banner, const VideoSpec& spec);
    ~BannerArt();
    BannerArt(const BannerArt&) = delete;
    BannerArt& operator=(const BannerArt&) = delete;

    // Picture `index` of the video: width × height × 4 bytes, rows from the top.
    void draw(int index, std::vector<std::uint8_t>& rgba) const;
    // The sound track: interleaved stereo at the banner's sample rate, as long as the pictures.
    const std::vector<float>& sound() const { return sound_; }
    double beat_seconds() const { return beat_; }

private:
    struct Font;
    const Banner& banner_;
    VideoSpec spec_;
    int card_w_ = 0, card_h_ = 0;
    std::vector<std::uint8_t> card_;  // the level's card, straight rgba8
    std::vector<float> sound_;
    double beat_ = 0.5;  // seconds per beat of the song
    std::unique_ptr<Font> font_;
};

struct WrittenBanner {
    std::filesystem::path path;
    std::uintmax_t bytes = 0;
};

// Writes every banner's video and `promo.json` (each video's file with its page and store links)
// into `folder`. False with `error` set when something cannot be made or written.
bool write_banners(const std::filesystem::path& folder, const VideoSpec& spec, std::vector<WrittenBanner>& written,
                   std::string& error);

}  // namespace promo
