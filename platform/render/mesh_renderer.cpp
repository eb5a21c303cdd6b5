/*
 * Holds a mesh and its materials and keeps a cached world box that the render system can cull
 * with. A new mesh or a moved transform goes through changed(), which marks the box stale and
 * notifies the system if linked; the next bounds() call recomputes it.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render_system.h"

namespace platform {

// The link, the cached box and the own-material flag keep their defaults, so material() on the
// copy makes a fresh instance instead of changing the source's.
MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : ComponentOf(o), mesh_(o.mesh_), materials_(o.materials_), visible_(o.visible_) {}

void MeshRenderer::set_mesh(std::shared_ptr<const Mesh> mesh) {
    mesh_ = std::move(mesh);
    changed();
}

void MeshRenderer::set_shared_materials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    own_material_ = false;
}

void MeshRenderer::set_shared_material(std::shared_ptr<Material> material) {
    if (materials_.empty())
        materials_.push_back(std::move(material));
    else
        materials_[0] = std::move(material);
    own_material_ = false;
}

Material& MeshRenderer::material() {
    if (!own_material_) {
        auto mine = materials_.empty() || !materials_[0] ? Material::make("Default-Material")
                                                         : materials_[0]->instance();
        set_shared_material(std::move(mine));
        // Set after set_shared_material, which clears the flag; the other way round, each call
        // would make another copy.
        own_material_ = true;
    }
    return *materials_[0];
}

Bounds MeshRenderer::bounds() const {
    // Before awake() nothing reports transform changes, so the box is computed anew on each call
    // and not stored.
    if (listening_ && !bounds_stale_) return bounds_;
    const glm::mat4& m = transform().local_to_world();
    const Bounds b = mesh_ ? mesh_->bounds().transformed(m) : Bounds{Vec3(m[3]), Vec3(0)};
    if (listening_) {
        bounds_ = b;
        bounds_stale_ = false;
    }
    return b;
}

void MeshRenderer::changed() {
    bounds_stale_ = true;
    if (link_) link_.system->renderer_moved(*this);
}

void MeshRenderer::awake() {
    listen_transform_changes();
    listening_ = true;
}

void MeshRenderer::on_enable() { engine().system<RenderSystem>().add(*this); }

void MeshRenderer::on_disable() {
    if (link_) link_.system->remove(*this);
}

void MeshRenderer::on_transform_changed() { changed(); }

}  // namespace platform
