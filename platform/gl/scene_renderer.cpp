/*
 * Draws the 3D view of an engine's cameras with OpenGL. SceneRenderer forwards to Impl, whose
 * draw() chooses between the framebuffer already bound and an offscreen one (for a render scale or
 * multisampling), runs the cameras and copies an offscreen result back. For one camera the steps
 * depend on each other: clear, query the visible renderers, gather them into sorted batches, draw
 * the meshes, then draw the particles against the depth the meshes left. Meshes go to the card on
 * first use and stay there, keyed by address, until their owner lets them die. The scratch vectors
 * are shared by the cameras and refilled for each, and the work needs a current GL context.
 */
#include "platform/gl/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

// Must stand before the include: without it SDL's header declares just pointer types for the newer
// GL calls, and direct calls such as glGenBuffers would not compile.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL2/SDL_opengl.h>

#include "platform/base/startup_mode.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/quality_settings.h"
#include "platform/core/scene.h"
#include "platform/gl/gl_program.h"
#include "platform/gl/scene_shaders.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_system.h"
#include "platform/window/gl_texture_cache.h"

namespace platform {
namespace {

// Part of a DrawItem's key, so one batch has one blend mode and draw_meshes changes GL's blend
// state between batches.
enum class Blend : std::uint8_t { opaque, alpha, additive };

// What one instance of a batch carries: its world matrix and its colour (attributes 3 to 7).
struct MeshInstance {
    // The card reads this struct as raw bytes: four columns of 16 bytes, then the colour at byte
    // 64, 80 bytes in all. A change of fields or order has to be matched by the attribute pointers
    // in draw_meshes.
    glm::mat4 world;
    glm::vec4 color;
};
struct ParticleInstance {
    // Attribute 1, with the colour as attribute 2; the pointers in draw_particles follow this
    // layout of 32 bytes.
    glm::vec4 position_size;  // world position, diameter
    glm::vec4 color;
};

// Attributes 0 to 2 hold a vertex's position, normal and uv; the instance data takes the five
// after them.
constexpr GLuint kFirstInstanceAttribute = 3;

glm::vec4 to_vec4(const Color& c) { return {c.r, c.g, c.b, c.a}; }

// The camera's projection at the aspect drawn into (the camera computes its own from the screen).
glm::mat4 projection_for(const Camera& c, float aspect) {
    // Both projections divide by f - n, and the perspective one breaks down at a near plane of
    // zero. Near and far both given as 0 become 0.0001 and 0.0011.
    const float n = std::max(c.near_clip, 1e-4f);
    const float f = std::max(c.far_clip, n + 1e-3f);
    if (c.orthographic) {
        // Half the height of the view: a size of 5 at aspect 2 shows 20 units across and 10 up.
        const float h = c.orthographic_size;
        return glm::ortho(-h * aspect, h * aspect, -h, h, n, f);
    }
    // The angle is vertical, in degrees. At 0 or 180 the tangent of its half would be zero or run
    // off to infinity, hence the clamp.
    return glm::perspective(glm::radians(std::clamp(c.field_of_view, 1e-3f, 179.0f)), aspect, n, f);
}

// A mesh's vertices and triangles on the card, with the instance attributes of its batches.
struct GpuMesh {
    // Weak, so the copy on the card does not keep the mesh alive; upload and forget_dead_meshes
    // use it to tell whether the entry still belongs to a living mesh.
    std::weak_ptr<const Mesh> source;
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei index_count = 0;

    // Called by hand rather than from a destructor, because upload copies a GpuMesh into the map
    // and a destructor on the local one would delete the names the copy holds. Release an entry
    // before erasing it, or its GL objects leak.
    void release() {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vertices);
        glDeleteBuffers(1, &indices);
        vao = vertices = indices = 0;
    }
};

struct DrawItem {
    // Points into the meshes map, whose elements stay in place when it grows. Dead entries are
    // dropped at the start of a frame, before items are gathered.
    const GpuMesh* mesh;
    GLuint texture;
    bool lit;
    Blend blend;
    Vec2 offset;
    Vec2 scale;
    float depth;  // along the camera's forward, to sort transparent items
    MeshInstance instance;

