// Particle systems: emission, limits, motion, lifetime, determinism and playback control.
#include "render_fixture.h"

namespace platform {
namespace {

using testing::expect_near;
using testing::RenderTest;

// The frame counts in these tests take 60 frames as one second, so run_frames(30) is half a
// second.
class ParticleTest : public RenderTest {
protected:
    // An effect that emits only what the test asks for, from a point, in world space.
    ParticleSystem& effect(const std::string& name = "effect", bool play_on_awake = true) {
        auto& o = engine.create_object(name);
        Engine::AwakeBatch batch(engine);  // set up before it wakes, as a scene or template is
        auto& ps = o.add_component<ParticleSystem>();
        ps.main.play_on_awake = play_on_awake;
        ps.main.simulation_space = SimulationSpace::world;
        // With no steady emission, the particles come from bursts or emit() unless a test raises
        // the rate.
        ps.emission.rate_over_time = 0;
        ps.shape.shape = EmitterShape::sphere;
        ps.shape.radius = 0;
        return ps;
    }
    // Adds to the list, so two calls schedule two bursts. A time of 0 means the first step after
    // the effect starts.
    void burst(ParticleSystem& ps, int count, float time = 0) {
        ps.emission.bursts.push_back({time, count, 1, 0.01f});
    }
};

// The quality level's particle budget caps every system below its own limit, and a lower level
// drops the oldest at the next step; a level without a budget leaves max_particles in charge.
TEST_F(ParticleTest, TheQualityBudgetCapsLiveParticles) {
    auto& quality = engine.system<QualitySettings>();
    quality.set_level(0);
    const int budget = quality.particle_budget();
    // Without a budget at this level the loop below would prove nothing.
    ASSERT_GT(budget, 0);
    ParticleSystem& ps = effect();
    ps.main.max_particles = 500;
    ps.emission.rate_over_time = 1000;
    // 1000 per second for 30 frames is about 500 particles, which would fill the system's own
    // limit if the budget did not hold it lower.
    for (int i = 0; i < 30; ++i) {
        engine.step();
        ASSERT_LE(ps.particle_count(), budget);
    }
    EXPECT_EQ(ps.particle_count(), budget);
    // Particles asked for directly obey the same cap as those from the rate.
    ps.emit(10);
    EXPECT_EQ(ps.particle_count(), budget);

    quality.set_level(QualitySettings::default_level);  // no budget
    engine.run_frames(30);
    EXPECT_EQ(ps.particle_count(), 500);
    quality.set_level(1);
    // The step is needed: changing the level removes nothing by itself.
    engine.step();
    EXPECT_EQ(ps.particle_count(), quality.particle_budget());
}

TEST_F(ParticleTest, ABurstOfNGivesNParticles) {
    // Does not play on waking, so both bursts are in the list before time starts.
    ParticleSystem& ps = effect("e", false);
    burst(ps, 30);
    burst(ps, 5, 0.5f);
    ps.play();
    engine.step();
    EXPECT_EQ(ps.particle_count(), 30);
    // Brings the effect to about 0.42 s, before the second burst at 0.5 s. The next run passes it,
    // and the total of 35 shows that the first burst did not fire again.
    engine.run_seconds(0.4);
    EXPECT_EQ(ps.particle_count(), 30);
    engine.run_seconds(0.2);
    EXPECT_EQ(ps.particle_count(), 35);
    EXPECT_EQ(render().particle_systems(), (std::vector<ParticleSystem*>{&ps}));
}

TEST_F(ParticleTest, NeverMoreThanMaxParticles) {
    ParticleSystem& ps = effect();
    ps.main.max_particles = 50;
    ps.emission.rate_over_time = 1000;
    for (int i = 0; i < 60; ++i) {
        engine.step();
        ASSERT_LE(ps.particle_count(), 50);
    }
    EXPECT_EQ(ps.particle_count(), 50);
    ps.emit(10);
    EXPECT_EQ(ps.particle_count(), 50);

    // lowering the limit drops the oldest at the next step
    const Vec3 newest_velocity = ps.particles().back().velocity;
    ps.main.max_particles = 10;
    engine.step();
    EXPECT_EQ(ps.particle_count(), 10);
    EXPECT_EQ(ps.particles()[9].velocity, newest_velocity);

    // A single burst larger than the limit is cut to the limit and not refused as a whole.
    ParticleSystem& big = effect("big");
    big.main.max_particles = 200;
    burst(big, 500);
    engine.step();
    EXPECT_EQ(big.particle_count(), 200);
}

TEST_F(ParticleTest, ParticlesMoveWithStartSpeedAndDieAfterTheirLifetime) {
    ParticleSystem& ps = effect();
    ps.transform().set_position({1, 2, 3});
    ps.main.start_speed = 3;
    ps.main.start_lifetime = 1;
    ps.main.start_size = 0.25f;
    burst(ps, 10);
    // Particles born in this step are not moved in it, so they still stand exactly at the emitter.
    engine.step();  // emitted at the emitter
    ASSERT_EQ(ps.particle_count(), 10);
    for (const Particle& p : ps.particles()) {
        expect_near(p.position, {1, 2, 3});
        EXPECT_NEAR(glm::length(p.velocity), 3, 1e-4f);
        EXPECT_FLOAT_EQ(p.size, 0.25f);
    }
    // 3 units per second for 0.5 s gives 1.5. Only the distance is checked, because a sphere sends
    // each particle in its own direction.
    engine.run_frames(30);  // half a second later: 1.5 units out
    for (const Particle& p : ps.particles()) {
        EXPECT_NEAR(glm::length(p.position - Vec3(1, 2, 3)), 1.5f, 1e-3f);
        EXPECT_NEAR(p.remaining_lifetime, 0.5f, 1e-4f);
    }
    // 30 + 24 = 54 frames is just short of the lifetime of 1 s, and 12 more make 66, just past it.
    engine.run_frames(24);  // 0.9 s old
    EXPECT_EQ(ps.particle_count(), 10);
    engine.run_frames(12);  // 1.1 s old
    EXPECT_EQ(ps.particle_count(), 0);
    EXPECT_TRUE(ps.is_alive());  // looping: still emitting
}

TEST_F(ParticleTest, GravityPullsParticlesDown) {
    ParticleSystem& ps = effect();
    ps.main.start_speed = 0;
    ps.main.gravity_modifier = 2;
    burst(ps, 1);
    engine.step();
    engine.run_frames(30);
    const Particle& p = ps.particles().at(0);
    // Twice the gravity for half a second: -2 × 9.81 × 0.5 = -9.81.
    EXPECT_NEAR(p.velocity.y, -2 * 9.81f * 0.5f, 1e-3f);
    // The exact fall is ½ × 19.62 × 0.5² ≈ 2.45. Stepping at 1/60 s puts it off by about 19.62 ×
    // 0.5 / 120 ≈ 0.08, which the tolerance of 0.1 takes in.
    EXPECT_NEAR(p.position.y, -9.81f * 0.25f, 0.1f);  // stepped, so near the exact fall
    EXPECT_NEAR(p.position.x, 0, 1e-6f);
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticles) {
    auto run = [&](std::uint32_t seed, const std::string& name) {
        // Must not play on waking, or particles could be drawn before the seed is set.
        ParticleSystem& ps = effect(name, false);
        ps.random_seed = seed;
        ps.shape = {EmitterShape::cone, 1.0f, 30.0f};
        // Ranges make speed and size depend on the random sequence; with fixed values different
        // seeds would differ less.
        ps.main.start_speed = MinMax(1, 4);
        ps.main.start_size = MinMax(0.1f, 0.5f);
        ps.emission.rate_over_time = 40;
        ps.play();
        engine.run_frames(20);
        // Returns a copy, so the result stays as it was while the system plays on during the later
        // runs.
        return ps.particles();
    };
    // Compares exactly, without a tolerance, since the same seed must give the same bits.
    auto same = [](const std::vector<Particle>& a, const std::vector<Particle>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].position != b[i].position || a[i].velocity != b[i].velocity || a[i].size != b[i].size)
                return false;
        return true;
    };
    const auto a = run(7, "a");
    // System "a" is still running here, so a sequence shared between the systems would be
    // disturbed and the two results would differ.
    const auto b = run(7, "b");
    const auto c = run(8, "c");
    // 40 per second for 20 frames gives about 13. The check keeps two empty lists from counting as
    // equal.
    ASSERT_GE(a.size(), 5u);
    EXPECT_TRUE(same(a, b));
    EXPECT_FALSE(same(a, c));

