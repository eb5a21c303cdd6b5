#pragma once
// The engine: owns the scenes and their objects, the clock and time, the routines, the scheduled
// calls and the message queue, and runs frames. One engine is current per process at a time
// (`Engine::current()`), for the code that reaches the engine without an object at hand.
//
// A frame: read the clock; deliver posted messages; start components; fixed steps (components,
// then systems); input events (systems' before_update); update; scheduled calls; routines; late
// update; systems' frame work; interface drawing; then destruction, asynchronous jobs and scene
// changes that were asked for.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/game_object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/small_vector.h"
#include "platform/core/time.h"
#include "platform/device/device.h"
#include "platform/gui/gui.h"
#include "platform/prefs/preference_store.h"
#include "platform/resources/resources.h"

namespace platform {

// Parts of the engine layer that live in other modules (physics, audio, ...) plug in here.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void fixed_step(float /*dt*/) {}
    // Right before the components' update pass: input is turned into events here.
    virtual void before_update() {}
    virtual void frame(float /*dt*/, float /*unscaled_dt*/) {}
    virtual void end_frame() {}
    virtual void scene_unloading() {}
};

// Maps template objects and components to their copies while a template is copied.
class ObjectRemap {
public:
    Tracked* find(const Tracked* original) const;
    // Points a reference at the copy of its target when the target was part of the copied tree.
    template <class T>
    void remap(Ref<T>& ref) const {
        if (auto* copy = find(ref.get())) ref = Ref<T>(static_cast<T*>(copy));
    }
    template <class T>
    void remap(T*& ptr) const {
        if (auto* copy = find(ptr)) ptr = static_cast<T*>(copy);
    }
    void remap(Transform*& t) const;
    void add(const Tracked* original, Tracked* copy);
    void reserve(std::size_t entries);

private:
    friend class Engine;
    // For a copy being made: every original is added once, so there is nothing to look for first.
    void add_new(const Tracked* original, Tracked* copy) {
        if (indexed_)
            index_.emplace(original, copy);
        else
            pairs_.push_back({original, copy});
    }

    // Templates are mostly a handful of objects and components: a short list searched in place
    // beats a hash map that allocates per entry. Big trees use the map.
    static constexpr std::size_t kIndexFrom = 32;
    struct Entry {
        const Tracked* original;
        Tracked* copy;
    };
    bool indexed_ = false;
    SmallVector<Entry, 16> pairs_;
    std::unordered_map<const Tracked*, Tracked*> index_;
};

