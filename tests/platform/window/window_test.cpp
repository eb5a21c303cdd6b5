#include "platform/window/window.h"
#include "platform/window/gl_texture_cache.h"

#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL_opengl.h>
#include <stb/stb_image.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/base/settings.h"
#include "support/virtual_display.h"

namespace {

using platform::Window;
using platform::WindowOptions;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { test_support::VirtualDisplay::ensure(); }
};

TEST_F(WindowTest, OpensACoreContextOfTheAskedSizeAndReadsBackWhatWasDrawn) {
    WindowOptions options;
    options.width = 320;
    options.height = 480;
    auto opened = Window::open(options);
    ASSERT_TRUE(opened.window) << opened.error;
    auto& w = *opened.window;
    EXPECT_EQ(w.width(), 320);
    EXPECT_EQ(w.height(), 480);
    EXPECT_EQ(w.drawable_width(), 320);
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    EXPECT_GE(major * 10 + minor, 33);

    // the top half red, the bottom half blue: rows must come back top first
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 240, 320, 240);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const auto image = w.read_pixels();
    ASSERT_TRUE(image.has_pixels());
    auto pixel = [&](int x, int y) {
        return image.pixels.data() + (static_cast<std::size_t>(y) * 320 + x) * 4;
    };
    EXPECT_EQ(pixel(10, 10)[0], 255);
    EXPECT_EQ(pixel(10, 10)[2], 0);
    EXPECT_EQ(pixel(10, 470)[0], 0);
    EXPECT_EQ(pixel(10, 470)[2], 255);

    // and the PNG holds the same pixels
    const auto file =
        std::filesystem::temp_directory_path() / ("window_test_" + std::to_string(getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(platform::write_png(image, file, &error)) << error;
    int pw = 0, ph = 0, channels = 0;
    unsigned char* png = stbi_load(file.string().c_str(), &pw, &ph, &channels, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(pw, 320);
    EXPECT_EQ(ph, 480);
    EXPECT_EQ(png[0], 255);
    EXPECT_EQ(png[(479 * 320) * 4 + 2], 255);
    stbi_image_free(png);
    std::filesystem::remove(file);
    w.swap();
}

TEST_F(WindowTest, FullScreenToggleGoesBothWays) {
    auto opened = Window::open();
    ASSERT_TRUE(opened.window) << opened.error;
    auto& w = *opened.window;
    EXPECT_FALSE(w.fullscreen());
    w.toggle_fullscreen();
    EXPECT_TRUE(w.fullscreen());
    w.toggle_fullscreen();
    EXPECT_FALSE(w.fullscreen());
}

TEST(WindowWithoutDisplay, FailsWithTheReason) {
    // in a fresh process (SDL's video, once up, stays on the display it found), on a display that
    // cannot exist
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":65000", 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
            auto opened = Window::open();
            std::fprintf(stderr, "error: %s\n", opened.error.c_str());
            std::exit(!opened.window && !opened.error.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "error: .+");
}

}  // namespace

namespace {

TEST_F(WindowTest, TextureCacheUploadsOnceAgainOnARevisionAndFreesWhatIsGone) {
    auto opened = Window::open();
    ASSERT_TRUE(opened.window) << opened.error;
    platform::GlTextureCache cache;
    auto t = std::make_shared<platform::Texture>();
    t->width = 2;
    t->height = 2;
    t->pixels.assign(16, 200);
    EXPECT_EQ(cache.get(nullptr), cache.white());
    const unsigned name = cache.get(t);
    EXPECT_NE(name, cache.white());
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(cache.get(t), name);
    EXPECT_EQ(cache.uploads(), 1u);
    ++t->revision;
    EXPECT_EQ(cache.get(t), name);
    EXPECT_EQ(cache.uploads(), 2u);
    t.reset();
    cache.collect();
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_FALSE(glIsTexture(name));
}

}  // namespace

namespace {

// The width and height of level 0 of the texture `name` as GL holds it.
std::pair<int, int> uploaded_size(unsigned name) {
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    return {w, h};
}

TEST_F(WindowTest, TheTextureLimitUploadsEveryPictureAtAPowerOfTwoBelowItsSize) {
    auto opened = Window::open();
    ASSERT_TRUE(opened.window) << opened.error;
    platform::GlTextureCache cache;
    auto t = std::make_shared<platform::Texture>();
    t->width = t->height = 256;
    t->pixels.assign(256 * 256 * 4, 90);
    EXPECT_EQ(uploaded_size(cache.get(t)), std::make_pair(256, 256));
    cache.set_texture_limit(2);
    const unsigned name = cache.get(t);  // a changed limit uploads again, at the next draw
    EXPECT_EQ(uploaded_size(name), std::make_pair(64, 64));
    EXPECT_EQ(cache.uploads(), 2u);
    cache.get(t);
    EXPECT_EQ(cache.uploads(), 2u);
    cache.set_texture_limit(0);
    EXPECT_EQ(uploaded_size(cache.get(t)), std::make_pair(256, 256));
}

// A video's picture: new pixels of the same size each revision land in the same storage, a new
// size gets new storage, and a texture that asks for no mipmaps gets none.
TEST_F(WindowTest, ARevisionOfTheSameSizeRewritesThePixelsInPlace) {
    auto opened = Window::open();
    ASSERT_TRUE(opened.window) << opened.error;
    platform::GlTextureCache cache;
    auto t = std::make_shared<platform::Texture>();
    t->width = 4;
    t->height = 2;
    t->mipmaps = false;
    t->pixels.assign(32, 10);
    const unsigned name = cache.get(t);
    auto first_texel = [&] {
        std::vector<std::uint8_t> back(static_cast<std::size_t>(t->width) * t->height * 4);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
        return back[0];
    };
    EXPECT_EQ(first_texel(), 10);
    t->pixels.assign(32, 77);
    ++t->revision;
    EXPECT_EQ(cache.get(t), name);
    EXPECT_EQ(first_texel(), 77);
    GLint levels = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &levels);
    EXPECT_EQ(levels, 0);
    t->width = 8;
    t->height = 4;
    t->pixels.assign(128, 140);
    ++t->revision;
    EXPECT_EQ(uploaded_size(cache.get(t)), std::make_pair(8, 4));
    EXPECT_EQ(first_texel(), 140);
    EXPECT_EQ(cache.uploads(), 3u);
}

// A texture that can decode itself again keeps no pixels once on the card; another cache (another
// window's) and a new texture limit decode them again for their upload, and let them go after it.
TEST_F(WindowTest, PixelsThatCanBeDecodedAgainGoOnceOnTheCard) {
    auto opened = Window::open();
    ASSERT_TRUE(opened.window) << opened.error;
    auto t = std::make_shared<platform::Texture>();
    t->width = t->height = 4;
    t->pixels.assign(64, 120);
    int reloads = 0;
    t->reload = [&reloads] {
        ++reloads;
        return std::vector<std::uint8_t>(64, 120);
    };
    auto texel = [](unsigned name) {
        std::vector<std::uint8_t> back(64);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
        return back[0];
    };
    platform::GlTextureCache cache;
    const unsigned name = cache.get(t);
    EXPECT_TRUE(t->pixels.empty());
    EXPECT_EQ(texel(name), 120);
    EXPECT_EQ(cache.get(t), name);  // drawn again: nothing decoded
    EXPECT_EQ(reloads, 0);
    {
        platform::GlTextureCache other;
        const unsigned again = other.get(t);
        EXPECT_NE(again, other.white());
        EXPECT_EQ(texel(again), 120);
        EXPECT_EQ(reloads, 1);
    }
    cache.set_texture_limit(1);
    EXPECT_EQ(uploaded_size(cache.get(t)), std::make_pair(2, 2));
    EXPECT_EQ(reloads, 2);
    EXPECT_TRUE(t->pixels.empty());

    // a decode that fails keeps what the card had, and is not tried again every frame
    t->reload = [&reloads] {
        ++reloads;
        return std::vector<std::uint8_t>{};
    };
    cache.set_texture_limit(0);
    cache.get(t);
    cache.get(t);
    EXPECT_EQ(reloads, 3);
}

// What a new scene's first frame draws is decoded on the workers, once: a picture drawn while a
// worker decodes it waits for the worker's pixels; one that turned out to be off the screen is let
// go, unless it was also prefetched for itself.
TEST_F(WindowTest, PicturesWantedSoonAreDecodedOnceAndThoseLeftOffAreLetGo) {
    auto opened = Window::open();
    ASSERT_TRUE(opened.window) << opened.error;
    std::atomic<int> decodes[3] = {0, 0, 0};
    std::atomic<bool> first_begun = false;
    std::vector<std::shared_ptr<platform::Texture>> t;
    for (int i = 0; i < 3; ++i) {
        auto texture = std::make_shared<platform::Texture>();
        texture->width = texture->height = 4;
        texture->revision = 1;
        texture->reload = [&, i] {
            if (i == 0) {
                first_begun = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ++decodes[i];
            return std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(70 + i));
        };
        t.push_back(texture);
    }
    // puts on the card what the workers bring back until no job is left; how many it uploaded
    auto upload_all = [&](platform::GlTextureCache& cache) {
        int uploaded = 0;
        for (int i = 0; i < 400 && cache.prefetches_waiting() > 0; ++i) {
            uploaded += cache.upload_prefetched(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return cache.prefetches_waiting() == 0 ? uploaded : -1;
    };
    platform::GlTextureCache cache;
    cache.decode_soon({t[0], t[1]});
    while (!first_begun) std::this_thread::yield();
    const unsigned name = cache.get(t[0]);  // drawn while the worker decodes it
    EXPECT_EQ(decodes[0], 1);
    std::vector<std::uint8_t> back(64);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back[0], 70);

    cache.prefetch(t[2]);
    cache.decode_soon({t[2]});
    cache.decode_soon({});  // the scene started: nothing of these on the screen
    EXPECT_EQ(upload_all(cache), 1);  // the one prefetched for itself
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(decodes[0], 1);
    EXPECT_EQ(decodes[2], 1);
    cache.get(t[1]);  // drawn after all: decoded now
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_LE(decodes[1], 2);
}

// The smaller copies go to the card as the driver would make them: every level of a texture, read
// back, is what glGenerateMipmap (the eager start's way) gives for the same pixels.
TEST_F(WindowTest, MipmapsMadeHereMatchTheDriversOwn) {
    auto opened = Window::open();
    ASSERT_TRUE(opened.window) << opened.error;
    auto t = std::make_shared<platform::Texture>();
    t->width = 16;
    t->height = 8;
    for (int i = 0; i < 16 * 8 * 4; ++i) t->pixels.push_back(static_cast<std::uint8_t>((i * 37 + i / 64 * 11) % 256));
    auto levels_of = [&](unsigned name) {
        std::vector<std::vector<std::uint8_t>> out;
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int level = 0, w = 16, h = 8; level < 5; ++level, w = std::max(1, w / 2), h = std::max(1, h / 2)) {
            out.emplace_back(static_cast<std::size_t>(w) * h * 4);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.back().data());
        }
        return out;
    };
    platform::GlTextureCache ours;
    const auto made_here = levels_of(ours.get(t));
    platform::settings::set("startup", "eager");
    platform::GlTextureCache drivers;
    platform::settings::unset("startup");
    const auto by_driver = levels_of(drivers.get(t));
    for (std::size_t level = 0; level < made_here.size(); ++level) {
        SCOPED_TRACE(level);
        ASSERT_EQ(made_here[level].size(), by_driver[level].size());
        for (std::size_t i = 0; i < made_here[level].size(); ++i)
            ASSERT_LE(std::abs(made_here[level][i] - by_driver[level][i]), 1) << "byte " << i;
    }
    EXPECT_NE(made_here[1], made_here[0]);  // the levels are smaller pictures, not the first one again
}