    // items that may share one instanced call
    auto key() const {
        // Colour, world matrix and depth are left out since they may differ within a call. A new
        // field that changes a uniform, a texture or GL state belongs in here, or items with
        // different looks would be merged.
        return std::make_tuple(mesh, texture, lit, blend, offset.x, offset.y, scale.x, scale.y);
    }
};

struct Batch {
    // Points into the opaque or transparent list, so neither may change between gather and the end
    // of draw_meshes.
    const DrawItem* look;  // the first item: what the whole batch shares
    std::size_t first;     // in the instance buffer
    GLsizei count;
};

// An offscreen target of the 3D view: a colour and a depth buffer, multisampled or not.
struct ViewTarget {
    // Holds both the samples asked for and the samples made. With a limit of 8, a wish for 16
    // makes 8 but is remembered as 16, so the same wish next frame matches and nothing is
    // allocated again.
    GLuint framebuffer = 0, color = 0, depth = 0;
    int width = 0, height = 0, asked_samples = -1, samples = 0;

    // Allocated anew only when the size or the samples change.
    void ensure(int w, int h, int want_samples) {
        if (framebuffer && w == width && h == height && want_samples == asked_samples) return;
        release();
        width = w;
        height = h;
        asked_samples = want_samples;
        GLint most = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        const int n = std::clamp(want_samples, 0, std::max(0, int(most)));
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        // One sample counts as none. The depth buffer below gets the same count, because a
        // framebuffer whose attachments differ in samples is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n > 1 ? n : 0, GL_RGBA8, w, h);
        GLint made = 0;
        // GL may make more samples than requested, so the real number is read back; draw() bases
        // the resolve step and the statistics on it.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &made);
        samples = made;
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n > 1 ? n : 0, GL_DEPTH_COMPONENT24, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        // Leaves this framebuffer bound for both reading and drawing; callers bind what they need
        // afterwards.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    void release() {
        // A zero name marks an empty target, so releasing twice does nothing. The old width and
        // height may stay, since ensure() tests the name first.
        if (!framebuffer) return;
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &color);
        glDeleteRenderbuffers(1, &depth);
        framebuffer = color = depth = 0;
        asked_samples = -1;
    }
};

// The slice of particle_instances that belongs to one particle system, drawn with one call.
struct ParticleRun {
    std::size_t first;
    GLsizei count;
    GLuint texture;
    bool additive;
    float depth;
};

}  // namespace

// Owns the GL objects of the renderer, so it must be built and destroyed with the context current.
// The texture cache is held by reference and has to outlive its use here.
struct SceneRenderer::Impl {
    Impl(GlTextureCache& t, TextureSource s)
        : textures(t), source(std::move(s)) {
        glGenBuffers(1, &instance_buffer);
        glGenVertexArrays(1, &sky_vao);  // a core context draws nothing without a bound array

        glGenVertexArrays(1, &particle_vao);
        glGenBuffers(1, &particle_quad);
        glGenBuffers(1, &particle_buffer);
        glBindVertexArray(particle_vao);
        // A square one unit wide around the origin, its corners ordered for a triangle strip: the
        // first three make one triangle, the last three the other.
        const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
        glBindBuffer(GL_ARRAY_BUFFER, particle_quad);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        // These two advance once per particle instead of once per corner. Their pointers are
        // missing until draw_particles sets them for each run.
        for (GLuint a : {1u, 2u}) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);

