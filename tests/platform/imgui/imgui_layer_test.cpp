#include "platform/imgui/imgui_layer.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL_opengl.h>

#include <cmath>
#include <cstdint>

#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/imgui/imgui_gui_backend.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/window/gl_texture_cache.h"
#include "platform/window/window.h"
#include "support/widget_window.h"

namespace {

using namespace platform;

constexpr int W = 320, H = 240;

struct Rgb {
    int r, g, b;
};

// A window, its texture cache and layer, and an engine on the simulated clock whose screen is the
// window's drawable, with one canvas at scale 1.
class ImGuiLayerTest : public ::testing::Test, protected test_support::WidgetWindow {
protected:
    void SetUp() override {
        const std::string error = open_widget_window(W, H, 1.0 / 60.0);
        ASSERT_TRUE(error.empty()) << error;
        canvas = &create_ui_object(*engine, "Canvas");
        canvas->add_component<Canvas>();
    }
    void TearDown() override { close_widget_window(); }

    // Covers screen pixels (x, y) to (x + w, y + h), from the lower-left.
    GameObject& widget(const std::string& name, float x, float y, float w, float h) {
        GameObject& o = create_ui_object(*engine, name, canvas);
        auto& rt = rect_transform_of(o);
        rt.set_anchors({0, 0}, {0, 0});
        rt.set_pivot({0.5f, 0.5f});
        rt.set_size_delta({w, h});
        rt.set_anchored_position({x + w / 2, y + h / 2});
        return o;
    }
    Image& image(const std::string& name, float x, float y, float w, float h, Color c) {
        auto& img = widget(name, x, y, w, h).add_component<Image>();
        img.set_color(c);
        return img;
    }
    Text& text(const std::string& name, float x, float y, float w, float h, std::string s, int size = 24) {
        auto& t = widget(name, x, y, w, h).add_component<Text>();
        t.set_text(std::move(s));
        t.set_font_size(size);
        return t;
    }

    // One whole frame: engine step between begin and the widgets, as the loop does it.
    void frame() { pixels = widget_frame(); }
    // The pixel at (x, y) from the lower-left, as the widgets measure.
    Rgb at(int x, int y) const {
        const auto* p = pixels.pixels.data() + (static_cast<std::size_t>(H - 1 - y) * W + x) * 4;
        return {p[0], p[1], p[2]};
    }
    // Lit pixels (any channel over 60) in a screen rectangle from the lower-left.
    int lit(int x0, int y0, int x1, int y1, float* mean_x = nullptr) const {
        int n = 0;
        double sx = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, H); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, W); ++x) {
                Rgb c = at(x, y);
                if (c.r > 60 || c.g > 60 || c.b > 60) {
                    ++n;
                    sx += x;
                }
            }
        if (mean_x) *mean_x = n ? static_cast<float>(sx / n) : -1;
        return n;
    }
    int lit_all() const { return lit(0, 0, W, H); }

    static bool near(Rgb c, Rgb want, int tolerance = 6) {
        return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
               std::abs(c.b - want.b) <= tolerance;
    }

    GameObject* canvas = nullptr;
    Texture pixels;
};

#define EXPECT_RGB(c, ...) \
    EXPECT_TRUE(near(c, Rgb{__VA_ARGS__})) << #c << " = " << c.r << "," << c.g << "," << c.b