    // playing again from a stop replays the same sequence
    ParticleSystem& again = *engine.find("a")->get_component<ParticleSystem>();
    // Clearing matters: particles left from the first run would otherwise stand in front of the
    // replayed ones.
    again.stop(StopBehavior::stop_emitting_and_clear);
    again.play();
    engine.run_frames(20);
    EXPECT_TRUE(same(again.particles(), a));
}

TEST_F(ParticleTest, StoppingEndsEmissionAndLetsParticlesDie) {
    ParticleSystem& ps = effect();
    ps.emission.rate_over_time = 120;
    ps.main.start_lifetime = 0.5f;
    engine.run_frames(10);
    const int before = ps.particle_count();
    EXPECT_GT(before, 0);
    // The plain stop only ends emission. The system is no longer playing but stays alive until its
    // last particle dies, at most 0.5 s later.
    ps.stop();
    EXPECT_FALSE(ps.is_playing());
    EXPECT_FALSE(ps.is_emitting());
    EXPECT_TRUE(ps.is_alive());
    engine.step();
    EXPECT_LE(ps.particle_count(), before);
    engine.run_seconds(0.5);
    EXPECT_EQ(ps.particle_count(), 0);
    EXPECT_FALSE(ps.is_alive());

    ps.play();
    engine.run_frames(10);
    EXPECT_GT(ps.particle_count(), 0);
    // This variant removes the particles at once, without waiting for a step.
    ps.stop(StopBehavior::stop_emitting_and_clear);
    EXPECT_EQ(ps.particle_count(), 0);
}

