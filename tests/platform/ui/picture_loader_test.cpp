#include "platform/ui/picture_loader.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "platform/base/log.h"
#include "platform/base/settings.h"

namespace platform {
namespace {
namespace fs = std::filesystem;

// A 3 x 2 picture whose pixels all differ, so row order and channel order show.
constexpr int fixture_w = 3, fixture_h = 2;
std::vector<std::uint8_t> fixture_pixels() {
    std::vector<std::uint8_t> p;
    for (int i = 0; i < fixture_w * fixture_h; ++i)
        for (int c = 0; c < 4; ++c)
            p.push_back(static_cast<std::uint8_t>(i * 40 + c * 7 + (c == 3 ? 100 : 0)));
    return p;
}

// A fresh content folder with pictures/tile.png; the log's history starts empty.
class PictureLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("mr_pictures_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "pictures");
        const auto pixels = fixture_pixels();
        ASSERT_TRUE(
            stbi_write_png(file("tile.png").c_str(), fixture_w, fixture_h, 4, pixels.data(), fixture_w * 4));
        resources_ = std::make_unique<Resources>(std::vector<fs::path>{root_});
        Log::instance().set_echo_to_stderr(false);
        Log::instance().clear_history();
    }
    void TearDown() override {
        settings::unset("picture_pixels");
        fs::remove_all(root_);
    }

    std::string file(const std::string& name) const { return (root_ / "pictures" / name).string(); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    static std::vector<std::string> errors() {
        std::vector<std::string> out;
        for (const auto& r : Log::instance().history())
            if (r.level == LogLevel::error) out.push_back(r.message);
        return out;
    }

    fs::path root_;
    std::unique_ptr<Resources> resources_;
};

TEST_F(PictureLoaderTest, DecodesRgbaRowsFromTheTopIntoAWholeTexturePicture) {
    auto picture = load_picture(*resources_, "tile", PicturePixels::decode);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->name, "tile");
    EXPECT_EQ(picture->rect, (UiRect{0, 0, fixture_w, fixture_h}));
    EXPECT_EQ(picture->border, Vec4(0, 0, 0, 0));
    ASSERT_TRUE(picture->texture);
    const Texture& t = *picture->texture;
    EXPECT_EQ(t.name, "tile");
    EXPECT_EQ(t.width, fixture_w);
    EXPECT_EQ(t.height, fixture_h);
    EXPECT_EQ(t.format, PixelFormat::rgba8);
    EXPECT_TRUE(t.has_pixels());
    EXPECT_EQ(t.pixels, fixture_pixels());
    EXPECT_TRUE(errors().empty());
}

// The window's way: the size at once, the pixels when the picture is first put on the card; never
// handed out where decoded pixels were asked for.
TEST_F(PictureLoaderTest, OnFirstUseGivesTheSizeNowAndThePixelsWhenTheyAreFirstNeeded) {
    auto picture = load_picture(*resources_, "tile", PicturePixels::on_first_use);
    ASSERT_TRUE(picture && picture->texture);
    const Texture& t = *picture->texture;
    EXPECT_EQ(picture->rect, (UiRect{0, 0, fixture_w, fixture_h}));
    EXPECT_EQ(t.width, fixture_w);
    EXPECT_EQ(t.height, fixture_h);
    EXPECT_TRUE(t.pixels.empty());
    ASSERT_TRUE(t.reload);
    EXPECT_EQ(t.reload(), fixture_pixels());
    const auto decoded = load_texture(*resources_, "tile", PicturePixels::decode);
    ASSERT_TRUE(decoded);
    EXPECT_NE(decoded, picture->texture);
    EXPECT_TRUE(decoded->has_pixels());
    set_picture_pixels(PicturePixels::on_first_use);
    EXPECT_EQ(picture_pixels(), PicturePixels::on_first_use);
    EXPECT_EQ(load_texture(*resources_, "tile"), picture->texture);
    EXPECT_TRUE(errors().empty());
}

TEST_F(PictureLoaderTest, SizeOnlyReadsTheSizeAndNeverStandsInForDecodedPixels) {
    auto sized = load_picture(*resources_, "tile", PicturePixels::size_only);
    ASSERT_TRUE(sized && sized->texture);
    EXPECT_EQ(sized->size(), Vec2(fixture_w, fixture_h));
    EXPECT_TRUE(sized->texture->pixels.empty());

    // asked for pixels afterwards, the cached size-only texture must not be handed out
    auto decoded = load_texture(*resources_, "tile", PicturePixels::decode);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->has_pixels());
    EXPECT_NE(decoded, sized->texture);

