#pragma once
// How a surface looks. Materials are shared: renderers hold them through std::shared_ptr, so a
// change to one (its colour, its texture offset) shows on every renderer that uses it. A renderer
// that needs a look of its own takes a copy (MeshRenderer::material()).
#include <memory>
#include <string>

#include "platform/base/math.h"

namespace platform {

enum class ShaderKind {
    unlit,     // colour × texture, no lighting
    lit,       // colour × texture, lit by the scene's directional light
    sky,       // drawn behind everything by a camera: a vertical gradient from secondary_color at the
               // horizon to color overhead, or main_texture as a panorama when it is set
    particle,  // camera-facing sprites, blended additively
};

struct Material {
    std::string name;
    ShaderKind shader = ShaderKind::lit;
    Color color{1, 1, 1, 1};               // main colour; multiplies the texture
    std::string main_texture;              // texture resource name; empty: plain colour
    Vec2 main_texture_offset{0.0f, 0.0f};  // added to texture coordinates, in texture widths
    Vec2 main_texture_scale{1.0f, 1.0f};   // texture repeats across the surface
    Color secondary_color{1, 1, 1, 1};     // sky: horizon colour
    bool transparent = false;              // blended by alpha, drawn after opaque surfaces

    static std::shared_ptr<Material> make(std::string name, ShaderKind shader = ShaderKind::lit,
                                          Color color = {1, 1, 1, 1});
    // A separate copy with the same settings, named "<name> (Instance)".
    std::shared_ptr<Material> instance() const;
};

}  // namespace platform