TEST_F(ParticleTest, ChangedStartValuesApplyToNewParticles) {
    ParticleSystem& ps = effect();
    burst(ps, 3);
    // Emits the three burst particles while the old start values still hold.
    engine.step();
    // what a checkpoint marker's burst does to its systems
    const Color gold{1, 0.8f, 0.1f, 1};
    ps.main.start_color = gold;
    ps.main.start_size = 30;
    ps.main.start_speed = 12;
    // Takes effect at once, with no step between, and appends the new particles after the old
    // ones.
    ps.emit(2);
    ASSERT_EQ(ps.particle_count(), 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ps.particles()[i].color, (Color{1, 1, 1, 1}));
        EXPECT_FLOAT_EQ(ps.particles()[i].size, 1);
    }
    for (int i = 3; i < 5; ++i) {
        EXPECT_EQ(ps.particles()[i].color, gold);
        EXPECT_FLOAT_EQ(ps.particles()[i].size, 30);
        EXPECT_NEAR(glm::length(ps.particles()[i].velocity), 12, 1e-3f);
    }
}

TEST_F(ParticleTest, ColourOverLifetimeFadesFromTheStartColour) {
    ParticleSystem& ps = effect();
    ps.main.start_color = {1, 0.5f, 0, 1};
    ps.main.start_lifetime = 1;
    // The gradient is multiplied with the start colour and does not replace it. Halfway through
    // the life, green is 0.5 × 1 and alpha is 1 × 0.5.
    ps.color_over_lifetime = {true, {1, 1, 1, 1}, {1, 1, 1, 0}};
    burst(ps, 1);
    engine.step();
    engine.run_frames(30);
    const Color c = ps.particles().at(0).color;
    EXPECT_FLOAT_EQ(c.g, 0.5f);
    EXPECT_NEAR(c.a, 0.5f, 1e-3f);
}

TEST_F(ParticleTest, PauseFreezesEverything) {
    ParticleSystem& ps = effect();
    ps.emission.rate_over_time = 30;
    engine.run_frames(10);
    ps.pause();
    EXPECT_TRUE(ps.is_paused());
    EXPECT_FALSE(ps.is_playing());
    // A copy to compare with, since particles() shows the live list.
    const auto frozen = ps.particles();
    const float at = ps.time();
    engine.run_frames(30);
    ASSERT_EQ(ps.particles().size(), frozen.size());
    for (std::size_t i = 0; i < frozen.size(); ++i) EXPECT_EQ(ps.particles()[i].position, frozen[i].position);
    EXPECT_EQ(ps.time(), at);
    ps.play();  // resumes, does not restart
    engine.step();
    // Greater than the paused time after one step: a restart would fall back to nearly zero.
    EXPECT_GT(ps.time(), at);
    EXPECT_NE(ps.particles()[0].position, frozen[0].position);
}

