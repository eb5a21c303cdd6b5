#pragma once
// The 3D view: draws what the engine's render components describe (cameras, mesh renderers,
// particle systems) into the window's current OpenGL 3.3 context.
//
// A frame asks the RenderSystem only for what each camera sees, so its cost follows the screen,
// not the level. Renderers that share a mesh and draw alike (same shader kind, texture, texture
// offset and scale) go out in one instanced call, each instance carrying its world matrix and its
// material's colour. Materials are read afresh every frame: colours and scrolling textures change.
//
// GL objects (programs, meshes, samplers) belong to the context that was current when the
// renderer was made; destroy the renderer while that context is still current. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/math.h"

namespace platform {

class Engine;
class GlTextureCache;
struct Texture;

// Finds a texture by the name a material gives (`Material::main_texture`), e.g. from
// content/pictures/NAME.png; null when there is none (the material then draws in its plain colour).
using TextureSource = std::function<std::shared_ptr<const Texture>(const std::string& name)>;

// The scene's one directional light, for ShaderKind::lit (alpha unused). By default it comes from
// above, slightly in front and from the right, so a cube's top, front and two sides all differ.
struct SceneLight {
    Vec3 direction{-0.3f, -1.0f, 0.5f};     // the way the light travels, world space; any length
    Color color{0.75f, 0.75f, 0.75f, 1};    // added in full on a surface facing the light
    Color ambient{0.35f, 0.35f, 0.35f, 1};  // added everywhere
};

class SceneRenderer {
public:
    // Compiles the shaders; throws std::runtime_error with GL's log when one fails (a bug of ours).
    explicit SceneRenderer(GlTextureCache& textures, TextureSource source = {});
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Draws every live camera of `engine` in drawing order into the current framebuffer (width ×
    // height pixels), each clearing as its CameraClear says (the sky: a vertical gradient from
    // secondary_color at the horizon to color overhead, following the camera's view, or
    // main_texture as an equirectangular panorama), then the visible opaque renderers, then
    // transparent ones back to front, then particles (camera-facing sprites, additive for
    // ShaderKind::particle, else alpha-blended; size = diameter, colour = particle colour ×
    // material colour). A camera whose aspect is 0 takes width / height. Without a live camera the
    // framebuffer is cleared to black; with no pixels (a minimised window) nothing is drawn.
    // Leaves depth test, blending and face culling off.
    //
    // The engine's quality level (platform/core/quality_settings.h) sets the view's own pixels and
    // anti-aliasing: below full scale, or with samples, the view is drawn into a target of its own
    // (width × scale by height × scale, multisampled when asked) and stretched onto the framebuffer
    // bound at the call; at full scale without samples it is drawn straight into that framebuffer.
    void draw(Engine& engine, int width, int height);

    struct Stats {
        int cameras = 0;       // cameras drawn
        int renderers = 0;     // renderers drawn (each once, whatever its materials), summed over cameras
        int draw_calls = 0;    // GL draw calls, the sky's included
        int particles = 0;     // particles drawn, summed over cameras
        int target_width = 0;  // pixels the view was drawn at, before stretching to the framebuffer
        int target_height = 0;
        int samples = 0;  // anti-aliasing samples per pixel of that target, as GL made it; 0: none
    };
    const Stats& stats() const { return stats_; }  // of the last draw()

    const SceneLight& light() const { return light_; }
    void set_light(const SceneLight& light) { light_ = light; }

    // Puts on the card now the meshes and textures of every renderer and particle system in the open
    // scenes, inactive ones included, so the first frame that shows one (a level's path, its water)
    // does not stop to decode and upload it. Returns how many meshes and textures were new.
    // `upload_now` false: the meshes go on the card now, the textures are decoded on the texture
    // cache's worker (GlTextureCache::prefetch) and put on the card as they come.
    int prepare(Engine& engine, bool upload_now = true);

    // Texture names are looked up once through the source and remembered (missing ones too);
    // this forgets them, e.g. after the pictures on disk changed.
    void forget_textures();
    // Frees the targets the 3D view is drawn into first when it is scaled or anti-aliased (made
    // again by the next draw): while nothing shows the view, they need not take memory.
    void release_view_targets();
    std::size_t meshes_on_card() const;  // uploaded meshes still alive

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Stats stats_;
    SceneLight light_;
};

}  // namespace platform