        // 3D surfaces repeat their texture (texture scale > 1 tiles it); sprites stop at their
        // edge; a panorama wraps around the horizon only.
        const GLenum wraps[3][2] = {
            {GL_REPEAT, GL_REPEAT}, {GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE}, {GL_REPEAT, GL_CLAMP_TO_EDGE}};
        GLuint* samplers[3] = {&repeat_sampler, &clamp_sampler, &panorama_sampler};
        for (int i = 0; i < 3; ++i) {
            glGenSamplers(1, samplers[i]);
            glSamplerParameteri(*samplers[i], GL_TEXTURE_WRAP_S, GLint(wraps[i][0]));
            glSamplerParameteri(*samplers[i], GL_TEXTURE_WRAP_T, GLint(wraps[i][1]));
            // A bound sampler overrides the texture's own wrap and filter settings. This filter
            // reads mip levels, so a texture has to bring a complete chain of them or it samples
            // as black.
            glSamplerParameteri(*samplers[i], GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glSamplerParameteri(*samplers[i], GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }

        // the earlier way compiled the shaders here; now the first camera drawn does (a menu that
        // hides the view never needs them)
        if (eager_startup()) make_programs();
    }

    // Compiles the three programs and looks up their uniforms once, so that drawing needs no
    // lookups by name. A shader that fails to build throws from here.
    void make_programs() {
        mesh_program.emplace("scene mesh shader", scene_shaders::mesh_vertex, scene_shaders::mesh_fragment);
        sky_program.emplace("scene sky shader", scene_shaders::sky_vertex, scene_shaders::sky_fragment);
        particle_program.emplace("scene particle shader", scene_shaders::particle_vertex,
                                 scene_shaders::particle_fragment);
        // Filled by position: the order of these lookups must match the order of the fields in the
        // struct, here and for the two below. A swap would still compile and send values to the
        // wrong uniforms.
        mesh_u = {mesh_program->uniform("u_view_projection"),
                  mesh_program->uniform("u_uv_transform"),
                  mesh_program->uniform("u_lit"),
                  mesh_program->uniform("u_to_light"),
                  mesh_program->uniform("u_light_color"),
                  mesh_program->uniform("u_ambient")};
        sky_u = {sky_program->uniform("u_inverse_rotation_projection"), sky_program->uniform("u_overhead"),
                 sky_program->uniform("u_horizon"), sky_program->uniform("u_panorama"),
                 sky_program->uniform("u_uv_transform")};
        particle_u = {particle_program->uniform("u_view_projection"),
                      particle_program->uniform("u_camera_right"), particle_program->uniform("u_camera_up"),
                      particle_program->uniform("u_soft_dot")};
        // glUniform writes to the program in use, so each is made current first. The value stays
        // with the program, and drawing then just binds its texture to unit 0.
        for (const GlProgram* p : {&*mesh_program, &*sky_program, &*particle_program}) {
            glUseProgram(p->id());
            glUniform1i(p->uniform("u_texture"), 0);
        }
        glUseProgram(0);
    }

    // The programs are members and delete themselves after this body, so the context must still be
    // current then.
    ~Impl() {
        for (auto& [key, m] : meshes) m.release();
        glDeleteBuffers(1, &instance_buffer);
        glDeleteVertexArrays(1, &sky_vao);
        glDeleteVertexArrays(1, &particle_vao);
        glDeleteBuffers(1, &particle_quad);
        glDeleteBuffers(1, &particle_buffer);
        for (GLuint s : {repeat_sampler, clamp_sampler, panorama_sampler}) glDeleteSamplers(1, &s);
        view_target.release();
        resolve_target.release();
    }

    void draw(Engine& engine, int width, int height, const SceneLight& light, Stats& stats);
    void draw_camera(Camera& camera, RenderSystem& system, float aspect, const SceneLight& light,
                     Stats& stats);
    void clear(const Camera& camera, const glm::mat4& view, const glm::mat4& projection, Stats& stats);
    void gather(const Camera& camera, Stats& stats);
    void draw_meshes(const glm::mat4& view_projection, const SceneLight& light, Stats& stats);
    void draw_particles(const Camera& camera, RenderSystem& system, const Frustum& frustum,
                        const glm::mat4& view_projection, Stats& stats);
    const GpuMesh* upload(const std::shared_ptr<const Mesh>& mesh);
    GLuint texture_for(const std::string& name);
    const std::shared_ptr<const Texture>& named_texture(const std::string& name);
    void forget_dead_meshes();

    GlTextureCache& textures;
    TextureSource source;
    std::optional<GlProgram> mesh_program, sky_program, particle_program;  // made with the first camera drawn
    struct {
        GLint view_projection, uv_transform, lit, to_light, light_color, ambient;
    } mesh_u{};
    struct {
        GLint inverse_rotation_projection, overhead, horizon, panorama, uv_transform;
    } sky_u{};
    struct {
        GLint view_projection, camera_right, camera_up, soft_dot;
    } particle_u{};
    GLuint instance_buffer = 0, sky_vao = 0, particle_vao = 0, particle_quad = 0, particle_buffer = 0;
    GLuint repeat_sampler = 0, clamp_sampler = 0, panorama_sampler = 0;
    ViewTarget view_target;     // the view below full scale or with samples
    ViewTarget resolve_target;  // its samples resolved, before a stretch

    // The key is a bare address that owns nothing and may be reused; an entry is valid only while
    // its source locks to the same mesh.
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    // Keeps the textures alive by name. A null result is stored as well, so the source is not
    // asked again for that name until forget_textures.
    std::unordered_map<std::string, std::shared_ptr<const Texture>> named_textures;

    // per-frame scratch, kept to reuse its memory
    std::vector<MeshRenderer*> visible;
    std::vector<DrawItem> opaque, transparent;
    // The instances of all batches in drawing order, opaque first; it goes to the card in one
    // piece.
    std::vector<MeshInstance> instances;
    std::vector<Batch> batches;
    std::vector<ParticleInstance> particle_instances;
    std::vector<ParticleRun> particle_runs;
};

// Returns the mesh's copy on the card, making it at the first request. The mesh must not be null.
// Its data is read once: while the mesh lives, later calls return the same copy without comparing
// contents.
const GpuMesh* SceneRenderer::Impl::upload(const std::shared_ptr<const Mesh>& mesh) {
    auto it = meshes.find(mesh.get());
    // a mesh that died may have left its address to a new one
    if (it != meshes.end() && it->second.source.lock() != mesh) {
        it->second.release();
        meshes.erase(it);
        it = meshes.end();
    }
    if (it != meshes.end()) return &it->second;

    GpuMesh g;
    g.source = mesh;
    g.index_count = static_cast<GLsizei>(mesh->indices().size());
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vertices);
    glGenBuffers(1, &g.indices);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh->vertices().size() * sizeof(Vertex)),
                 mesh->vertices().data(), GL_STATIC_DRAW);
    // The vertex array remembers this binding, so the array has to be bound before and the index
    // buffer must not be unbound while it is.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices().size() * sizeof(std::uint32_t)),
                 mesh->indices().data(), GL_STATIC_DRAW);
    const auto stride = GLsizei(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    // the instance attributes point into the shared instance buffer, batch by batch
    for (GLuint a = kFirstInstanceAttribute; a < kFirstInstanceAttribute + 5; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    // Unbound so that later buffer and attribute calls do not alter this mesh's array.
    glBindVertexArray(0);
    // The map's copy takes over the GL names; the local one goes out of scope without freeing
    // them.
    return &meshes.emplace(mesh.get(), g).first->second;
}

// Frees the card memory of meshes that no longer exist. It runs before gathering because it would
// leave DrawItem pointers to the erased entries dangling.
void SceneRenderer::Impl::forget_dead_meshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.source.expired()) {
            it->second.release();
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
}

