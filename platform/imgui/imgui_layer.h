#pragma once
// The interface in the window, drawn through Dear ImGui: the engine's widgets (images, texts, raw
// images of every canvas) and the immediate-mode items of `platform::Gui` (debug menus, the log
// console, the ad screen). One per window; owns its own ImGui context and the SDL2 + OpenGL3 back
// ends. Main thread only; the window's context must be current.
//
// A frame, in the loop's order:
//     while (SDL_PollEvent(&e)) if (!layer.process_event(e)) feed_the_game(e);
//     layer.begin_frame();          // on_gui calls of this frame draw into it
//     engine.step();                // Gui gui(layer.gui_backend()); engine.set_gui(&gui)
//     draw_3d_view();
//     layer.draw_widgets(engine);   // under Gui's items
//     layer.end_frame();            // into the current framebuffer
//     window.swap();
#include <deque>
#include <memory>

#include "platform/gui/gui_backend.h"
#include "platform/imgui/font_set.h"

union SDL_Event;
struct ImGuiContext;

namespace platform {

class Engine;
class EventSystem;
class GlTextureCache;
class ImGuiGuiBackend;
class Window;
class WidgetPainter;

// The interface's fonts made before its layer, so that their atlas can be built on another thread
// (one at a time: the start builds it on a worker while the window opens) and handed to the layer.
class LayerFonts {
public:
    LayerFonts();
    ~LayerFonts();
    LayerFonts(const LayerFonts&) = delete;
    LayerFonts& operator=(const LayerFonts&) = delete;
    FontSet& fonts() { return *fonts_; }

private:
    friend class ImGuiLayer;
    std::unique_ptr<ImFontAtlas> atlas_;
    std::unique_ptr<FontSet> fonts_;
};

class ImGuiLayer {
public:
    // `window` and `textures` must outlive the layer. `fonts`: those made (and maybe built) ahead;
    // null: the layer makes its own.
    ImGuiLayer(Window& window, GlTextureCache& textures, std::unique_ptr<LayerFonts> fonts = nullptr);
    ~ImGuiLayer();
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;

    // Feeds one SDL event to Dear ImGui. True when the interface drawn through `Gui` takes it (the
    // pointer is over an item drawn through Gui in the last frame, or a text field has the keyboard),
    // so the game must not see it. Over the game's own widgets it is false: they get the pointer
    // through the engine.
    bool process_event(const SDL_Event& event);

    // Starts ImGui's frame; rebuilds the font atlas first when texts asked for glyphs it lacks.
    void begin_frame();
    // What `platform::Gui` draws through during the frame.
    GuiBackend& gui_backend();
    // The engine's widgets of this frame (EventSystem::graphics_in_draw_order()), beneath Gui's
    // items. Nothing when the engine has no event system.
    void draw_widgets(Engine& engine);
    void draw_widgets(EventSystem& events);
    // Renders this frame's draw data into the current framebuffer (after the 3D view).
    void end_frame();
    // Ends the frame without rendering anything of it.
    void discard_frame();

    // Whether a widget hides the whole screen behind it: a plain, opaque, upright image over all of
    // it (a menu's backdrop). The 3D view under it need not be drawn then.
    bool screen_covered(Engine& engine) const;

    // Puts on the card now the pictures of every image and raw image in the open scenes, inactive ones
    // included, so a panel that opens later draws at once, and every other picture the resources hold
    // (those a panel swaps in later). Returns how many textures were new. `upload_now` false: they
    // are decoded on the texture cache's worker and put on the card as they come
    // (GlTextureCache::prefetch), those of images laid out further than half a screen beyond the
    // screen's edges (a carousel's cards but the neighbours) left for a later call.
    int prepare(Engine& engine, bool upload_now = true);
    // Has the texture cache's workers decode now, side by side, the pictures of the enabled images
    // and raw images on the screen (GlTextureCache::decode_soon): those a scene just built draws in
    // its first frame, which then finds them decoded (or being decoded) rather than decode each in
    // turn. Called again once the scene's objects started and moved, it lets go of those that left
    // the screen.
    void decode_shown_soon(Engine& engine);

    // Builds the font atlas now when texts asked for glyphs it lacks (else the next frame does),
    // and puts it on the card.
    void build_fonts();
    FontSet& fonts();
    ImGuiGuiBackend& imgui_gui_backend();  // the same back end, with its own settings (pictures)
    ImGuiContext* context() const { return context_; }
    bool in_frame() const { return in_frame_; }

private:
    void close_frame(bool render);
    // Puts the font atlas on the card (one byte a pixel) and frees the atlas's own copy.
    void upload_fonts();
    // SDL's event coordinates are window points; everything here is in the window's screen pixels.
    void take_pointer(int x, int y);

    Window& window_;
    GlTextureCache& textures_;
    std::unique_ptr<ImFontAtlas> atlas_;  // fonts made ahead: their atlas, shared with the context
    ImGuiContext* context_ = nullptr;
    std::unique_ptr<FontSet> fonts_;
    std::unique_ptr<ImGuiGuiBackend> gui_;
    std::unique_ptr<WidgetPainter> painter_;
    bool in_frame_ = false;
    unsigned int font_texture_ = 0;  // the atlas on the card
    // The pointer as the events told it (SDL's polled mouse state misses injected events).
    bool pointer_known_ = false;
    float pointer_x_ = 0, pointer_y_ = 0;  // screen pixels (Window::screen_width) from the top-left
    // Left, right, middle: the button changes not yet shown to ImGui, one a frame, so a press and
    // release within one frame still make a click; and the state ImGui was shown last.
    std::deque<bool> changes_[3];
    bool down_[3] = {false, false, false};
    bool captured_ = false;          // the left press began over a Gui item
    float wheel_ = 0, wheel_h_ = 0;  // notches since the last frame
};

}  // namespace platform
