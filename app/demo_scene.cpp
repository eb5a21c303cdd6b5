/*
 * Builds a test scene of six tiles, a trigger box above the third and a falling ball that also
 * plays the tone. The ball's routine waits, moves it along x frame by frame, then asks for an
 * interstitial. Start, trigger and routine each leave a text in one shared string, which
 * late_update passes to the callback with the frame's position.
 */
#include "app/demo_scene.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "sdk/events/ad.h"

namespace app {
namespace {

using namespace platform;

class Ball : public ComponentOf<Ball> {
public:
    std::function<void(const DemoFrame&)> report;
    std::string event;
    int entries = 0;

    void start() override {
        event = "start: ball dropped from y = 6";
        start_routine(roll());
    }
    void on_trigger_enter(Collider& other) override {
        ++entries;
        event = "trigger entered: " + other.name();
    }
    // Empties event while reporting it, so a text goes out once; a later one set before the report
    // replaces it. report is called unchecked and must be set before the first frame.
    void late_update() override {
        const Vec3 p = transform().position();
        auto* song = game_object().get_component<AudioSource>();
        report({engine().time().frame_count, engine().time().time, p.x, p.y, song ? song->time() : 0.0,
                std::exchange(event, {})});
    }

private:
    // waits for the landing, then moves the ball along x, one tile every 0.25 s, for four tiles
    Routine roll() {
        co_await wait_seconds(1.0);
        event = "routine: rolling";
        for (int step = 1; step <= 40; ++step) {
            // Reads the position afresh and changes x alone, leaving height to the physics. The
            // step is per frame: ten frames make a tile, 0.25 s at 40 frames a second, and step 40
            // ends at x = 4.
            Vec3 p = transform().local_position();
            p.x = step * 0.1f;
            transform().set_local_position(p);
            co_await next_frame();
            if (step % 10 == 0) event = "routine: on tile " + std::to_string(step / 10);
        }
        // then an interstitial, when the host has one (the Java host's simulated network has)
        const double asked = engine().realtime_now();
        // Gives up after 3 s of real time; either outcome ends the wait, so readiness is asked
        // again below.
        auto ready_or_late = [this, asked] {
            return VoxEvents::Ad::Interstitial::IsReady() || engine().realtime_now() - asked > 3.0;
        };
        co_await wait_until(ready_or_late);
        if (VoxEvents::Ad::Interstitial::IsReady()) {
            event = "routine: showing an interstitial";
            VoxEvents::Ad::Interstitial::Show();
        } else {
            event = "routine: the host has no interstitial ready";
        }
    }
};

// Four seconds of mono sine, 176400 samples holding 1760 whole periods, so the end meets the
// start.
std::shared_ptr<const AudioClip> tone() {
    const int rate = 44100;
    std::vector<float> s(static_cast<std::size_t>(rate) * 4);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.2f * std::sin(2 * 3.14159265f * 440.0f * i / rate);
    return AudioClip::from_samples("tone", 1, rate, std::move(s)).clip;
}

}  // namespace

void register_demo_scene(Engine& engine, std::function<void(const DemoFrame&)> report) {
    engine.register_scene("demo", [report](Engine& e) {
        auto& path = e.create_object("path");
        for (int k = 0; k < 6; ++k) {
            auto& t = e.create_object("tile " + std::to_string(k), &path);
            t.transform().set_local_position({static_cast<float>(k), -2, 0});
            t.add_component<BoxCollider>();
        }
        auto& marker = e.create_object("checkpoint", &path);
        // Centred on x = 2, where step 20 of the roll puts the ball.
        marker.transform().set_local_position({2, -1, 0});
        marker.add_component<BoxCollider>().set_trigger(true);

        auto& ball = e.create_object("ball");
        ball.transform().set_local_position({0, 6, 0});
        ball.add_component<Rigidbody>();
        ball.add_component<BoxCollider>().set_size({0.5f, 0.5f, 0.5f});
        auto& song = ball.add_component<AudioSource>();
        song.set_clip(tone());
        ball.add_component<Ball>().report = report;
    });
}

}  // namespace app
