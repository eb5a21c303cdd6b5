#pragma once
// GLSL sources of the 3D view (internal to scene_renderer.cpp).
//
// Texture coordinates: meshes put v = 0 at the bottom of a face, while textures are uploaded with
// their top row first (v = 0 at the top), so the mesh shader samples at 1 − v to show pictures
// upright.

namespace platform::scene_shaders {

// Per vertex: position, normal, uv. Per instance: the world matrix (four columns) and a colour.
inline constexpr const char* mesh_vertex = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_world0;
layout(location = 4) in vec4 i_world1;
layout(location = 5) in vec4 i_world2;
layout(location = 6) in vec4 i_world3;
layout(location = 7) in vec4 i_color;
uniform mat4 u_view_projection;
uniform vec4 u_uv_transform;  // scale in xy, offset in zw
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_color;
void main() {
    mat4 world = mat4(i_world0, i_world1, i_world2, i_world3);
    gl_Position = u_view_projection * (world * vec4(a_position, 1.0));
    // the inverse transpose keeps normals square to surfaces under non-uniform scale (tiles are)
    v_normal = transpose(inverse(mat3(world))) * a_normal;
    v_uv = a_uv * u_uv_transform.xy + u_uv_transform.zw;
    v_color = i_color;
}
)";

inline constexpr const char* mesh_fragment = R"(#version 330 core
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
uniform int u_lit;
uniform vec3 u_to_light;  // unit length, towards the light
uniform vec3 u_light_color;
uniform vec3 u_ambient;
out vec4 frag_color;
void main() {
    vec4 c = v_color * texture(u_texture, vec2(v_uv.x, 1.0 - v_uv.y));
    if (u_lit != 0) {
        float facing = max(dot(normalize(v_normal), u_to_light), 0.0);
        c.rgb *= u_ambient + u_light_color * facing;
    }
    frag_color = c;
}
)";

// One triangle over the whole screen; each pixel finds its view ray in world directions.
inline constexpr const char* sky_vertex = R"(#version 330 core
out vec2 v_ndc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    v_ndc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

inline constexpr const char* sky_fragment = R"(#version 330 core
in vec2 v_ndc;
uniform mat4 u_inverse_rotation_projection;  // clip space to world directions (no translation)
uniform vec4 u_overhead;
uniform vec4 u_horizon;
uniform int u_panorama;
uniform sampler2D u_texture;
uniform vec4 u_uv_transform;  // scale in xy, offset in zw
out vec4 frag_color;
const float PI = 3.14159265358979;
void main() {
    // near and far points of the pixel's ray: works for perspective and orthographic cameras alike
    vec4 n = u_inverse_rotation_projection * vec4(v_ndc, -1.0, 1.0);
    vec4 f = u_inverse_rotation_projection * vec4(v_ndc, 1.0, 1.0);
    vec3 dir = normalize(f.xyz / f.w - n.xyz / n.w);
    if (u_panorama != 0) {
        vec2 uv = vec2(atan(dir.x, dir.z) / (2.0 * PI) + 0.5, acos(clamp(dir.y, -1.0, 1.0)) / PI);
        // level 0 only: the longitude wraps at the seam, which would pick the smallest mipmap there
        frag_color = textureLod(u_texture, uv * u_uv_transform.xy + u_uv_transform.zw, 0.0);
    } else {
        frag_color = mix(u_horizon, u_overhead, clamp(dir.y, 0.0, 1.0));
    }
}
)";

// Camera-facing sprites: a unit square per particle, spread along the camera's right and up.
inline constexpr const char* particle_vertex = R"(#version 330 core
layout(location = 0) in vec2 a_corner;           // -0.5 .. 0.5
layout(location = 1) in vec4 i_position_size;    // world position, diameter
layout(location = 2) in vec4 i_color;
uniform mat4 u_view_projection;
uniform vec3 u_camera_right;
uniform vec3 u_camera_up;
out vec2 v_uv;
out vec4 v_color;
void main() {
    vec3 p = i_position_size.xyz + (u_camera_right * a_corner.x + u_camera_up * a_corner.y) * i_position_size.w;
    gl_Position = u_view_projection * vec4(p, 1.0);
    v_uv = a_corner + 0.5;
    v_color = i_color;
}
)";

inline constexpr const char* particle_fragment = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform int u_soft_dot;
uniform sampler2D u_texture;
out vec4 frag_color;
void main() {
    vec4 shape;
    if (u_soft_dot != 0) {
        float edge = clamp(1.0 - length(v_uv - 0.5) * 2.0, 0.0, 1.0);
        shape = vec4(1.0, 1.0, 1.0, smoothstep(0.0, 0.6, edge));
    } else {
        shape = texture(u_texture, vec2(v_uv.x, 1.0 - v_uv.y));
    }
    frag_color = v_color * shape;
}
)";

}  // namespace platform::scene_shaders
