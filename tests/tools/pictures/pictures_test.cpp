/*
 * Checks the drawing code in three stages: shapes filled on a Canvas, the pictures of the
 * catalogue, and the PNG files made from them. Pixels are read as four bytes each, red, green,
 * blue and alpha, row after row. Files written to a temporary folder are read back with the game's
 * picture loader, so names, sizes and slice borders have to agree between the tool and the game.
 * The last test looks at the content folder instead and writes nothing.
 */
#include "tools/pictures/pictures.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/log.h"
#include "platform/ui/picture_loader.h"
#include "tools/pictures/shapes.h"

namespace pictures {
namespace {
namespace fs = std::filesystem;

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RasterTest, FillsACircleWithAnAntiAliasedEdgeOfTheRightArea) {
    Canvas c(40, 40);
    const Vec mid{20, 20};
    // A shape is a function of distance to its edge, negative inside and positive outside; the
    // other raster test uses plain -1 and 1 for the same purpose.
    c.fill([&](Vec p) { return sdf::circle(p, mid, 10.3f); }, Rgba{1, 0, 0, 1});
    const auto px = c.rgba8();
    const auto at = [&](int x, int y) { return &px[(static_cast<std::size_t>(y) * 40 + x) * 4]; };
    EXPECT_EQ(at(20, 20)[3], 255);
    EXPECT_EQ(at(2, 2)[3], 0);
    EXPECT_EQ(at(2, 2)[0], 0);  // nothing painted stays black, not red at alpha 0
    double area = 0;
    int partial = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const int a = at(x, y)[3];
            // Each pixel adds the share of it that is covered, so the sum approaches the true
            // area, here pi * 10.3 * 10.3, about 333.3 pixels. An edge at the wrong radius shows
            // up in this sum.
            area += a / 255.0;
            if (a > 0 && a < 255) {
                ++partial;
                EXPECT_EQ(at(x, y)[0], 255) << x << "," << y;  // straight colour at the edge
            }
        }
    EXPECT_NEAR(area, sdf::pi * 10.3 * 10.3, 1.0);
    // The circle is about 64.7 pixels round, so an edge smoothed on only one side would stay below
    // this count.
    EXPECT_GT(partial, 40);  // the edge is smoothed all round
}

TEST(RasterTest, CompositesSourceOverAndClipsToAShape) {
    Canvas c(4, 1);
    c.fill([](Vec) { return -1.0f; }, Rgba{0, 0, 1, 1});
    c.fill([](Vec p) { return p.x < 2 ? -1.0f : 1.0f; }, Rgba{1, 0, 0, 0.5f});
    c.clip([](Vec p) { return p.x < 3 ? -1.0f : 1.0f; });
    const auto px = c.rgba8();
    // Half red over opaque blue gives 127.5 in both channels, rounded to 128, with alpha still
    // 255. The third pixel lies outside the red shape and stays blue; the fourth is clipped away
    // and becomes all zero.
    const std::vector<std::uint8_t> expected{128, 0, 128, 255, 128, 0, 128, 255, 0, 0, 255, 255, 0, 0, 0, 0};
    EXPECT_EQ(px, expected);
}

TEST(PicturesTest, TheCatalogueHasTheSizesTheGameLaysOut) {
    struct Case {
        const char* name;
        int width, height;
    } cases[] = {{"card_0", 512, 768},     {"card_7", 512, 768},     {"card_8", 512, 768},
                 {"switch_off", 200, 100}, {"switch_on", 200, 100},  {"home_win", 150, 150},
                 {"home_lose", 150, 150},  {"rotate_win", 300, 300}, {"rotate_lose", 300, 300}};
    for (const auto& c : cases) {
        const auto* def = find_picture(c.name);
        ASSERT_TRUE(def) << c.name;
        EXPECT_EQ(def->width, c.width) << c.name;
        EXPECT_EQ(def->height, c.height) << c.name;
    }
    for (const char* name :
         {"play", "pause", "home", "replay", "settings", "close", "continue_video", "vibrate", "music",
          "sound", "volume", "button", "slider_track", "slider_handle", "water", "card_1", "card_6"})
        EXPECT_TRUE(find_picture(name)) << name;
    EXPECT_FALSE(find_picture("card_9"));
}

