#include "platform/imgui/imgui_layer.h"

#include <SDL2/SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <malloc.h>

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <stdexcept>
#include <unordered_set>

#include "platform/base/startup_mode.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/imgui/font_set.h"
#include "platform/imgui/imgui_gui_backend.h"
#include "platform/imgui/widget_painter.h"
#include "platform/resources/resources.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/window/gl_texture_cache.h"
#include "platform/window/window.h"

namespace platform {

namespace {

// Whether the graphic's rectangle, as laid out on the screen, reaches into [left, right] x [bottom, top].
bool overlaps(const Graphic& g, float left, float right, float bottom, float top) {
    const auto c = g.rect_transform().world_corners();
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return x1 >= left && x0 <= right && y1 >= bottom && y0 <= top;
}

int button_index(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// Makes the layer's context current for a call and puts the caller's back after it.
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(context);
    }
    ~ContextScope() { ImGui::SetCurrentContext(previous_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* previous_;
};

}  // namespace

LayerFonts::LayerFonts() : atlas_(std::make_unique<ImFontAtlas>()), fonts_(std::make_unique<FontSet>(*atlas_)) {}

LayerFonts::~LayerFonts() = default;

ImGuiLayer::ImGuiLayer(Window& window, GlTextureCache& textures, std::unique_ptr<LayerFonts> fonts)
    : window_(window), textures_(textures) {
    if (fonts) atlas_ = std::move(fonts->atlas_);
    context_ = ImGui::CreateContext(atlas_.get());
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the interface keeps no files of its own
    io.LogFilename = nullptr;
    fonts_ = fonts ? std::move(fonts->fonts_) : std::make_unique<FontSet>(*io.Fonts);
    // The earlier way built the atlas of the base ranges here, and again once texts were asked for;
    // now the first build waits for them (build_fonts, or the first frame).
    if (eager_startup()) fonts_->rebuild_if_needed();
    window_.make_current();
    ImGui_ImplSDL2_InitForOpenGL(window_.sdl_window(), window_.gl_context());
    ImGui_ImplOpenGL3_Init("#version 330 core");
    // The back end makes its font texture as RGBA, four bytes a pixel of an atlas that is white
    // everywhere: it makes it here from a small stand-in atlas, and ours goes to the card as one
    // byte a pixel (upload_fonts).
    {
        ImFontAtlas stand_in;
        ImFontAtlas* ours = io.Fonts;
        io.Fonts = &stand_in;
        ImGui_ImplOpenGL3_CreateDeviceObjects();
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        io.Fonts = ours;
    }
    if (eager_startup()) upload_fonts();
    gui_ = std::make_unique<ImGuiGuiBackend>(*fonts_, textures_);
    painter_ = std::make_unique<WidgetPainter>(*fonts_, textures_);
}

ImGuiLayer::~ImGuiLayer() {
    ImGui::SetCurrentContext(context_);
    if (in_frame_) ImGui::EndFrame();
    if (font_texture_) glDeleteTextures(1, &font_texture_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
    fonts_.reset();  // before the atlas it builds into
}

void ImGuiLayer::upload_fonts() {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const bool heavy = heavy_font_atlas();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    if (heavy)
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    else
        atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    GLint last_texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &last_texture);
    if (!font_texture_) glGenTextures(1, &font_texture_);
    glBindTexture(GL_TEXTURE_2D, font_texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (heavy) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
        // coverage reads as white with that alpha, as an RGBA atlas does
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last_texture));
    atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(font_texture_)));
    if (!heavy) {
        atlas.ClearTexData();  // the card has it; the glyphs' places stay in the atlas
        ::malloc_trim(0);      // the atlas's pixels and the fonts' bytes were large blocks
    }
}

void ImGuiLayer::build_fonts() {
    ContextScope scope(context_);
    // an atlas built ahead is not on the card yet
    if (fonts_->rebuild_if_needed() || !font_texture_) upload_fonts();
}

FontSet& ImGuiLayer::fonts() { return *fonts_; }
GuiBackend& ImGuiLayer::gui_backend() { return *gui_; }
ImGuiGuiBackend& ImGuiLayer::imgui_gui_backend() { return *gui_; }

