#pragma once
// Draws a mesh with materials at its object's transform. Live renderers (enabled, on an active
// object) are in their engine's RenderSystem, which the window asks for what a camera sees.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/bounds.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_link.h"

namespace platform {

class MeshRenderer : public ComponentOf<MeshRenderer> {
public:
    MeshRenderer() = default;
    // Copies the settings: the copy uses the same mesh and the same (shared) materials.
    MeshRenderer(const MeshRenderer& other);

    const std::shared_ptr<const Mesh>& mesh() const { return mesh_; }
    void set_mesh(std::shared_ptr<const Mesh> mesh);

    // Shared materials, one per part of the mesh (the window draws the whole mesh once per
    // material when there are several). A change to one shows on every renderer that holds it.
    const std::vector<std::shared_ptr<Material>>& shared_materials() const { return materials_; }
    void set_shared_materials(std::vector<std::shared_ptr<Material>> materials);
    std::shared_ptr<Material> shared_material() const { return materials_.empty() ? nullptr : materials_[0]; }
    void set_shared_material(std::shared_ptr<Material> material);  // replaces the first
    // This renderer's own first material: the first call replaces the shared one, here only, with a
    // copy of it (a plain lit white one when there was none); later calls return the same copy.
    Material& material();

    // Hidden renderers stay live and filed, but queries skip them; true by default.
    bool visible() const { return visible_; }
    void set_visible(bool on) { visible_ = on; }

    // The world-space box around the mesh at the object's transform (the mesh's local bounds carried
    // through the world matrix). Kept until the object moves; a renderer without a mesh has an empty
    // box at its object's position.
    Bounds bounds() const;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void on_transform_changed() override;

private:
    friend class RenderSystem;
    void changed();

    std::shared_ptr<const Mesh> mesh_;
    std::vector<std::shared_ptr<Material>> materials_;
    bool visible_ = true;
    bool own_material_ = false;  // materials_[0] is this renderer's own copy
    bool listening_ = false;     // transform changes reach us, so the cached bounds can be trusted
    mutable bool bounds_stale_ = true;
    mutable Bounds bounds_;
    RenderLink link_;
};

}  // namespace platform