    // the process's mode: size only until a window turns decoding on
    EXPECT_EQ(picture_pixels(), PicturePixels::size_only);
    EXPECT_EQ(load_picture(*resources_, "tile"), sized);
    set_picture_pixels(PicturePixels::decode);
    EXPECT_EQ(picture_pixels(), PicturePixels::decode);
    EXPECT_EQ(load_texture(*resources_, "tile"), decoded);
    EXPECT_EQ(load_picture(*resources_, "tile")->texture, decoded);
}

TEST_F(PictureLoaderTest, EachFileIsReadOnceWhileTheCacheHoldsIt) {
    auto first = load_picture(*resources_, "tile", PicturePixels::decode);
    ASSERT_TRUE(first);
    fs::remove(file("tile.png"));  // a second read would now fail
    EXPECT_EQ(load_picture(*resources_, "tile", PicturePixels::decode), first);
    EXPECT_EQ(load_texture(*resources_, "tile", PicturePixels::decode), first->texture);
    EXPECT_TRUE(errors().empty());

    // once nobody holds it the cache lets it go, and the next request reads the (now missing) file
    first.reset();
    resources_->assets().release_unused();
    EXPECT_FALSE(load_picture(*resources_, "tile", PicturePixels::decode));
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(PictureLoaderTest, AMissingOrBrokenFileLogsOneErrorNamingItAndGivesNull) {
    std::string png;
    {
        std::ifstream in(file("tile.png"), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    write("garbage.png", "this is not a PNG file at all");
    write("empty.png", "");
    write("cut.png", png.substr(0, png.size() / 2));  // the header survives, the pixels do not
    // a header that claims 10000 x 10000 pixels (400 MB decoded) for a few bytes of data
    std::string huge = png;
    for (int at : {16, 20}) huge.replace(at, 4, std::string("\x00\x00\x27\x10", 4));
    write("huge.png", huge);
    // the first image-data chunk (after the signature and the header chunk) claims 2 GiB: the
    // decoder would reserve that much before finding the file ends
    std::string long_chunk = png;
    long_chunk.replace(8 + 25, 4, std::string("\x7f\xff\xff\xf0", 4));
    write("long_chunk.png", long_chunk);
    // the same claim as the file's last 8 bytes (in place of its end chunk), with nothing after
    write("long_last_chunk.png", png.substr(0, png.size() - 12) + std::string("\x7f\xff\xff\xf0IDAT", 8));
    // a 1 x 1 picture whose image data uses the distance code 30, which stb reads as a distance of
    // nothing: it would copy bytes of its output buffer that were never written
    write("distance_30.png",
          std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00"
                      "\x1f\x15\xc4\x89\x00\x00\x00\x0bIDAT\x78\x01\x63\x38\x01\x7c\x00\x00\x00\x00\x00"
                      "\x2e\x5b\xd5\x6d\x00\x00\x00\x00IEND\xae\x42\x60\x82",
                      68));
    // the fixture's header (3 x 2) over image data that inflates to 4 MiB
    {
        const std::string zeros(4 << 20, '\0');
        std::string packed(compressBound(zeros.size()), '\0');
        uLongf packed_size = packed.size();
        ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                           reinterpret_cast<const Bytef*>(zeros.data()), zeros.size()),
                  Z_OK);
        packed.resize(packed_size);
        std::string length(4, '\0');
        for (int i = 0; i < 4; ++i) length[i] = static_cast<char>(packed_size >> (24 - 8 * i));
        write("bomb.png", png.substr(0, 8 + 25) + length + "IDAT" + packed + "CRC." + png.substr(png.size() - 12));
    }
    // a JPEG header whose code table counts 512 codes: stb's JPEG reader would write them past
    // its table of 257
    write("jpeg.png", std::string("\xff\xd8\xff\xc4\x00\x40\x00", 7) + std::string(16, '\x20'));
    fs::create_directories(file("folder.png"));
    struct Case {
        std::string name;
        PicturePixels mode;
        std::string file_named, reason;
    } cases[] = {
        {"nothing", PicturePixels::decode, "pictures/nothing.png", "not found in the content folders"},
        {"nothing", PicturePixels::size_only, "pictures/nothing.png", "not found in the content folders"},
        {"garbage", PicturePixels::decode, file("garbage.png"), "cannot be decoded"},
        {"garbage", PicturePixels::size_only, file("garbage.png"), "not a readable PNG"},
        {"empty", PicturePixels::size_only, file("empty.png"), "not a readable PNG"},
        {"cut", PicturePixels::decode, file("cut.png"), "cannot be decoded"},
        {"cut", PicturePixels::on_first_use, file("cut.png"), "cannot be decoded"},
        {"garbage", PicturePixels::on_first_use, file("garbage.png"), "cannot be decoded"},
        {"huge", PicturePixels::on_first_use, file("huge.png"), "10000 x 10000 pixels is larger than 8192 a side"},
        {"huge", PicturePixels::decode, file("huge.png"), "10000 x 10000 pixels is larger than 8192 a side"},
        {"long_chunk", PicturePixels::decode, file("long_chunk.png"),
         "a PNG chunk of 2147483632 bytes runs past the end of the file"},
        {"long_last_chunk", PicturePixels::decode, file("long_last_chunk.png"),
         "a PNG chunk of 2147483632 bytes runs past the end of the file"},
        {"distance_30", PicturePixels::decode, file("distance_30.png"),
         "its image data is corrupt (invalid distance code)"},
        {"bomb", PicturePixels::decode, file("bomb.png"), "its image data inflates to more than a 3 x 2 picture holds"},
        {"jpeg", PicturePixels::decode, file("jpeg.png"), "cannot be decoded: not a PNG file"},
        {"jpeg", PicturePixels::size_only, file("jpeg.png"), "not a readable PNG: not a PNG file"},
        {"folder", PicturePixels::decode, file("folder.png"), "not a regular file"},
        {"../escape", PicturePixels::decode, "pictures/../escape.png", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log::instance().clear_history();
        EXPECT_FALSE(load_picture(*resources_, c.name, c.mode));
        const auto logged = errors();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find("\"" + c.name + "\""), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find(c.file_named), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find(c.reason), std::string::npos) << logged[0];
    }
}