TEST(PicturesTest, WaterTilesWithoutASeam) {
    const auto* def = find_picture("water");
    ASSERT_TRUE(def);
    const Canvas c = draw(*def);
    const auto px = c.rgba8();
    const int w = c.width(), h = c.height();
    const auto at = [&](int x, int y, int ch) {
        return static_cast<int>(px[(static_cast<std::size_t>(y) * w + x) * 4 + ch]);
    };
    // the step across the wrap must be no larger than the largest step between neighbours inside
    int inside = 0, across = 0;
    // Rows come first, for the wrap from the right edge to the left, then columns, for the wrap
    // from bottom to top. Both share the two maxima.
    for (int i = 0; i < h; ++i)
        for (int ch = 0; ch < 4; ++ch) {
            for (int x = 1; x < w; ++x) inside = std::max(inside, std::abs(at(x, i, ch) - at(x - 1, i, ch)));
            across = std::max(across, std::abs(at(0, i, ch) - at(w - 1, i, ch)));
        }
    for (int i = 0; i < w; ++i)
        for (int ch = 0; ch < 4; ++ch) {
            for (int y = 1; y < h; ++y) inside = std::max(inside, std::abs(at(i, y, ch) - at(i, y - 1, ch)));
            across = std::max(across, std::abs(at(i, 0, ch) - at(i, h - 1, ch)));
        }
    EXPECT_LE(across, inside);
    // A picture of one flat colour would pass the check above with 0 <= 0, so some change between
    // neighbours is required.
    EXPECT_GT(inside, 0);
    for (std::size_t i = 3; i < px.size(); i += 4) ASSERT_EQ(px[i], 255);  // opaque everywhere
}

class WrittenPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name give each test a folder of its own.
        root_ = fs::temp_directory_path() / ("mr_drawn_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        platform::Log::instance().set_echo_to_stderr(false);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(WrittenPicturesTest, WritesTheSameBytesEveryTimeAndTheGameReadsThemBack) {
    const std::vector<PictureDef> defs{*find_picture("card_3"), *find_picture("button"),
                                       *find_picture("play")};
    std::string error;
    const auto first = write_pictures(defs, root_ / "a", error);
    ASSERT_EQ(first.size(), defs.size()) << error;
    // The second run goes to another folder, so both sets exist at once and can be compared byte
    // by byte.
    ASSERT_EQ(write_pictures(defs, root_ / "b", error).size(), defs.size()) << error;
    for (const auto& def : defs) {
        SCOPED_TRACE(def.name);
        const std::string a = bytes_of(root_ / "a/pictures" / (def.name + ".png"));
        EXPECT_FALSE(a.empty());
        EXPECT_EQ(a, bytes_of(root_ / "b/pictures" / (def.name + ".png")));
    }

    platform::Resources resources({root_ / "a"});
    // The button is decoded in full to compare its pixels; the card below is loaded for its size
    // only.
    auto button = platform::load_picture(resources, "button", platform::PicturePixels::decode);
    ASSERT_TRUE(button && button->texture);
    // The border comes from the slice file written beside the PNG. card_3 has no such file, and
    // its border is zero.
    EXPECT_EQ(button->border, platform::Vec4(36, 36, 36, 36));
    // PNG loses nothing, so the decoded pixels must equal the canvas exactly, with no tolerance.
    EXPECT_EQ(button->texture->pixels, draw(*find_picture("button")).rgba8());
    auto card = platform::load_picture(resources, "card_3", platform::PicturePixels::size_only);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->size(), platform::Vec2(512, 768));
    EXPECT_EQ(card->border, platform::Vec4(0, 0, 0, 0));
    EXPECT_FALSE(fs::exists(root_ / "a/pictures/card_3.slice.txt"));
}

TEST_F(WrittenPicturesTest, AFolderThatCannotBeMadeIsReported) {
    fs::create_directories(root_);
    // A plain file where a folder is needed makes the creation fail for every user, even one whom
    // permission bits would not stop.
    std::ofstream(root_ / "file") << "x";
    std::string error;
    // Failure shows as an empty list together with an error that names the folder.
    EXPECT_TRUE(write_pictures({*find_picture("play")}, root_ / "file", error).empty());
    EXPECT_NE(error.find((root_ / "file" / "pictures").string()), std::string::npos) << error;
}

// The shipped content folder holds every picture of the catalogue at its size, within the budget
// of a commit (run `make pictures` after changing the drawings).
TEST(ShippedPicturesTest, EveryPictureIsShippedAtItsSize) {
    const fs::path folder = fs::path(MR_CONTENT_DIR) / "pictures";
    std::uintmax_t total = 0;
    for (const auto& def : catalogue()) {
        SCOPED_TRACE(def.name);
        const fs::path file = folder / (def.name + ".png");
        int w = 0, h = 0, n = 0;
        // stbi_info reads the size from the header without decoding the picture.
        ASSERT_TRUE(stbi_info(file.string().c_str(), &w, &h, &n)) << file;
        EXPECT_EQ(w, def.width);
        EXPECT_EQ(h, def.height);
        // Compared both ways: a missing slice file fails, and so does one left over for a picture
        // that no longer has a slice.
        EXPECT_EQ(fs::exists(folder / (def.name + ".slice.txt")), def.slice.has_value());
        total += fs::file_size(file);
    }
    EXPECT_LT(total, 3'000'000u);
}

}  // namespace
}  // namespace pictures