// Each level halves each side (an odd side's last row or column left out, a side of one stays one),
// each pixel the mean of the 2 x 2 block it covers.
TEST(HalfSize, MeansOfTwoByTwoBlocks) {
    struct Case {
        int w, h;
        std::vector<int> pixels;  // one channel
        int want_w, want_h;
        std::vector<int> want;
    };
    const Case cases[] = {
        {4, 2, {0, 40, 100, 101, 80, 120, 102, 103}, 2, 1, {60, 102}},
        {3, 3, {10, 20, 99, 30, 40, 99, 99, 99, 99}, 1, 1, {25}},
        {1, 4, {0, 10, 20, 30}, 1, 2, {5, 25}},
        {1, 1, {77}, 1, 1, {77}},
    };
    for (const auto& c : cases) {
        platform::Texture t;
        t.format = platform::PixelFormat::alpha8;
        t.width = c.w;
        t.height = c.h;
        t.pixels.assign(c.pixels.begin(), c.pixels.end());
        const auto half = platform::half_size(t);
        EXPECT_EQ(half.width, c.want_w);
        EXPECT_EQ(half.height, c.want_h);
        EXPECT_EQ(std::vector<int>(half.pixels.begin(), half.pixels.end()), c.want) << c.w << " x " << c.h;
    }
}

// Each pixel is the mean of its block; colours count by their alpha, so a clear neighbour does
// not darken an edge; a side never shrinks below one pixel.
TEST(ShrinkTexture, BoxMeansWeightedByAlpha) {
    platform::Texture t;
    t.width = 4;
    t.height = 2;
    // left block: four opaque greys 0, 40, 80, 120; right block: one opaque red, three clear black
    t.pixels = {0,  0,  0,  255, 40,  40,  40,  255, 255, 0, 0, 255, 0, 0, 0, 0,
                80, 80, 80, 255, 120, 120, 120, 255, 0,   0, 0, 0,   0, 0, 0, 0};
    const auto half = platform::shrink_texture(t, 1);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    EXPECT_EQ(std::vector<int>(half.pixels.begin(), half.pixels.end()),
              (std::vector<int>{60, 60, 60, 255, 255, 0, 0, 64}));
    const auto tiny = platform::shrink_texture(t, 5);
    EXPECT_EQ(tiny.width, 1);
    EXPECT_EQ(tiny.height, 1);
    EXPECT_EQ(tiny.pixels.size(), 4u);
    EXPECT_EQ(platform::shrink_texture(t, 0).pixels, t.pixels);
}

}  // namespace