// Asks the source once per name and remembers the answer; without a source the answer is null. The
// returned reference holds until forget_textures clears the map.
const std::shared_ptr<const Texture>& SceneRenderer::Impl::named_texture(const std::string& name) {
    auto it = named_textures.find(name);
    if (it == named_textures.end())
        it = named_textures.emplace(name, source ? source(name) : std::shared_ptr<const Texture>{}).first;
    return it->second;
}

// A material without a texture gets plain white, which leaves its colour unchanged when
// multiplied; clear and draw_particles also compare against white to detect that case.
GLuint SceneRenderer::Impl::texture_for(const std::string& name) {
    if (name.empty()) return textures.white();
    return textures.get(named_texture(name));
}

void SceneRenderer::Impl::draw(Engine& engine, int width, int height, const SceneLight& light, Stats& stats) {
    // Reset before the early return, so a minimised window reports zeros and not the last frame's
    // numbers.
    stats = {};
    if (width <= 0 || height <= 0) return;  // a minimised window: nothing to draw into
    forget_dead_meshes();
    const auto* quality = engine.find_system<QualitySettings>();
    const float scale = quality ? quality->render_scale() : 1.0f;
    const int samples = quality ? quality->msaa_samples() : 0;
    // Rounded, and at least one pixel so that a tiny scale still gives a valid target: 1920 at
    // scale 0.5 gives 960, and 1 at 0.25 gives 1 rather than 0.
    const int view_width = std::max(1, int(std::lround(float(width) * scale)));
    const int view_height = std::max(1, int(std::lround(float(height) * scale)));
    const bool stretched = view_width != width || view_height != height;
    // At full scale without multisampling the cameras draw straight into the caller's framebuffer,
    // and no copy is needed.
    const bool offscreen = stretched || samples > 1;
    GLint outer = 0;  // where the view ends up; asked only when the view is drawn elsewhere first
    if (offscreen) {
        // Read before view_target.ensure, which binds its own framebuffer. The caller's may be
        // another than 0, so it is not assumed.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &outer);
        view_target.ensure(view_width, view_height, samples);
        glBindFramebuffer(GL_FRAMEBUFFER, view_target.framebuffer);
        stats.samples = view_target.samples;
    }
    stats.target_width = view_width;
    stats.target_height = view_height;
    glViewport(0, 0, view_width, view_height);
    // glClear obeys the scissor box and the write masks, and the final copy obeys the scissor box.
    // Left over from other drawing, they would leave parts of the picture stale.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    auto* system = engine.find_system<RenderSystem>();
    const auto cameras = system ? system->cameras_in_draw_order() : std::vector<Camera*>{};
    // No camera clears the target in this case, so it is made black here instead of showing old
    // contents.
    if (cameras.empty()) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Taken from the full size, because rounding distorts the scaled one: 101 by 51 has aspect
    // 1.98, but at scale 0.5 it becomes 51 by 26, which is 1.96.
    const float aspect = float(width) / float(height);
    // The cameras share one target in their draw order; what a later one keeps of the earlier
    // picture depends on its clear mode.
    for (Camera* camera : cameras) draw_camera(*camera, *system, aspect, light, stats);

    if (offscreen) {
        GLuint from = view_target.framebuffer;
        // Samples at full size need no step of their own: the copy below resolves them, as both
        // sides then have the same size.
        if (view_target.samples > 1 && stretched) {
            // samples resolve only between targets of one size: resolve first, then stretch
            resolve_target.ensure(view_width, view_height, 0);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_target.framebuffer);
            glBlitFramebuffer(0, 0, view_width, view_height, 0, 0, view_width, view_height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
            from = resolve_target.framebuffer;
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(outer));
        // Equal sizes copy pixel for pixel; a stretch is smoothed.
        glBlitFramebuffer(0, 0, view_width, view_height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          stretched ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(outer));
        glViewport(0, 0, width, height);
    }

    // leave a plain state for whatever draws next (the interface)
    glBindVertexArray(0);
    glUseProgram(0);
    // A sampler left on unit 0 would override the wrap and filter settings of whatever texture the
    // next drawing binds there.
    glBindSampler(0, 0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

void SceneRenderer::Impl::draw_camera(Camera& camera, RenderSystem& system, float aspect,
                                      const SceneLight& light, Stats& stats) {
    if (!mesh_program) make_programs();
    ++stats.cameras;
    const glm::mat4 view = camera.view_matrix();
    // A positive aspect set on the camera wins over that of the target.
    const glm::mat4 projection = projection_for(camera, camera.aspect > 0 ? camera.aspect : aspect);
    const glm::mat4 view_projection = projection * view;
    // Built from the same matrix the shaders get, so culling agrees with what is drawn even when
    // the camera sets its own aspect.
    const Frustum frustum = Frustum::from_matrix(view_projection);
    clear(camera, view, projection, stats);

    visible.clear();
    system.query(frustum, visible);
    gather(camera, stats);
    draw_meshes(view_projection, light, stats);
    draw_particles(camera, system, frustum, view_projection, stats);
}

void SceneRenderer::Impl::clear(const Camera& camera, const glm::mat4& view, const glm::mat4& projection,
                                Stats& stats) {
    // The previous camera's transparent meshes or particles leave depth writes off, and glClear
    // would then skip the depth buffer, letting old depths hide this camera's objects.
    glDepthMask(GL_TRUE);
    CameraClear mode = camera.clear;
    std::shared_ptr<Material> sky = camera.sky_material();
    // A skybox without a material falls back to the background colour.
    if (mode == CameraClear::skybox && !sky) mode = CameraClear::solid_color;
    switch (mode) {
        case CameraClear::skybox:
            break;
        case CameraClear::solid_color: {
            const Color& c = camera.background_color;
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            return;
        }
        // Keeps the colours of earlier cameras but forgets their depths, so this camera's objects
        // appear on top of them.
        case CameraClear::depth_only:
            glClear(GL_DEPTH_BUFFER_BIT);
            return;
        // Depths stay too, so objects of this camera can be hidden by those of an earlier one.
        case CameraClear::nothing:
            return;
    }

    // the sky covers every pixel, so only depth needs clearing
    glClear(GL_DEPTH_BUFFER_BIT);
    // Turning the test off also stops depth writes, so the sky leaves the cleared depth intact and
    // every later object passes in front of it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(sky_program->id());
    // Cutting the view to 3 by 3 drops the camera's position: the sky turns with the camera but
    // does not shift as it moves. The inverse then leads from screen positions back to world
    // directions.
    const glm::mat4 rotation_only(glm::mat3{view});
    const glm::mat4 inverse = glm::inverse(projection * rotation_only);
    glUniformMatrix4fv(sky_u.inverse_rotation_projection, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform4fv(sky_u.overhead, 1, glm::value_ptr(to_vec4(sky->color)));
    glUniform4fv(sky_u.horizon, 1, glm::value_ptr(to_vec4(sky->secondary_color)));
    const GLuint texture = texture_for(sky->main_texture);
    // White means no picture was named, and the flag is then 0.
    glUniform1i(sky_u.panorama, texture != textures.white());
    glUniform4f(sky_u.uv_transform, sky->main_texture_scale.x, sky->main_texture_scale.y,
                sky->main_texture_offset.x, sky->main_texture_offset.y);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(0, panorama_sampler);
    glBindVertexArray(sky_vao);
    // No attribute is enabled in this array, so the vertex shader has just the vertex number to
    // build its three corners from.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.draw_calls;
}

// Turns the visible renderers into one DrawItem per material, sorts them, and lays their instances
// out in batches for draw_meshes. It uploads meshes it has not met before.
void SceneRenderer::Impl::gather(const Camera& camera, Stats& stats) {
    static const auto plain = Material::make("plain", ShaderKind::lit);  // for renderers without one
    opaque.clear();
    transparent.clear();
    const Vec3 eye = camera.transform().position();
    const Vec3 forward = camera.transform().forward();
    for (MeshRenderer* r : visible) {
        const auto& mesh = r->mesh();
        if (!mesh || mesh->indices().empty()) continue;
        const GpuMesh* g = upload(mesh);
        const glm::mat4& world = r->transform().local_to_world();
        // Measured from the centre of the bounds, not the object's origin, and along the view
        // direction rather than as a straight distance. All materials of a renderer share this
        // value.
        const float depth = glm::dot(r->bounds().center - eye, forward);
        auto add = [&](const Material& m) {
            // The particle shader is tested first, so such a material is additive whatever its
            // transparent flag says.
            const Blend blend = m.shader == ShaderKind::particle ? Blend::additive
                                : m.transparent                  ? Blend::alpha
                                                                 : Blend::opaque;
            DrawItem item{g,     texture_for(m.main_texture), m.shader == ShaderKind::lit,
                          blend, m.main_texture_offset,       m.main_texture_scale,
                          depth, {world, to_vec4(m.color)}};
            (blend == Blend::opaque ? opaque : transparent).push_back(item);
        };
        if (r->shared_materials().empty()) add(*plain);
        // Every material draws the whole mesh again: three materials make three items. An empty
        // slot gets the plain material, as does a renderer with no slots.
        for (const auto& m : r->shared_materials()) add(m ? *m : *plain);
        ++stats.renderers;
    }

    // opaque: grouped by look, so each look is one call; transparent: far to near, with runs of one
    // look together
    std::sort(opaque.begin(), opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.key() < b.key(); });
    // Stable, so items of equal depth, such as several materials on one renderer, keep the order
    // they were added in. Depths 2, 9, 5 come out as 9, 5, 2.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    instances.clear();
    batches.clear();
    for (const auto* list : {&opaque, &transparent})
        for (const DrawItem& item : *list) {
            // Compares with the last batch alone, so drawing order is kept. Looks A A B C B give
            // batches starting at 0, 2, 3 and 4 with counts 2, 1, 1 and 1: the second B cannot
            // join the first without jumping over C.
            if (batches.empty() || batches.back().look->key() != item.key())
                batches.push_back({&item, instances.size(), 0});
            instances.push_back(item.instance);
            ++batches.back().count;
        }
}

void SceneRenderer::Impl::draw_meshes(const glm::mat4& view_projection, const SceneLight& light,
                                      Stats& stats) {
    if (batches.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer);
    // Uploaded once per camera, with fresh storage each time, so GL need not wait for draws that
    // still read the previous contents.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(MeshInstance)), instances.data(),
                 GL_STREAM_DRAW);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // meshes wind clockwise seen from outside
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glUseProgram(mesh_program->id());
    glUniformMatrix4fv(mesh_u.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
    // The shader wants the unit vector towards the light, the reverse of its direction: (0, -2, 0)
    // becomes (0, 1, 0). A zero direction cannot be normalised and counts as light from straight
    // above.
    const float length = glm::length(light.direction);
    const Vec3 to_light = length > 0 ? -light.direction / length : Vec3(0, 1, 0);
    glUniform3fv(mesh_u.to_light, 1, glm::value_ptr(to_light));
    glUniform3f(mesh_u.light_color, light.color.r, light.color.g, light.color.b);
    glUniform3f(mesh_u.ambient, light.ambient.r, light.ambient.g, light.ambient.b);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, repeat_sampler);

    // Matches the blending and depth writes set above. Opaque batches come first, so the loop
    // switches blending on at most once and has no need to go back.
    Blend state = Blend::opaque;
    for (const Batch& b : batches) {
        const DrawItem& look = *b.look;
        if (look.blend != state) {
            if (state == Blend::opaque) {
                glEnable(GL_BLEND);
                glDepthMask(GL_FALSE);  // see-through surfaces hide nothing behind them
            }
            // Over a background of 0.25, a colour of 1 with alpha 0.5 gives 0.75 when added and
            // 0.625 when blended by alpha.
            if (look.blend == Blend::additive)
                glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            else
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            state = look.blend;
        }
        glUniform1i(mesh_u.lit, look.lit);
        glUniform4f(mesh_u.uv_transform, look.scale.x, look.scale.y, look.offset.x, look.offset.y);
        glBindTexture(GL_TEXTURE_2D, look.texture);
        glBindVertexArray(look.mesh->vao);
        // Moving the pointers makes instance 0 of the call the batch's first. A batch starting at
        // 3 begins at byte 240, with its colours at 304. The pointers belong to the bound vertex
        // array and take the buffer bound to GL_ARRAY_BUFFER, so the mesh's array must be bound
        // first and instance_buffer must stay bound through the loop.
        const std::size_t base = b.first * sizeof(MeshInstance);
        const auto stride = GLsizei(sizeof(MeshInstance));
        for (GLuint column = 0; column < 4; ++column)
            glVertexAttribPointer(kFirstInstanceAttribute + column, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(base + column * sizeof(glm::vec4)));
        glVertexAttribPointer(kFirstInstanceAttribute + 4, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(MeshInstance, color)));
        glDrawElementsInstanced(GL_TRIANGLES, look.mesh->index_count, GL_UNSIGNED_INT, nullptr, b.count);
        ++stats.draw_calls;
    }
}

