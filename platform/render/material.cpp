/*
 * Makes shared materials, either from a name, shader and colour or as a full copy that can change
 * without touching its source.
 */
#include "platform/render/material.h"

namespace platform {

std::shared_ptr<Material> Material::make(std::string name, ShaderKind shader, Color color) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->shader = shader;
    m->color = color;
    return m;
}

std::shared_ptr<Material> Material::instance() const {
    auto m = std::make_shared<Material>(*this);
    m->name += " (Instance)";
    return m;
}

}  // namespace platform