class Engine {
public:
    explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<SimClock>());
    Engine(const Engine&) = delete;
    ~Engine();

    static Engine* current();

    // --- time
    const Time& time() const { return time_; }
    void set_time_scale(float scale) { time_.time_scale = scale < 0 ? 0 : scale; }
    Clock& clock() { return *clock_; }
    SimClock* sim_clock() { return dynamic_cast<SimClock*>(clock_.get()); }
    double realtime_now() const { return clock_->now(); }  // real seconds since start, read now

    // --- objects
    // A new root object in the active scene (or under `parent`).
    GameObject& create_object(std::string name, GameObject* parent = nullptr);
    // A copy of a template with its children and components; references inside the template's
    // tree point at the copies. Without a parent it keeps the template's world pose at the root.
    GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);
    // Destruction happens at the end of the frame (outside frames: the end of the next one);
    // `delay` in game seconds. destroy_immediate takes the object out of the world at once.
    void destroy(GameObject& object, double delay = 0);
    void destroy(Component& component);
    void destroy_immediate(GameObject& object);
    // How the frame's destruction pass takes a level's worth of objects apart: true (the default),
    // a child list destroyed whole leaves its parent at once, without a visit to each object, and
    // the components of an object being destroyed leave the engine's systems once (on
    // destruction) rather than on being disabled and again on destruction; false, object by
    // object as before. For comparing.
    static void set_quick_teardown(bool on) { quick_teardown_flag() = on; }
    static bool quick_teardown() { return quick_teardown_flag(); }
    // Keeps a root object (and its tree) across scene changes.
    void dont_destroy_on_load(GameObject& object);
    // The first active object with this name, or with this path of names ("Canvas/Panel").
    GameObject* find(std::string_view name_or_path) const;
    std::vector<GameObject*> find_all(std::string_view name) const;  // including inactive
    template <class T>
    T* find_component() const {
        for (auto* s : all_scenes())
            for (auto& r : s->roots_)
                if (auto* t = r->get_component_in_children<T>()) return t;
        return nullptr;
    }
    // While a batch is open, new components wake only when it closes, in creation order: a scene
    // build or a template can be put together and wired before anything runs.
    class AwakeBatch {
    public:
        explicit AwakeBatch(Engine& e) : e_(e) { ++e_.awake_batch_depth_; }
        ~AwakeBatch() { e_.close_awake_batch(); }
        AwakeBatch(const AwakeBatch&) = delete;

    private:
        Engine& e_;
    };

    // --- scenes
    int register_scene(std::string name, std::function<void(Engine&)> build);
    int scene_count_in_build() const { return static_cast<int>(registered_.size()); }
    // The build index of a registered scene; -1 for a name not registered.
    int scene_index(const std::string& name) const;
    // Opens a scene in place of the active one (objects kept across scene changes stay). Inside a
    // frame the change happens at the end of that frame; outside, at once. False for an unknown scene.
    bool load_scene(const std::string& name);
    bool load_scene(int build_index);
    std::shared_ptr<AsyncOperation> load_scene_async(const std::string& name);
    std::shared_ptr<AsyncOperation> load_scene_async(int build_index);
    Scene* active_scene() const { return active_; }
    // How many scenes have been opened so far; a step that opened one ends with a greater count.
    long scene_loads() const { return scene_loads_; }
    Scene& persistent_scene() { return *persistent_; }
    // The open scenes: the active one first, then the one of the objects kept across scene changes.
    std::vector<Scene*> open_scenes() const { return all_scenes(); }
    // Called after a scene is built and its objects woke, before they start.
    using SceneLoaded = std::function<void(Scene&)>;
    std::size_t on_scene_loaded(SceneLoaded fn);
    void remove_scene_loaded(std::size_t id);
    // A job advanced once a frame (at the end of the frame) until its step returns true.
    std::shared_ptr<AsyncOperation> start_async(std::function<bool(AsyncOperation&)> step);

    // --- messages
    // Sends a named message with one text argument to the first active object of that name now.
    bool send_message(const std::string& object, const std::string& method, const std::string& argument);
    // Same, from any thread: queued and delivered on the main thread at the start of the next frame, in
    // order.
    void post_message(std::string object, std::string method, std::string argument);

    // --- services the engine owns
    Device& device() { return device_; }
    Resources& resources() { return resources_; }
    // The preference store, opened on first use at its default place (the "prefs_file" setting,
    // else the user's data folder).
    PreferenceStore& prefs();
    // Releases cached assets that nothing holds any more, a few at a time over the next frames.
    std::shared_ptr<AsyncOperation> unload_unused_assets();

    // --- application state
    void set_application_focus(bool focused);
    void set_application_pause(bool paused);
    // Tells every live component the application ends (on_application_quit), once per engine; the
    // engine does it itself before it destroys its objects, so every way out of the program says it.
    void quit_application();
    bool application_quit_reported() const { return quit_reported_; }

    // --- systems and interface
    template <class T>
    T& system() {
        // components ask for their system in every hook: a slot per type keeps that a vector read
        const std::size_t slot = system_slot<T>();
        if (slot < system_slots_.size() && system_slots_[slot]) return static_cast<T&>(*system_slots_[slot]);
        auto it = systems_.find(typeid(T));
        if (it == systems_.end()) {
            auto s = std::make_unique<T>(*this);
            systems_order_.push_back(s.get());
            it = systems_.emplace(typeid(T), std::move(s)).first;
        }
        if (slot >= system_slots_.size()) system_slots_.resize(slot + 1, nullptr);
        system_slots_[slot] = it->second.get();
        return static_cast<T&>(*it->second);
    }
    template <class T>
    T* find_system() const {
        const std::size_t slot = system_slot<T>();
        if (slot < system_slots_.size() && system_slots_[slot]) return static_cast<T*>(system_slots_[slot]);
        auto it = systems_.find(typeid(T));
        return it == systems_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // The interface that on_gui draws into; each frame the engine opens it at the device's screen
    // size before the components draw and closes it after. Null: no interface pass.
    void set_gui(Gui* gui) { gui_ = gui; }
    Gui* gui() const { return gui_; }

    // --- the main loop
    void step();  // one frame
    void run_frames(long frames);
    void run_seconds(double seconds);  // by the clock: real seconds, or simulated ones
    // Runs until the condition holds (checked after each frame) or max_frames pass; true if it held.
    bool run_until(const std::function<bool()>& condition, long max_frames = 1000000);
    void run();  // until quit is requested
    // Quitting goes through the device service, so the program's own quit ends the loop too.
    void request_quit() { device_.quit(); }
    bool quit_requested() const { return device_.quit_requested(); }
    bool in_frame() const { return in_frame_; }
    // Pace the real-clock runs above to this rate; 0 runs as fast as possible (window vsync paces
    // instead). Simulated clocks are never paced.
    void set_target_frame_rate(double fps) { target_fps_ = fps; }
    // The real-clock moment (as realtime_now() counts) from which the next frame has work due: a
    // scene load that was read and activates at that frame's end (now), else the earliest scheduled
    // call the frame's game time would reach; infinity when nothing is waiting. A loop that paces
    // its frames can start the next one there instead of at the next frame boundary; routines
    // waiting for seconds are not counted.
    double next_work_due_realtime() const;

    RoutineScheduler& routines() { return routines_; }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    struct Invocation {
        Ref<Component> target;
        std::string method;
        double due;
        double rate;  // 0: once
        std::uint64_t order;
    };
    struct PendingLoad {
        int index;
        std::shared_ptr<AsyncOperation> op;
    };

    std::vector<Scene*> all_scenes() const;
    Scene& ensure_active_scene();
    void paced_step();
    void do_load(int index);
    void close_awake_batch();
    // Lifecycle plumbing.
    void wake(Component& c);
    void enable(Component& c);
    void disable(Component& c);
    void component_attached(Component& c);
    void object_activated(GameObject& o);
    void object_deactivating(GameObject& o);
    // `batched`: the object stays in its parent's list until detach_batched(), which takes every
    // object of the batch out in one pass per list (a level's tiles leave a long list at once).
    void destroy_now(GameObject& o, bool batched = false);
    void detach_batched();
    void destroy_component_now(Component& c);
    void retire(Component& c);
    void flush_destroy();
    void flush_start();
    template <class F>
    void run_hook(std::vector<Component*>& list, Component::Hook hook, F&& call);
    void run_invocations();
    void deliver_messages();
    void run_async();
    void add_invocation(Component& c, const std::string& method, double delay, double rate);
    void cancel_invocations(Component& c, const std::string* method);
    bool has_invocation(const Component& c, const std::string* method) const;
    GameObject* find_in(GameObject& o, std::string_view name) const;
    void adopt_root(std::unique_ptr<GameObject> o, Scene& s);
    std::unique_ptr<GameObject> detach(GameObject& o);
    // `name`: the copy's name (the root's "(Clone)" one); null: the original's.
    using MadeList = SmallVector<Component*, 16>;
    std::unique_ptr<GameObject> copy_tree(const GameObject& src, ObjectRemap& remap, MadeList& made,
                                          std::string* name = nullptr);
    static void mark_inactive(GameObject& o);  // the tree, in the hierarchy's eyes
    static bool& quick_teardown_flag() {
        static bool on = true;
        return on;
    }
    // Takes a whole list whose every object is in batch[from, from + list size), in the list's
    // order or the reverse (destroyed from the back); false when the run does not match.
    bool detach_whole_list(OwnedList<GameObject>& list, const std::vector<GameObject*>& batch, std::size_t from);
    static std::size_t next_system_slot();
    template <class T>
    static std::size_t system_slot() {
        static const std::size_t slot = next_system_slot();
        return slot;
    }

    std::unique_ptr<Clock> clock_;
    Time time_;
    double fixed_accumulator_ = 0;
    RoutineScheduler routines_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_owned_;
    std::vector<std::unique_ptr<Scene>> retired_scenes_;  // freed with the objects they held
    // Objects (and lone components) already out of the world, freed once no list points at them.
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<GameObject*> batched_detach_;  // destroyed in this round of flush_destroy, still listed
    Scene* active_ = nullptr;
    struct Registered {
        std::string name;
        std::function<void(Engine&)> build;
    };
    std::vector<Registered> registered_;
    std::vector<std::pair<std::size_t, SceneLoaded>> scene_loaded_;
    std::size_t next_listener_ = 1;
    int pending_load_ = -1;
    long scene_loads_ = 0;
    std::vector<PendingLoad> async_loads_;
    std::vector<std::weak_ptr<AsyncOperation>> scene_load_ops_;  // the asynchronous scene loads not yet done
    std::vector<std::shared_ptr<AsyncOperation>> async_ops_;

    std::vector<Component*> update_list_, late_list_, fixed_list_, gui_list_, start_list_;
    std::vector<Component*> awake_queue_;
    int awake_batch_depth_ = 0;
    std::vector<Ref<GameObject>> destroy_objects_;
    std::vector<Ref<Component>> destroy_components_;
    std::vector<std::pair<double, Ref<GameObject>>> delayed_destroy_;
    std::vector<Invocation> invocations_;
    std::uint64_t next_invocation_ = 1;

    struct Message {
        std::string object, method, argument;
    };
    std::mutex messages_mutex_;
    std::vector<Message> messages_;

    std::unordered_map<std::type_index, std::unique_ptr<EngineSystem>> systems_;
    std::vector<EngineSystem*> systems_order_;
    std::vector<EngineSystem*> system_slots_;  // by system_slot<T>(); empty until first asked for
    Gui* gui_ = nullptr;
    bool in_frame_ = false;
    bool quit_reported_ = false;
    Device device_;
    Resources resources_;
    std::unique_ptr<PreferenceStore> prefs_;
    double target_fps_ = 0;
    Engine* previous_current_ = nullptr;
};

}  // namespace platform
