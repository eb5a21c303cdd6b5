#pragma once
// The engine's graphics quality: a fixed table of levels, each trading picture for rendering cost,
// and the master texture limit. One per engine (engine.system<QualitySettings>()); the window's
// renderer, its texture uploads and the particle systems read it every frame, so a change shows
// from the next frame on.
//
//   level  name        3D view scale  anti-aliasing  particles a system
//   0      Very Low    1/2            none           16
//   1      Low         2/3            none           48
//   2      Medium      0.85           none           128
//   3      High        1              none           no budget   <- the default
//   4      Very High   1              2 samples      no budget
//   5      Ultra       1              4 samples      no budget
//
// The 3D view is drawn at its scale of the window's pixels each way and stretched to the window;
// the interface is always drawn at the window's own pixels. The master texture limit N uploads
// every picture at 1/2^N of its size each way (0: full size).
#include <span>
#include <string_view>

#include "platform/core/engine.h"

namespace platform {

struct QualityLevel {
    std::string_view name;
    float render_scale = 1;   // the 3D view's pixels per window pixel, each way
    int msaa_samples = 0;     // anti-aliasing samples per pixel of the 3D view; 0: none
    int particle_budget = 0;  // live particles a particle system keeps at most; 0: no budget
};

class QualitySettings final : public EngineSystem {
public:
    static constexpr int default_level = 3;
    static constexpr int max_texture_limit = 15;

    explicit QualitySettings(Engine&) {}

    static std::span<const QualityLevel> levels();

    int level() const { return level_; }
    const QualityLevel& current() const { return levels()[static_cast<std::size_t>(level_)]; }
    // Chooses a level (clamped to the table) and logs it. The anti-aliasing samples, whose change
    // makes the renderer allocate its targets anew, follow only when `apply_expensive_changes`;
    // otherwise the samples of the level before stay.
    void set_level(int index, bool apply_expensive_changes = true);

    float render_scale() const { return current().render_scale; }
    int msaa_samples() const { return samples_; }
    int particle_budget() const { return current().particle_budget; }

    int master_texture_limit() const { return texture_limit_; }
    void set_master_texture_limit(int limit);  // clamped to 0 ... max_texture_limit

private:
    int level_ = default_level;
    int samples_ = levels()[default_level].msaa_samples;
    int texture_limit_ = 0;
};

// The particles a system with `max_particles` keeps under the engine's budget (no settings: no budget).
int particle_limit(const Engine& engine, int max_particles);

}  // namespace platform