void ImGuiLayer::take_pointer(int x, int y) {
    const float sx = window_.width() > 0 ? static_cast<float>(window_.screen_width()) / window_.width() : 1.f;
    const float sy =
        window_.height() > 0 ? static_cast<float>(window_.screen_height()) / window_.height() : 1.f;
    pointer_x_ = static_cast<float>(x) * sx;
    pointer_y_ = static_cast<float>(y) * sy;
    pointer_known_ = true;
}

bool ImGuiLayer::process_event(const SDL_Event& event) {
    ContextScope scope(context_);
    const auto ours = [&](Uint32 window_id) { return window_id == 0 || window_id == window_.id(); };
    switch (event.type) {
        case SDL_MOUSEMOTION:
            if (!ours(event.motion.windowID)) return false;
            take_pointer(event.motion.x, event.motion.y);
            return captured_ || gui_->covers(pointer_x_, pointer_y_);
        case SDL_MOUSEBUTTONDOWN: {
            if (!ours(event.button.windowID)) return false;
            take_pointer(event.button.x, event.button.y);
            const bool over = gui_->covers(pointer_x_, pointer_y_);
            if (const int i = button_index(event.button.button); i >= 0) {
                changes_[i].push_back(true);
                if (i == 0) captured_ = over;
            }
            return over;
        }
        case SDL_MOUSEBUTTONUP: {
            if (!ours(event.button.windowID)) return false;
            take_pointer(event.button.x, event.button.y);
            // the release belongs to whoever took the press
            bool took = gui_->covers(pointer_x_, pointer_y_);
            if (const int i = button_index(event.button.button); i >= 0) {
                changes_[i].push_back(false);
                if (i == 0) {
                    took = captured_;
                    captured_ = false;
                }
            }
            return took;
        }
        case SDL_MOUSEWHEEL: {
            if (!ours(event.wheel.windowID)) return false;
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
            wheel_ += static_cast<float>(event.wheel.y) * flip;
            wheel_h_ += static_cast<float>(event.wheel.x) * flip;
            return pointer_known_ && gui_->covers(pointer_x_, pointer_y_);
        }
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ImGui_ImplSDL2_ProcessEvent(&event);
            return gui_->text_field_active();
        case SDL_WINDOWEVENT:
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.window.event == SDL_WINDOWEVENT_LEAVE && !captured_) pointer_known_ = false;
            return false;
        default:
            return false;
    }
}

void ImGuiLayer::begin_frame() {
    if (in_frame_) throw std::logic_error("ImGuiLayer::begin_frame: the previous frame was not ended");
    ImGui::SetCurrentContext(context_);
    if (fonts_->rebuild_if_needed()) upload_fonts();
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();

    // Everything is laid out in the window's screen pixels, the unit of Gui's rectangles and of the
    // widgets; the back end scales them to the drawable.
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize =
        ImVec2(static_cast<float>(window_.screen_width()), static_cast<float>(window_.screen_height()));
    io.DisplayFramebufferScale = ImVec2(window_.screen_scale(), window_.screen_scale());
    io.MousePos = pointer_known_ ? ImVec2(pointer_x_, pointer_y_) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (int i = 0; i < 3; ++i) {
        if (!changes_[i].empty()) {
            down_[i] = changes_[i].front();
            changes_[i].pop_front();
        }
        io.MouseDown[i] = down_[i];
    }
    io.MouseWheel = wheel_;
    io.MouseWheelH = wheel_h_;
    wheel_ = wheel_h_ = 0;

    ImGui::NewFrame();
    gui_->set_frame_open(true);
    in_frame_ = true;
}