TEST_F(ParticleTest, TimeScaleZeroStandsStillUnlessUnscaled) {
    ParticleSystem& scaled = effect("scaled");
    ParticleSystem& unscaled = effect("unscaled");
    unscaled.main.use_unscaled_time = true;
    for (auto* ps : {&scaled, &unscaled}) ps->emission.rate_over_time = 60;
    // Frames still run at scale zero, but scaled time does not advance. The unscaled system gets
    // 60 × 0.5 = 30 particles, give or take one for rounding at the ends.
    engine.set_time_scale(0);
    engine.run_frames(30);
    EXPECT_EQ(scaled.particle_count(), 0);
    EXPECT_NEAR(unscaled.particle_count(), 30, 1);
}

TEST_F(ParticleTest, LocalParticlesMoveWithTheirObjectWorldOnesStay) {
    ParticleSystem& local = effect("local");
    ParticleSystem& world = effect("world");
    local.main.simulation_space = SimulationSpace::local;
    for (auto* ps : {&local, &world}) {
        // Without speed of their own, the particles can only change place through their object.
        ps->main.start_speed = 0;
        burst(*ps, 1);
    }
    engine.step();
    // Moved after the emission, so the difference comes from how living particles are treated and
    // not from where they were born.
    for (auto* ps : {&local, &world}) ps->transform().set_position({5, 0, 0});
    engine.step();
    // Positions in local space must pass through world_position() before they can be compared with
    // world coordinates.
    expect_near(local.world_position(local.particles().at(0)), {5, 0, 0});
    expect_near(world.world_position(world.particles().at(0)), {0, 0, 0});
}

TEST_F(ParticleTest, ConesEmitAlongTheObjectsForward) {
    ParticleSystem& ps = effect();
    // With both cone numbers at zero there is no spread, so every particle gets the same velocity,
    // the speed of 2 along forward.
    ps.shape = {EmitterShape::cone, 0.0f, 0.0f};
    ps.main.start_speed = 2;
    ps.transform().set_euler_angles({0, 90, 0});  // forward is now +x
    burst(ps, 4);
    engine.step();
    for (const Particle& p : ps.particles()) expect_near(p.velocity, {2, 0, 0});
}

TEST_F(ParticleTest, ANonLoopingEffectFinishesAndCanRemoveItsObject) {
    ParticleSystem& ps = effect();
    ps.main.looping = false;
    ps.main.duration = 0.5f;
    ps.main.start_lifetime = 0.25f;
    ps.main.stop_action = StopAction::destroy;
    ps.emission.rate_over_time = 20;
    // Becomes null when the object is destroyed, so the end can be checked without touching `ps`,
    // which must not be used after that.
    Ref<GameObject> object(ps.game_object());
    // Emission ended at 0.5 s, but particles born just before live until about 0.75 s, so the
    // effect still counts as playing. The next run goes to 0.85 s, past the last of them.
    engine.run_seconds(0.55);
    EXPECT_TRUE(ps.is_playing());
    EXPECT_FALSE(ps.is_emitting());
    EXPECT_TRUE(ps.is_alive());
    engine.run_seconds(0.3);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(render().particle_systems().empty());
}

TEST_F(ParticleTest, TemplateCopiesPlayOnAwakeWithTheTemplatesSettings) {
    ParticleSystem& tmpl = effect("spawnEffect", false);
    tmpl.main.start_color = {0, 1, 0, 1};
    burst(tmpl, 12);
    tmpl.emit(3);  // runtime state of the template stays with it
    // The template is already awake and does not start from this; only the copy, which wakes
    // later, acts on it.
    tmpl.main.play_on_awake = true;

    auto& player = engine.create_object("_user");
    GameObject& copy = engine.instantiate(tmpl.game_object(), &player);
    auto* ps = copy.get_component<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(ps->is_playing());
    // The template has 3 particles of its own now, so zero shows that the copy took the settings
    // but not the live state.
    EXPECT_EQ(ps->particle_count(), 0);
    engine.step();
    EXPECT_EQ(ps->particle_count(), 12);
    EXPECT_EQ(ps->particles()[0].color, (Color{0, 1, 0, 1}));

    // deactivating the object clears its effect; coming back plays it afresh
    copy.set_active(false);
    EXPECT_EQ(ps->particle_count(), 0);
    // The one left is the template, which stays listed although it is not playing.
    EXPECT_EQ(render().particle_systems().size(), 1u);
    copy.set_active(true);
    // Activating again restarts time from zero, so the burst at 0 fires a second time.
    engine.step();
    EXPECT_EQ(ps->particle_count(), 12);
}

}  // namespace
}  // namespace platform
