#pragma once
// Shapes as data for the window to upload: vertices, triangles and the local bounds that culling
// uses. The built-in shapes are made once and shared; custom meshes carry their own vertex data.
//
// Triangles wind so that cross(b − a, c − a) points out of the surface: clockwise as seen from
// outside, which is how they look on screen (a window with OpenGL culls with glFrontFace(GL_CW)).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/render/bounds.h"

namespace platform {

enum class MeshShape {
    cube,    // 1 × 1 × 1, centred on the origin
    quad,    // 1 × 1 in the x/y plane, facing −z (towards a camera that looks along +z)
    plane,   // 10 × 10 in the x/z plane, facing +y
    sphere,  // diameter 1, centred on the origin
    custom,
};

struct Vertex {
    Vec3 position{0.0f};
    Vec3 normal{0.0f};
    Vec2 uv{0.0f};
};

class Mesh {
public:
    // The shared built-in meshes.
    static std::shared_ptr<const Mesh> builtin(MeshShape shape);
    static std::shared_ptr<const Mesh> cube() { return builtin(MeshShape::cube); }
    static std::shared_ptr<const Mesh> quad() { return builtin(MeshShape::quad); }
    static std::shared_ptr<const Mesh> plane() { return builtin(MeshShape::plane); }
    static std::shared_ptr<const Mesh> sphere() { return builtin(MeshShape::sphere); }
    // A mesh from vertex data; the bounds are those of the vertices. Null (with an error in the
    // log) when the index count is not a multiple of 3 or an index points past the vertices.
    static std::shared_ptr<Mesh> custom(std::string name, std::vector<Vertex> vertices,
                                        std::vector<std::uint32_t> indices);

    MeshShape shape() const { return shape_; }
    const std::string& name() const { return name_; }
    const Bounds& bounds() const { return bounds_; }  // local to the renderer's object
    const std::vector<Vertex>& vertices() const { return vertices_; }
    const std::vector<std::uint32_t>& indices() const { return indices_; }  // three per triangle

    // Construction goes through the factories above.
    struct Key {
        explicit Key() = default;
    };
    Mesh(Key, MeshShape shape, std::string name) : shape_(shape), name_(std::move(name)) {}

private:
    static std::shared_ptr<Mesh> make(MeshShape shape);
    void add_face(const Vec3& normal, const Vec3& up, float half, float offset);
    void compute_bounds();

    MeshShape shape_;
    std::string name_;
    Bounds bounds_;
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
};

}  // namespace platform