TEST_F(ImGuiLayerTest, ImagesDrawAtTheirCornersWithFillsTexturesAndGroupAlpha) {
    image("plain", 10, 10, 40, 30, {1, 0, 0, 1});
    auto& turned = image("turned", 80, 10, 40, 40, {0, 1, 0, 1});
    turned.transform().set_local_euler_angles({0, 0, 45});
    auto& half = image("half", 150, 10, 60, 20, {0, 0, 1, 1});
    half.set_type(Image::Type::filled);
    half.set_fill_method(Image::FillMethod::horizontal);
    half.set_fill_amount(0.5f);
    auto& ring = image("ring", 230, 10, 60, 60, {1, 1, 0, 1});
    ring.set_type(Image::Type::filled);
    ring.set_fill_method(Image::FillMethod::radial_360);
    ring.set_fill_amount(0.25f);  // from the bottom, clockwise: the lower-left quarter

    // a texture red above, blue below: rows are kept from the top
    auto tex = std::make_shared<Texture>();
    tex->width = tex->height = 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tex->pixels.insert(tex->pixels.end(),
                               {std::uint8_t(y < 4 ? 255 : 0), 0, std::uint8_t(y < 4 ? 0 : 255), 255});
    image("pictured", 10, 100, 40, 40, {1, 1, 1, 1}).set_picture(Picture::of_texture(tex));
    // a picture cut from the texture's lower half only
    auto lower = std::make_shared<Picture>();
    lower->texture = tex;
    lower->rect = {0, 0, 8, 4};
    image("cut", 60, 100, 40, 40, {1, 1, 1, 1}).set_picture(lower);
    auto& raw = widget("raw", 110, 100, 40, 40).add_component<RawImage>();
    raw.set_texture(tex);
    raw.set_uv_rect({0, 0.5f, 1, 0.5f});  // the upper half

    // nine cells: a green frame two texels wide around red; the frame keeps its two pixels
    auto framed = std::make_shared<Texture>();
    framed->width = framed->height = 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool edge = x < 2 || y < 2 || x > 5 || y > 5;
            framed->pixels.insert(framed->pixels.end(),
                                  {std::uint8_t(edge ? 0 : 255), std::uint8_t(edge ? 255 : 0), 0, 255});
        }
    auto sliced_picture = Picture::of_texture(framed);
    sliced_picture->border = {2, 2, 2, 2};
    auto& sliced = image("sliced", 210, 100, 80, 40, {1, 1, 1, 1});
    sliced.set_picture(sliced_picture);
    sliced.set_type(Image::Type::sliced);

    GameObject& faded = widget("faded", 160, 100, 40, 40);
    faded.add_component<CanvasGroup>().set_alpha(0.5f);
    GameObject& inside = create_ui_object(*engine, "inside", &faded);
    rect_transform_of(inside).set_anchors({0, 0}, {1, 1});  // the parent's rectangle
    rect_transform_of(inside).set_size_delta({0, 0});
    inside.add_component<Image>();

    frame();
    EXPECT_RGB(at(30, 25), 255, 0, 0);
    EXPECT_RGB(at(5, 25), 0, 0, 0);
    EXPECT_RGB(at(55, 25), 0, 0, 0);
    EXPECT_RGB(at(30, 45), 0, 0, 0);
    // turned 45 degrees: a diamond about (100, 30); its bounding box's corner is empty, a point past
    // its unturned edge along the axis is lit
    EXPECT_RGB(at(100, 30), 0, 255, 0);
    EXPECT_RGB(at(83, 13), 0, 0, 0);
    EXPECT_RGB(at(100, 52), 0, 255, 0);
    EXPECT_RGB(at(150 + 15, 20), 0, 0, 255);
    EXPECT_RGB(at(150 + 45, 20), 0, 0, 0);
    EXPECT_RGB(at(230 + 15, 10 + 15), 255, 255, 0);
    EXPECT_RGB(at(230 + 45, 10 + 15), 0, 0, 0);
    EXPECT_RGB(at(230 + 15, 10 + 45), 0, 0, 0);
    EXPECT_RGB(at(30, 130), 255, 0, 0);
    EXPECT_RGB(at(30, 110), 0, 0, 255);
    EXPECT_RGB(at(80, 130), 0, 0, 255);
    EXPECT_RGB(at(80, 110), 0, 0, 255);
    EXPECT_RGB(at(130, 110), 255, 0, 0);
    EXPECT_TRUE(near(at(180, 120), {128, 128, 128}, 3));
    EXPECT_RGB(at(210, 120), 0, 255, 0);
    // stretched, these two would still show the frame's green
    EXPECT_RGB(at(222, 120), 255, 0, 0);
    EXPECT_RGB(at(250, 108), 255, 0, 0);
    EXPECT_RGB(at(250, 101), 0, 255, 0);  // white at half alpha over black
}