// Collects the particles of all systems in view into one buffer and draws a run per system. It
// comes after the meshes so that their depths can hide particles behind them.
void SceneRenderer::Impl::draw_particles(const Camera& camera, RenderSystem& system, const Frustum& frustum,
                                         const glm::mat4& view_projection, Stats& stats) {
    particle_instances.clear();
    particle_runs.clear();
    const Vec3 eye = camera.transform().position();
    const Vec3 forward = camera.transform().forward();
    for (const ParticleSystem* ps : system.particle_systems()) {
        if (ps->particles().empty()) continue;
        const glm::mat4 to_world = ps->simulation_to_world();
        const Material* m = ps->material.get();
        const glm::vec4 tint = m ? to_vec4(m->color) : glm::vec4(1);
        const std::size_t first = particle_instances.size();
        const float size_scale = ps->size_scale();
        // Starts as a point at the first particle; starting from an empty box at the origin would
        // stretch it to there.
        Bounds box = Bounds{Vec3(to_world * glm::vec4(ps->particles()[0].position, 1)), Vec3(0)};
        for (const Particle& p : ps->particles()) {
            const Vec3 at(to_world * glm::vec4(p.position, 1));
            const float size = p.size * size_scale;
            // Takes in the particle's size as well as its position, so an effect whose centres lie
            // just outside the view can still count as visible.
            box.encapsulate(Bounds{at, Vec3(size * 0.5f)});
            particle_instances.push_back({glm::vec4(at, size), to_vec4(p.color) * tint});
        }
        if (!frustum.intersects(box)) {  // the whole effect is off screen
            // Takes back what this system added: with 40 instances before and 25 added, the list
            // returns to 40, and the next system starts there.
            particle_instances.resize(first);
            continue;
        }
        const bool additive = m && m->shader == ShaderKind::particle;
        // Additive particles give the same sum in whatever order they are drawn, so they skip the
        // sort.
        if (!additive)  // blended by alpha: far to near
            std::sort(particle_instances.begin() + std::ptrdiff_t(first), particle_instances.end(),
                      [&](const ParticleInstance& a, const ParticleInstance& b) {
                          return glm::dot(Vec3(a.position_size) - eye, forward) >
                                 glm::dot(Vec3(b.position_size) - eye, forward);
                      });
        const auto count = GLsizei(particle_instances.size() - first);
        particle_runs.push_back({first, count, texture_for(m ? m->main_texture : std::string{}), additive,
                                 glm::dot(box.center - eye, forward)});
        stats.particles += count;
    }
    if (particle_runs.empty()) return;
    // Systems are ordered as wholes by the centre of their boxes; particles of two overlapping
    // systems are not interleaved.
    std::stable_sort(particle_runs.begin(), particle_runs.end(),
                     [](const ParticleRun& a, const ParticleRun& b) { return a.depth > b.depth; });

    glBindVertexArray(particle_vao);
    glBindBuffer(GL_ARRAY_BUFFER, particle_buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(particle_instances.size() * sizeof(ParticleInstance)),
                 particle_instances.data(), GL_STREAM_DRAW);
    // Set again here because draw_meshes returns early, leaving its state unset, when no mesh is
    // in view.
    glEnable(GL_DEPTH_TEST);
    // Particles are tested against depth but do not write it, so they cannot cut each other out.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glUseProgram(particle_program->id());
    glUniformMatrix4fv(particle_u.view_projection, 1, GL_FALSE, glm::value_ptr(view_projection));
    // The camera's own axes in world space, from which the quads can be spread to face it.
    const Vec3 right = camera.transform().right(), up = camera.transform().up();
    glUniform3fv(particle_u.camera_right, 1, glm::value_ptr(right));
    glUniform3fv(particle_u.camera_up, 1, glm::value_ptr(up));
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, clamp_sampler);
    for (const ParticleRun& run : particle_runs) {
        glBlendFunc(GL_SRC_ALPHA, run.additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        // Without a picture of its own, a particle is drawn with the shader's soft dot switched
        // on.
        glUniform1i(particle_u.soft_dot, run.texture == textures.white());
        glBindTexture(GL_TEXTURE_2D, run.texture);
        // Works as in draw_meshes: a run starting at 40 begins at byte 1280, with its colours at
        // 1296. It relies on particle_buffer still being bound.
        const std::size_t base = run.first * sizeof(ParticleInstance);
        const auto stride = GLsizei(sizeof(ParticleInstance));
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(ParticleInstance, color)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, run.count);
        ++stats.draw_calls;
    }
}

