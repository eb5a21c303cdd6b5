#pragma once
// A view into the scene from its object's position and rotation, looking along the object's
// forward (+z) with its up (+y). Matrices follow OpenGL: the view matrix maps the world into a
// right-handed eye space looking down −z, the projection maps into clip space −w..w, so the
// window can hand them to shaders as they are.
#include <memory>

#include <glm/mat4x4.hpp>

#include "platform/core/component.h"
#include "platform/render/frustum.h"
#include "platform/render/material.h"
#include "platform/render/render_link.h"

namespace platform {

enum class CameraClear {
    skybox,       // the sky material of the camera's Skybox; background_color without one
    solid_color,  // background_color
    depth_only,   // keeps what earlier cameras drew, clears depth
    nothing,
};

class Camera : public ComponentOf<Camera> {
public:
    float field_of_view = 60.0f;  // vertical, degrees (perspective)
    float near_clip = 0.3f;       // world units in front of the camera
    float far_clip = 1000.0f;     // world units in front of the camera
    bool orthographic = false;
    float orthographic_size = 5.0f;  // half the view's height, world units (orthographic)
    float aspect = 0.0f;             // width / height; 0 follows the screen (RenderSystem::set_screen_size)
    float depth = 0.0f;              // drawing order, lower first; the lowest live camera is the main one
    CameraClear clear = CameraClear::skybox;
    Color background_color{0.19f, 0.30f, 0.47f, 1.0f};

    // The engine's main camera (RenderSystem::main_camera); null when no camera is live.
    static Camera* main(Engine& engine);

    float aspect_ratio() const;     // the aspect in use
    glm::mat4 view_matrix() const;  // world to eye; the object's scale plays no part
    glm::mat4 projection_matrix() const;
    glm::mat4 view_projection() const { return projection_matrix() * view_matrix(); }
    Frustum frustum() const { return Frustum::from_matrix(view_projection()); }
    bool sees(const Bounds& b) const { return frustum().intersects(b); }
    // x and y from 0 to 1 across the view from its bottom-left corner; z the distance in front of the
    // camera along its forward, world units (x and y mean nothing for points behind it).
    Vec3 world_to_viewport_point(const Vec3& world) const;
    // The material of the enabled Skybox on the camera's object, when it clears to the sky; else null.
    std::shared_ptr<Material> sky_material() const;

    void on_enable() override;
    void on_disable() override;

private:
    friend class RenderSystem;
    RenderLink link_;
};

}  // namespace platform
