/*
 * Writes the promotional banner videos in a small format, opens them with the player's VideoFile
 * and counts their pictures, then checks moving pictures and sound directly on BannerArt. The
 * PromoTest tests share a temporary path that is removed after each of them. The last test writes
 * nothing: it checks the videos and promo.json in the content folder against the list from
 * promo::banners().
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/video/video_file.h"
#include "tools/promo/banners.h"

namespace {

namespace fs = std::filesystem;

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The root mean square tells sound from silence: silence gives 0 and a steady 0.5 gives 0.5. An
// empty vector also gives 0, which avoids dividing by zero.
double rms(const std::vector<float>& s) {
    double sum = 0;
    for (float x : s) sum += static_cast<double>(x) * x;
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

class PromoTest : public ::testing::Test {
protected:
    // remove_all also deletes a plain file, which is what one of the tests puts at this path.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir = fs::temp_directory_path() / ("mr_promo_test_" + std::to_string(getpid()));
};

// Short, small banners: the same bytes on every run, and the player's reader takes them back.
TEST_F(PromoTest, WritesTheSameBytesEveryTimeAndThePlayerReadsThemBack) {
    promo::VideoSpec spec;
    spec.width = 240;
    spec.height = 136;
    spec.frames = 15;
    std::string error;
    std::vector<promo::WrittenBanner> first, second;
    ASSERT_TRUE(promo::write_banners(dir / "a", spec, first, error)) << error;
    ASSERT_TRUE(promo::write_banners(dir / "b", spec, second, error)) << error;
    ASSERT_EQ(first.size(), promo::banners().size() + 1);  // and promo.json
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].path.filename(), second[i].path.filename());
        EXPECT_GT(first[i].bytes, 0u);
        // Compared inside EXPECT_TRUE, so that a failure prints the path and not the bytes of two
        // videos.
        EXPECT_TRUE(bytes_of(first[i].path) == bytes_of(second[i].path)) << first[i].path;
    }
    for (const auto& banner : promo::banners()) {
        auto opened = platform::VideoFile::open((dir / "a" / banner.file).string());
        ASSERT_TRUE(opened.file) << opened.error;
        EXPECT_EQ(opened.file->width(), 240);
        EXPECT_EQ(opened.file->height(), 136);
        platform::VideoFrame f;
        long pictures = 0;
        while (opened.file->next_frame(f)) ++pictures;
        EXPECT_EQ(pictures, 15);
        // The loop above ends when no further picture comes, so the error text is checked as well
        // to tell a proper end from a failed read.
        EXPECT_TRUE(opened.file->error().empty()) << opened.file->error();
    }
}

TEST_F(PromoTest, PicturesMoveAndTheSoundIsTheSongsExcerpt) {
    promo::VideoSpec spec;
    spec.frames = 60;
    const promo::BannerArt art(promo::banners()[0], spec);
    std::vector<std::uint8_t> a(static_cast<std::size_t>(spec.width) * spec.height * 4), b = a;
    art.draw(10, a);
    art.draw(40, b);
    ASSERT_EQ(a.size(), b.size());
    std::size_t differ = 0;
    // A pixel counts once however many of its colours differ, since the whole condition adds 0 or
    // 1. Alpha is left out.
    for (std::size_t i = 0; i < a.size(); i += 4) differ += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    EXPECT_GT(differ, a.size() / 4 / 20);  // more than a twentieth of the pixels changed
    // as long as the pictures, sounding, with both ends faded
    const auto& sound = art.sound();
    // The 60 pictures last two seconds, and each moment has a left and a right sample. At 44100 Hz
    // that would be 176400 values.
    ASSERT_EQ(sound.size(), static_cast<std::size_t>(spec.sample_rate) * 2 * 2);
    EXPECT_GT(rms(sound), 0.05);
    // The first left sample and the last right one must both be near zero, or the excerpt would
    // start or end with a click.
    EXPECT_LT(std::abs(sound[0]) + std::abs(sound.back()), 0.01);
}

TEST_F(PromoTest, AnUnwritableFolderIsReported) {
    std::ofstream(dir.string()) << "a file, not a folder";
    std::string error;
    std::vector<promo::WrittenBanner> written;
    EXPECT_FALSE(promo::write_banners(dir / "promo", {}, written, error));
    EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
    EXPECT_TRUE(written.empty());
}

// What the game ships: each banner a few seconds with its sound, small, with its links.
TEST(ShippedPromoTest, EveryBannerIsShippedWithItsLinks) {
    const fs::path folder = fs::path(MR_CONTENT_DIR) / "promo";
    std::ifstream in(folder / "promo.json");
    ASSERT_TRUE(in) << folder;
    const auto json = nlohmann::json::parse(in);
    const auto& list = json.at("banners");
    // Asserted before the loop because it uses one index for both lists.
    ASSERT_EQ(list.size(), promo::banners().size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& banner = promo::banners()[i];
        SCOPED_TRACE(banner.file);
        EXPECT_EQ(list[i].at("videoClip"), banner.file);
        EXPECT_EQ(list[i].at("url"), banner.page_url);
        EXPECT_EQ(list[i].at("storeURL"), banner.store_url);
        for (const char* link : {"url", "storeURL"})
            EXPECT_EQ(list[i].at(link).get<std::string>().rfind("https://", 0), 0u);
        const auto path = folder / banner.file;
        EXPECT_LT(fs::file_size(path), 300'000u);
        auto opened = platform::VideoFile::open(path.string());
        ASSERT_TRUE(opened.file) << opened.error;
        EXPECT_EQ(opened.file->width(), 480);
        EXPECT_EQ(opened.file->height(), 270);
        EXPECT_NEAR(opened.file->duration(), 4.0, 0.1);
        std::string problem;
        const auto tracks = opened.file->decode_audio_tracks(&problem);
        EXPECT_TRUE(problem.empty()) << problem;
        ASSERT_EQ(tracks.size(), 1u);
        // Two floats make one moment of stereo sound, so the count is halved before it is divided
        // by the rate: 352800 floats at 44100 Hz are 4 seconds.
        EXPECT_NEAR(static_cast<double>(tracks[0].stereo.size()) / 2 / tracks[0].sample_rate, 4.0, 0.1);
        EXPECT_GT(rms(tracks[0].stereo), 0.05);
    }
}

}  // namespace
