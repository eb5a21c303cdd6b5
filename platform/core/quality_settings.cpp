/*
 * Applies one row of the quality table: set_level picks it, the inline getters read from it, and
 * particle_limit caps a particle system by its budget.
 */
#include "platform/core/quality_settings.h"

#include <algorithm>
#include <string>

#include "platform/base/log.h"

namespace platform {
namespace {
constexpr QualityLevel kLevels[] = {
    {"Very Low", 0.5f, 0, 16}, {"Low", 2.0f / 3.0f, 0, 48}, {"Medium", 0.85f, 0, 128},
    {"High", 1.0f, 0, 0},      {"Very High", 1.0f, 2, 0},   {"Ultra", 1.0f, 4, 0},
};
}  // namespace

std::span<const QualityLevel> QualitySettings::levels() { return kLevels; }

void QualitySettings::set_level(int index, bool apply_expensive_changes) {
    // The clamp keeps current() inside the table: -1 becomes 0 and 9 becomes 5.
    level_ = std::clamp(index, 0, static_cast<int>(levels().size()) - 1);
    if (apply_expensive_changes) samples_ = current().msaa_samples;
    const QualityLevel& q = current();
    // Adding 0.5 before the cut rounds the percentage, so 2/3 shows as 67. The samples logged are
    // those in force, which can differ from the row's.
    Log::instance().info("quality level " + std::to_string(level_) + " (" + std::string(q.name) +
                         "): 3D view at " + std::to_string(static_cast<int>(q.render_scale * 100 + 0.5f)) +
                         "%, " + std::to_string(samples_) + " anti-aliasing samples, particle budget " +
                         (q.particle_budget > 0 ? std::to_string(q.particle_budget) : "none"));
}

void QualitySettings::set_master_texture_limit(int limit) {
    texture_limit_ = std::clamp(limit, 0, max_texture_limit);
}

int particle_limit(const Engine& engine, int max_particles) {
    const int most = std::max(0, max_particles);
    const auto* q = engine.find_system<QualitySettings>();
    // A budget of 0 means no cap: of 100 particles, Low keeps 48 and High all 100.
    const int budget = q ? q->particle_budget() : 0;
    return budget > 0 ? std::min(most, budget) : most;
}

}  // namespace platform