SceneRenderer::SceneRenderer(GlTextureCache& textures, TextureSource source)
    : impl_(std::make_unique<Impl>(textures, std::move(source))) {}

// Defined here, where Impl is a complete type, because the unique_ptr has to be able to delete it.
SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::draw(Engine& engine, int width, int height) {
    impl_->draw(engine, width, height, light_, stats_);
}

// Walks the open scenes to load meshes and textures ahead of drawing, and returns how many uploads
// that caused. With upload_now false the textures are just handed to the cache's prefetch, while
// meshes are still uploaded at once.
int SceneRenderer::prepare(Engine& engine, bool upload_now) {
    const std::uint64_t uploads_before = impl_->textures.uploads();
    const std::size_t meshes_before = impl_->meshes.size();
    auto texture = [this, upload_now](const std::string& name) {
        if (name.empty()) return;
        if (upload_now)
            impl_->texture_for(name);
        else
            impl_->textures.prefetch(impl_->named_texture(name));
    };
    for (Scene* scene : engine.open_scenes())
        for (GameObject* root : scene->root_objects()) {
            root->for_each_component_in_children<MeshRenderer>(
                [&](MeshRenderer& r) {
                    // The same test as in gather, so nothing is uploaded that would not be drawn.
                    if (r.mesh() && !r.mesh()->indices().empty()) impl_->upload(r.mesh());
                    for (const auto& m : r.shared_materials())
                        if (m) texture(m->main_texture);
                },
                true);
            root->for_each_component_in_children<ParticleSystem>(
                [&](ParticleSystem& p) {
                    if (p.material) texture(p.material->main_texture);
                },
                true);
        }
    // Uploads going from 10 to 13 and meshes from 4 to 6 give 5. Textures that were prefetched
    // count as far as the cache's counter has moved by now.
    return static_cast<int>(impl_->textures.uploads() - uploads_before + impl_->meshes.size() -
                            meshes_before);
}

// The next use of a name asks the source again, which lets a changed or formerly absent texture be
// picked up.
void SceneRenderer::forget_textures() { impl_->named_textures.clear(); }

// Gives back the memory of the offscreen targets; the next frame that needs them allocates them
// again through ensure().
void SceneRenderer::release_view_targets() {
    impl_->view_target.release();
    impl_->resolve_target.release();
}

std::size_t SceneRenderer::meshes_on_card() const {
    std::size_t n = 0;
    // Entries of dead meshes stay in the map until the next draw, so they are left out of the
    // count.
    for (const auto& [key, m] : impl_->meshes) n += !m.source.expired();
    return n;
}

}  // namespace platform
