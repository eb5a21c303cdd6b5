/*
 * Generates the built-in shapes and checks and wraps custom vertex data. Both routes fill the
 * vertices and indices first and compute the local bounds last, because culling depends on those
 * bounds matching the final vertices. Built-ins are handed out as shared const meshes, while a
 * custom mesh is new for each call.
 */
#include "platform/render/mesh.h"

#include <cmath>
#include <numbers>

#include "platform/base/log.h"

namespace platform {

std::shared_ptr<const Mesh> Mesh::builtin(MeshShape shape) {
    // made on first use and kept for the process: they never change
    static const std::shared_ptr<const Mesh> meshes[] = {make(MeshShape::cube), make(MeshShape::quad),
                                                         make(MeshShape::plane), make(MeshShape::sphere)};
    // The array has no entry for custom, so it must return before the lookup. The array's order
    // has to follow MeshShape, whose value is the index.
    if (shape == MeshShape::custom) return nullptr;
    return meshes[static_cast<int>(shape)];
}

std::shared_ptr<Mesh> Mesh::custom(std::string name, std::vector<Vertex> vertices,
                                   std::vector<std::uint32_t> indices) {
    bool ok = indices.size() % 3 == 0;
    // An index equal to the vertex count is already out of range: with 4 vertices the highest
    // allowed is 3.
    for (std::uint32_t i : indices) ok = ok && i < vertices.size();
    if (!ok) {
        Log::instance().error("Mesh '" + name + "': indices must come in threes and point at vertices.");
        return nullptr;
    }
    auto m = std::make_shared<Mesh>(Key{}, MeshShape::custom, std::move(name));
    m->vertices_ = std::move(vertices);
    m->indices_ = std::move(indices);
    m->compute_bounds();
    return m;
}

// One square face: its centre at normal × offset, spanning ±half along `up` and along the side
// direction cross(normal, up), which makes the winding face outwards.
void Mesh::add_face(const Vec3& n, const Vec3& up, float half, float offset) {
    const Vec3 side = glm::cross(n, up);
    // Taken before the corners are added, so the face's indices start at its own first vertex; the
    // second face of a cube starts at 4.
    const auto base = static_cast<std::uint32_t>(vertices_.size());
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& c : corners)
        vertices_.push_back(
            {n * offset + (side * c[0] + up * c[1]) * half, n, {(c[0] + 1) / 2, (c[1] + 1) / 2}});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
}

std::shared_ptr<Mesh> Mesh::make(MeshShape shape) {
    static const char* names[] = {"Cube", "Quad", "Plane", "Sphere"};
    auto m = std::make_shared<Mesh>(Key{}, shape, names[static_cast<int>(shape)]);
    const Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    switch (shape) {
        case MeshShape::cube:
            for (const Vec3& n : {-z, z, -x, x}) m->add_face(n, y, 0.5f, 0.5f);
            // Top and bottom take z as their up direction, because the cross product of y with
            // itself would give a zero side vector.
            m->add_face(y, z, 0.5f, 0.5f);
            m->add_face(-y, z, 0.5f, 0.5f);
            break;
        case MeshShape::quad:
            m->add_face(-z, y, 0.5f, 0.0f);
            break;
        case MeshShape::plane:
            m->add_face(y, z, 5.0f, 0.0f);
            break;
        case MeshShape::sphere: {
            constexpr int stacks = 16, slices = 24;
            constexpr float pi = std::numbers::pi_v<float>;
            // Both loops include their end value, giving 17 × 25 = 425 vertices. The last column
            // repeats the first one's positions with u = 1 instead of 0, so the texture doesn't
            // run backwards across the seam.
            for (int i = 0; i <= stacks; ++i)
                for (int j = 0; j <= slices; ++j) {
                    const float theta = pi * float(i) / stacks, phi = 2 * pi * float(j) / slices;
                    const Vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                                 std::sin(theta) * std::sin(phi));
                    m->vertices_.push_back({n * 0.5f, n, {float(j) / slices, 1.0f - float(i) / stacks}});
                }
            for (int i = 0; i < stacks; ++i)
                for (int j = 0; j < slices; ++j) {
                    // a and d lie on one ring, b and c on the next one down. For i = 0, j = 0 they
                    // are a = 0, b = 25, c = 26, d = 1. At each pole one of the two triangles
                    // shrinks to almost nothing, since a whole ring meets there.
                    const auto a = std::uint32_t(i * (slices + 1) + j), b = a + slices + 1, c = b + 1,
                               d = a + 1;
                    for (std::uint32_t k : {a, c, b, a, d, c}) m->indices_.push_back(k);
                }
            break;
        }
        case MeshShape::custom:
            break;
    }
    m->compute_bounds();
    return m;
}

void Mesh::compute_bounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex keeps the origin out of the box: x values from 2 to 4 give 2 to
    // 4, not 0 to 4.
    Vec3 lo = vertices_[0].position, hi = lo;
    for (const Vertex& v : vertices_) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    bounds_ = Bounds::from_min_max(lo, hi);
}

}  // namespace platform
