#pragma once
// The sky a camera on the same object clears to (CameraClear::skybox): a material of kind sky.
#include <memory>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace platform {

class Skybox : public ComponentOf<Skybox> {
public:
    const std::shared_ptr<Material>& material() const { return material_; }
    void set_material(std::shared_ptr<Material> material) { material_ = std::move(material); }

private:
    std::shared_ptr<Material> material_;  // shared, like a renderer's; null: the camera's background colour
};

}  // namespace platform
