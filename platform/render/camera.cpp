/*
 * Turns a camera's settings and its object's transform into the matrices used for drawing, culling
 * and viewport lookups. The projection depends on the aspect ratio, which comes from the camera
 * itself, the linked render system, the engine's render system or a fixed 16:9, in that order.
 * Enabling adds the camera to the render system, and disabling removes it through the link.
 */
#include "platform/render/camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render_system.h"
#include "platform/render/skybox.h"

namespace platform {

Camera* Camera::main(Engine& engine) {
    auto* sys = engine.find_system<RenderSystem>();
    return sys ? sys->main_camera() : nullptr;
}

float Camera::aspect_ratio() const {
    if (aspect > 0) return aspect;
    if (link_) return link_.system->screen_aspect();
    if (auto* sys = engine().find_system<RenderSystem>()) return sys->screen_aspect();
    return 16.0f / 9.0f;
}

glm::mat4 Camera::view_matrix() const {
    const Transform& t = transform();
    const glm::mat4 pose = glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    // the engine's world looks along +z; OpenGL's eye space along −z
    return glm::scale(glm::mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(pose);
}

glm::mat4 Camera::projection_matrix() const {
    const float a = aspect_ratio();
    // Keeps near above zero and far beyond near, since the projection divides by their difference.
    const float n = std::max(near_clip, 1e-4f);
    const float f = std::max(far_clip, n + 1e-3f);
    if (orthographic) {
        const float h = orthographic_size;
        return glm::ortho(-h * a, h * a, -h, h, n, f);
    }
    return glm::perspective(glm::radians(std::clamp(field_of_view, 1e-3f, 179.0f)), a, n, f);
}

Vec3 Camera::world_to_viewport_point(const Vec3& world) const {
    const glm::vec4 clip = view_projection() * glm::vec4(world, 1.0f);
    // A point in the camera's own plane has w = 0, so a tiny divisor stands in to avoid dividing
    // by zero.
    const float w = clip.w != 0 ? clip.w : 1e-12f;
    const Transform& t = transform();
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, glm::dot(world - t.position(), t.forward())};
}

std::shared_ptr<Material> Camera::sky_material() const {
    if (clear != CameraClear::skybox) return nullptr;
    auto* sky = game_object().get_component<Skybox>();
    return sky && sky->enabled() ? sky->material() : nullptr;
}

void Camera::on_enable() { engine().system<RenderSystem>().add(*this); }

void Camera::on_disable() {
    if (link_) link_.system->remove(*this);
}

}  // namespace platform