TEST_F(ImGuiLayerTest, TextsInEveryScriptPutGlyphsInsideTheirRectangle) {
    const char* words[] = {"Victory", "Победа", "胜利", "勝利", "승리"};
    std::vector<Text*> texts;
    for (int i = 0; i < 5; ++i)
        texts.push_back(
            &text(std::string("t") + std::to_string(i), 10, 200 - 40.f * i, 150, 36, words[i], 28));
    frame();  // the Cyrillic and CJK glyphs are asked for here and in the atlas from the next frame on
    const auto builds = layer->fonts().builds();
    EXPECT_TRUE(layer->fonts().needs_rebuild());
    frame();
    EXPECT_EQ(layer->fonts().builds(), builds + 1);
    EXPECT_EQ(layer->fonts().extra_code_points(), 11u);  // Победа's six letters, 胜 利 勝 승 리
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(words[i]);
        EXPECT_TRUE(layer->fonts().covers(words[i]));
        const int y = 200 - 40 * i;
        EXPECT_GT(lit(10, y, 160, y + 36), 40);
    }
    EXPECT_EQ(lit_all(), lit(10, 40, 160, 236));  // nothing outside the rectangles

    // the same text left, centred, right: its glyphs move right
    float left = 0, centred = 0, right = 0;
    lit(10, 200, 160, 236, &left);
    texts[0]->set_alignment(TextAnchor::upper_center);
    frame();
    lit(10, 200, 160, 236, &centred);
    texts[0]->set_alignment(TextAnchor::upper_right);
    frame();
    lit(10, 200, 160, 236, &right);
    EXPECT_GT(centred, left + 20);
    EXPECT_GT(right, centred + 20);

    // a long text wraps inside the width and runs below a short rectangle
    for (auto* t : texts) t->set_text("");
    text("long", 200, 150, 100, 30, "one two three four five six", 20);
    frame();
    EXPECT_EQ(lit(0, 0, 200, H), 0);
    EXPECT_EQ(lit(300, 0, W, H), 0);
    EXPECT_GT(lit(200, 150, 300, 180), 0);
    EXPECT_GT(lit(200, 100, 300, 150), 0);  // upper-left anchored: overflow goes down
}

// Where pixels of one kind lie in a screen rectangle: how many, their mean and their extent.
struct Spread {
    int n = 0;
    float mean_x = 0, mean_y = 0;
    int min_x = 1 << 20, max_x = -1, min_y = 1 << 20, max_y = -1;
};

TEST_F(ImGuiLayerTest, TextsDrawTheirOutlineAroundAndTheirShadowBesideTheGlyphs) {
    image("ground", 0, 0, W, H, {0.5f, 0.5f, 0.5f, 1});  // mid grey: white glyphs light, black ones dark
    Text& word = text("word", 40, 80, 240, 80, "Winter", 56);
    word.set_alignment(TextAnchor::middle_center);
    const auto spread = [&](auto keep) {
        Spread s;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!keep(at(x, y))) continue;
                ++s.n;
                s.mean_x += static_cast<float>(x);
                s.mean_y += static_cast<float>(y);
                s.min_x = std::min(s.min_x, x), s.max_x = std::max(s.max_x, x);
                s.min_y = std::min(s.min_y, y), s.max_y = std::max(s.max_y, y);
            }
        if (s.n) s.mean_x /= static_cast<float>(s.n), s.mean_y /= static_cast<float>(s.n);
        return s;
    };
    const auto dark = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 40; };
    const auto light = [](Rgb c) { return c.r > 215 && c.g > 215 && c.b > 215; };

    frame();
    const Spread glyphs = spread(light);
    EXPECT_GT(glyphs.n, 300);
    EXPECT_EQ(spread(dark).n, 0);  // no effect: nothing but the white glyphs on the grey

    // an outline 3 units wide: black all around the glyphs, the glyphs themselves still white
    word.set_effect({TextEffect::Kind::outline, {0, 0, 0, 1}, {3, 3}});
    frame();
    const Spread ring = spread(dark);
    EXPECT_GT(ring.n, glyphs.n / 2);
    EXPECT_NEAR(spread(light).n, glyphs.n, glyphs.n / 5);  // their soft edges now go dark
    for (const auto& [outer, inner] : {std::pair{ring.min_x, glyphs.min_x}, {ring.min_y, glyphs.min_y}})
        EXPECT_NEAR(outer, inner - 3, 1.5);
    for (const auto& [outer, inner] : {std::pair{ring.max_x, glyphs.max_x}, {ring.max_y, glyphs.max_y}})
        EXPECT_NEAR(outer, inner + 3, 1.5);

    // a shadow 4 units right and 4 down: the dark copy lies beside the glyphs, not around them
    word.set_effect({TextEffect::Kind::shadow, {0, 0, 0, 1}, {4, -4}});
    frame();
    const Spread shadow = spread(dark);
    EXPECT_GT(shadow.n, glyphs.n / 4);
    EXPECT_GT(shadow.mean_x, glyphs.mean_x + 2);
    EXPECT_LT(shadow.mean_y, glyphs.mean_y - 2);
    EXPECT_NEAR(shadow.max_x, glyphs.max_x + 4, 1.5);
    EXPECT_NEAR(shadow.min_y, glyphs.min_y - 4, 1.5);

    // the effect fades with the text
    word.set_color({1, 1, 1, 0.5f});
    frame();
    EXPECT_EQ(spread(dark).n, 0);
}