int ImGuiLayer::prepare(Engine& engine, bool upload_now) {
    const std::uint64_t before = textures_.uploads();
    // Ahead of time, only what lies within half a screen of the screen: a carousel's cards further
    // away come as it moves towards them (the next call), and a picture drawn sooner is put on the
    // card as it is drawn.
    const auto* events = engine.find_system<EventSystem>();
    const Vec2 screen = events ? events->screen_size() : Vec2{0, 0};
    auto near_screen = [&](const Graphic& g) {
        if (upload_now || screen.x <= 0 || screen.y <= 0) return true;
        // half a screen beyond each edge: a carousel's neighbours, a screen away, are in it
        return overlaps(g, -screen.x / 2, 1.5f * screen.x, -screen.y / 2, 1.5f * screen.y);
    };
    std::unordered_set<const Texture*> shown;
    auto take = [&](const std::shared_ptr<const Texture>& texture, bool near) {
        if (!texture) return;
        shown.insert(texture.get());
        if (upload_now)
            textures_.get(texture);
        else if (near)
            textures_.prefetch(texture);
    };
    for (Scene* scene : engine.open_scenes())
        for (GameObject* root : scene->root_objects()) {
            root->for_each_component_in_children<Image>(
                [&](Image& image) {
                    if (image.picture()) take(image.picture()->texture, near_screen(image));
                },
                true);
            root->for_each_component_in_children<RawImage>(
                [&](RawImage& raw) {
                    if (raw.texture()) take(raw.texture(), near_screen(raw));
                },
                true);
        }
    // pictures loaded for the scene that no image shows yet: those its panels swap in later (a lost
    // run's badges, a switch turned on)
    engine.resources().assets().for_each<const Texture>([&](const std::shared_ptr<const Texture>& texture) {
        if (!shown.count(texture.get())) take(texture, true);
    });
    return static_cast<int>(textures_.uploads() - before);
}

void ImGuiLayer::decode_shown_soon(Engine& engine) {
    const auto* events = engine.find_system<EventSystem>();
    if (!events) return;
    const Vec2 screen = events->screen_size();
    auto on_screen = [&](const Graphic& g) {
        if (!g.is_active_and_enabled()) return false;
        return overlaps(g, 0, screen.x, 0, screen.y);
    };
    std::vector<std::shared_ptr<const Texture>> shown;
    for (Scene* scene : engine.open_scenes())
        for (GameObject* root : scene->root_objects()) {
            root->for_each_component_in_children<Image>([&](Image& image) {
                if (image.picture() && on_screen(image)) shown.push_back(image.picture()->texture);
            });
            root->for_each_component_in_children<RawImage>([&](RawImage& raw) {
                if (raw.texture() && on_screen(raw)) shown.push_back(raw.texture());
            });
        }
    textures_.decode_soon(shown);
}

bool ImGuiLayer::screen_covered(Engine& engine) const {
    const auto* events = engine.find_system<EventSystem>();
    if (!events) return false;
    const Vec2 screen = events->screen_size();
    for (const Graphic* g : events->graphics_in_draw_order()) {
        const auto* image = dynamic_cast<const Image*>(g);
        if (!image || image->picture() || image->color().a < 1 || image->group_alpha() < 1) continue;
        const auto c = g->rect_transform().world_corners();  // lower-left, upper-left, upper-right, lower-right
        const bool upright = c[0].x == c[1].x && c[2].x == c[3].x && c[0].y == c[3].y && c[1].y == c[2].y;
        if (upright && std::min(c[0].x, c[2].x) <= 0 && std::max(c[0].x, c[2].x) >= screen.x &&
            std::min(c[0].y, c[1].y) <= 0 && std::max(c[0].y, c[1].y) >= screen.y)
            return true;
    }
    return false;
}

void ImGuiLayer::draw_widgets(Engine& engine) {
    if (auto* events = engine.find_system<EventSystem>()) draw_widgets(*events);
}

void ImGuiLayer::draw_widgets(EventSystem& events) {
    if (!in_frame_) throw std::logic_error("ImGuiLayer::draw_widgets outside begin_frame/end_frame");
    ImGui::SetCurrentContext(context_);
    painter_->paint(events, *ImGui::GetBackgroundDrawList());
}

void ImGuiLayer::discard_frame() { close_frame(false); }

void ImGuiLayer::end_frame() { close_frame(true); }

void ImGuiLayer::close_frame(bool render) {
    if (!in_frame_) throw std::logic_error("ImGuiLayer: a frame ended without begin_frame");
    ImGui::SetCurrentContext(context_);
    gui_->set_frame_open(false);
    in_frame_ = false;
    if (!render) {
        ImGui::EndFrame();
        return;
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace platform
