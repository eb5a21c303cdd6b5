#pragma once
// The path preview: a quadratic Bezier arc from a start to a target, shown as copies of a sphere
// template placed along it (a jump's flight over the gap it leaves).
//
// Copies are placed every 10 / (copies / 10) hundredths of the arc: 40 copies at t = 0, 0.025, ...
// 0.975, 20 at 0, 0.05, ... 0.95. With fewer than 10 copies there is no such step: no copy is
// placed and the preview shows nothing (the copies wait out of sight).
#include <optional>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/component.h"
#include "platform/core/tracked.h"

struct Bezier3 {
    platform::Vec3 a{0}, b{0}, c{0};  // start, control, end

    platform::Vec3 GetPoint(float t) const {
        const float u = 1 - t;
        return u * u * a + 2 * t * u * b + t * t * c;
    }
};

class SplineMove : public platform::ComponentOf<SplineMove> {
public:
    // Where copies wait while no preview is shown.
    static constexpr float far_away = -9999;

    // the arc's start object; scene, may be absent (named so beside the start() hook)
    platform::Ref<platform::GameObject> startObject;
    platform::Vec3 startPos{0};
    platform::Ref<platform::GameObject> target;  // the arc's end object; scene, may be absent
    platform::Vec3 targetPos{0};
    int SpheresCount = 0;  // scene
    platform::Vec3 targetLastPosition{0};
    platform::Vec3 center{0};
    Bezier3 curve;
    float timer = 0;  // read by no operation
    bool isPreviewEnabled = true;
    platform::Ref<platform::GameObject> sphere;  // the template of the copies; scene
    bool displayPreview = false;                 // scene
    std::vector<platform::Ref<platform::GameObject>> spheres;

    void start() override;
    void update() override;
    void remap_references(const platform::ObjectRemap& remap) override;

    void ShowPreview();
    void HidePreview();

    // The arc parameter of copy `i` of `count`; nothing when `count` is under 10.
    static std::optional<float> copy_t(int i, int count);

private:
    void build_curve();
    void make_copies();
    void place_copies();
    platform::Vec3 start_seen_{0};  // `start`'s position when last read
};