// Synthetic SDL events, in window points (the drawable is as large here).
SDL_Event mouse_event(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// Draws through Gui from on_gui, as the debug menus do.
struct GuiProbe : ComponentOf<GuiProbe> {
    std::function<void(Gui&)> draw;
    void on_gui(Gui& gui) override { draw(gui); }
};

TEST_F(ImGuiLayerTest, GuiItemsTakeThePointerAndTheKeyboard) {
    Gui gui(layer->gui_backend());
    engine->set_gui(&gui);
    int clicks = 0;
    std::string typed = "ab";
    Rect window_rect{150, 20, 120, 100};
    auto& probe = create_ui_object(*engine, "probe").add_component<GuiProbe>();
    probe.draw = [&](Gui& g) {
        if (g.button({20, 20, 80, 30}, "Press")) ++clicks;
        typed = g.text_field({20, 70, 100, 30}, typed, 0);
        window_rect = g.window(
            7, window_rect,
            [&] {
                g.label({10, 40, 100, 20}, "inside");
            },
            "Win", Rect{0, 0, 120, 25});
    };
    auto send = [&](Uint32 type, int x, int y) { return layer->process_event(mouse_event(type, x, y)); };

    frame();
    EXPECT_GT(lit(20, H - 50, 100, H - 20), 100);   // the button's background
    EXPECT_FALSE(send(SDL_MOUSEMOTION, 200, 200));  // empty screen: the game's
    EXPECT_TRUE(send(SDL_MOUSEMOTION, 60, 35));
    frame();
    EXPECT_TRUE(send(SDL_MOUSEBUTTONDOWN, 60, 35));
    frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(send(SDL_MOUSEBUTTONUP, 60, 35));
    frame();
    EXPECT_EQ(clicks, 1);
    frame();
    EXPECT_EQ(clicks, 1);

    // a press and release over empty screen stays the game's, and clicks nothing
    EXPECT_FALSE(send(SDL_MOUSEBUTTONDOWN, 100, 200));
    EXPECT_FALSE(send(SDL_MOUSEBUTTONUP, 100, 200));
    frame();
    EXPECT_EQ(clicks, 1);

    // typing into the field once it has the keyboard
    send(SDL_MOUSEBUTTONDOWN, 60, 85);
    frame();
    send(SDL_MOUSEBUTTONUP, 60, 85);
    frame();
    SDL_Event key{};
    key.type = SDL_TEXTINPUT;
    std::snprintf(key.text.text, sizeof key.text.text, "%s", "Пр");
    EXPECT_TRUE(layer->process_event(key));
    frame();
    EXPECT_EQ(typed, "abПр");

    // dragging the window by its title bar moves it with the pointer
    send(SDL_MOUSEMOTION, 200, 30);
    frame();
    send(SDL_MOUSEBUTTONDOWN, 200, 30);
    frame();
    send(SDL_MOUSEMOTION, 180, 60);
    frame();
    send(SDL_MOUSEBUTTONUP, 180, 60);
    frame();
    EXPECT_FLOAT_EQ(window_rect.x, 130);
    EXPECT_FLOAT_EQ(window_rect.y, 50);
    EXPECT_TRUE(send(SDL_MOUSEMOTION, 140, 140));  // over the moved window
    EXPECT_FALSE(send(SDL_MOUSEMOTION, 265, 25));  // where it was
}

}  // namespace

namespace {

// A plain opaque image over the whole screen hides what lies under it; anything less does not.
TEST_F(ImGuiLayerTest, OnlyAPlainOpaqueUprightImageOverTheWholeScreenCoversIt) {
    struct Case {
        const char* what;
        float x, y, w, h, alpha, turn;
        bool picture, covers;
    };
    const Case cases[] = {
        {"the whole screen", 0, 0, W, H, 1, 0, false, true},
        {"beyond it", -10, -10, W + 20, H + 20, 1, 0, false, true},
        {"all but a strip", 0, 0, W - 2, H, 1, 0, false, false},
        {"see-through", 0, 0, W, H, 0.95f, 0, false, false},
        {"a picture, which may be clear in places", 0, 0, W, H, 1, 0, true, false},
        {"turned", 0, 0, W, H, 1, 10, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& cover = image(c.what, c.x, c.y, c.w, c.h, {0.1f, 0.1f, 0.1f, c.alpha});
        cover.transform().set_local_euler_angles({0, 0, c.turn});
        if (c.picture) {
            auto picture = std::make_shared<Picture>();
            picture->rect = {0, 0, 4, 4};
            cover.set_picture(picture);
        }
        frame();
        EXPECT_EQ(layer->screen_covered(*engine), c.covers);
        engine->destroy(cover.game_object());
        frame();
        EXPECT_FALSE(layer->screen_covered(*engine));
    }
}

}  // namespace