// Empty image-data chunks carry no pixels: the picture decodes as without them, wherever they are
// (the decoder itself would copy a leading one from a null buffer).
TEST_F(PictureLoaderTest, EmptyImageDataChunksDecodeAsWithoutThem) {
    std::string png;
    {
        std::ifstream in(file("tile.png"), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string empty_idat("\x00\x00\x00\x00IDAT\x35\xaf\x06\x1e", 12);
    const std::size_t after_header = 8 + 25;  // the signature and the IHDR chunk
    const std::size_t before_end = png.size() - 12;  // the IEND chunk
    std::string odd = png;
    odd.insert(before_end, empty_idat);
    odd.insert(after_header, empty_idat + empty_idat);
    for (const std::string* bytes : {&png, &odd}) {
        Texture texture;
        std::string error;
        const std::vector<std::uint8_t> data(bytes->begin(), bytes->end());
        ASSERT_TRUE(decode_picture(data, texture, error)) << error;
        EXPECT_EQ(texture.width, fixture_w);
        EXPECT_EQ(texture.height, fixture_h);
        EXPECT_EQ(texture.pixels, fixture_pixels());
    }
}

TEST_F(PictureLoaderTest, ASliceFileGivesTheBorderAndABrokenOneLeavesItZero) {
    write("tile.slice.txt", "1 0 2 1\n");
    EXPECT_EQ(load_picture(*resources_, "tile", PicturePixels::size_only)->border, Vec4(1, 0, 2, 1));
    EXPECT_TRUE(errors().empty());

    write("tile.slice.txt", "2 0 2 0");  // wider than the picture
    auto picture = load_picture(*resources_, "tile", PicturePixels::decode);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->border, Vec4(0, 0, 0, 0));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("tile.slice.txt"), std::string::npos) << errors()[0];
}

TEST(PictureBorderTest, ReadsFourWholeNumbersThatLeaveAMiddle) {
    struct Case {
        const char* text;
        bool ok;
        Vec4 border;
        const char* error_part;
    } cases[] = {
        {"10 20 30 40", true, {10, 20, 30, 40}, ""},
        {"  0\t0\r\n0 0\n", true, {0, 0, 0, 0}, ""},
        {"50 0 50 100", true, {50, 0, 50, 100}, ""},  // no middle left, but nothing overlaps
        {"10 20 30", false, {}, "3 numbers"},
        {"1 2 3 4 5", false, {}, "5 numbers"},
        {"", false, {}, "0 numbers"},
        {"1 -2 3 4", false, {}, "\"-2\""},
        {"1 2.5 3 4", false, {}, "\"2.5\""},
        {"1 2 3 four", false, {}, "\"four\""},
        {"51 0 50 0", false, {}, "do not fit"},
        {"0 60 0 41", false, {}, "do not fit"},
        {"2147483647 0 2147483647 0", false, {}, "do not fit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto border = parse_picture_border(c.text, 100, 100, error);
        ASSERT_EQ(border.has_value(), c.ok) << error;
        if (c.ok)
            EXPECT_EQ(*border, c.border);
        else
            EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace platform
