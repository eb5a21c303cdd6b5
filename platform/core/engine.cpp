/*
 * Runs a component-based game engine: it owns the scenes and their object trees, drives component
 * lifecycles, and advances everything one frame at a time. step() fixes the order of a frame:
 * clock, messages, start calls, fixed steps, updates, scheduled calls, routines, late updates,
 * systems, GUI, then destruction, async work and any pending scene load. Hooks run in the middle
 * of these passes, so destruction has two stages: components are retired first, and their storage
 * waits in graveyard_ until flush_destroy() has cleared the raw-pointer hook lists. The in_frame_
 * flag likewise turns a scene load requested by a hook into one done at the end of the step.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "platform/base/log.h"

namespace platform {
namespace {
Engine* g_current = nullptr;
}

// Maps an original to its copy, or gives null when it was not copied. Small maps are scanned
// linearly in pairs_; once indexed_ is set, only index_ holds entries.
Tracked* ObjectRemap::find(const Tracked* original) const {
    if (indexed_) {
        auto it = index_.find(original);
        return it == index_.end() ? nullptr : it->second;
    }
    for (const Entry& e : pairs_)
        if (e.original == original) return e.copy;
    return nullptr;
}

void ObjectRemap::add(const Tracked* original, Tracked* copy) {
    if (indexed_) {
        index_[original] = copy;
        return;
    }
    // A repeated original replaces its earlier copy, which matches what the indexed branch does,
    // so each original keeps one entry.
    for (Entry& e : pairs_)
        if (e.original == original) {
            e.copy = copy;
            return;
        }
    pairs_.push_back({original, copy});
    // Reaching kIndexFrom entries moves the whole map over to the hash index.
    if (pairs_.size() >= kIndexFrom) reserve(pairs_.size());
}

// Below the threshold this does nothing, so small maps never pay for a hash table. The switch is
// one way: entries move to index_ and pairs_ is emptied, and find() and add() then take the
// indexed branch.
void ObjectRemap::reserve(std::size_t entries) {
    if (!indexed_ && entries < kIndexFrom) return;
    if (!indexed_) {
        indexed_ = true;
        for (const Entry& e : pairs_) index_.emplace(e.original, e.copy);
        pairs_.clear();
    }
    index_.reserve(entries);
}

std::size_t Engine::next_system_slot() {
    // The counter is shared by all engines in the process, so a slot number handed out here is not
    // repeated for another caller.
    static std::size_t next = 0;
    return next++;
}

void ObjectRemap::remap(Transform*& t) const {
    if (!t) return;
    // The lookup goes by the owning game object, because copy_tree() registers objects and
    // components but not transforms. A transform outside the copied tree has no entry, so the
    // reference keeps pointing at the original.
    if (auto* copy = find(&t->game_object())) t = &static_cast<GameObject*>(copy)->transform();
}

Engine::Engine(std::unique_ptr<Clock> clock) : clock_(std::move(clock)), routines_(time_) {
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    // Engines can nest: the newest one becomes current, and its destructor hands the role back to
    // the one noted here, provided it is still the current one itself.
    previous_current_ = g_current;
    g_current = this;
}

Engine::~Engine() {
    // Quit hooks run first, while the objects and systems they may use still exist.
    quit_application();
    // objects first: their components may still talk to systems as they go
    in_frame_ = true;
    // With in_frame_ set, a load_scene() call from a destroy hook is only noted as pending and
    // does not build a new scene halfway through the teardown.
    std::vector<Scene*> scenes = all_scenes();
    // The list is read afresh each time because a destroy hook may create new roots; destroy_now()
    // without batching detaches the root at once, so the list shrinks.
    for (auto* s : scenes)
        while (!s->roots_.empty()) destroy_now(*s->roots_.back());
    flush_destroy();
    in_frame_ = false;
    active_owned_.reset();
    persistent_.reset();
    system_slots_.clear();
    systems_.clear();
    if (g_current == this) g_current = previous_current_;
}

Engine* Engine::current() { return g_current; }

// The active scene comes before the persistent one, so name lookups prefer objects of the active
// scene.
std::vector<Scene*> Engine::all_scenes() const {
    std::vector<Scene*> out;
    if (active_) out.push_back(active_);
    out.push_back(persistent_.get());
    return out;
}

// --- objects -------------------------------------------------------------------------------------

void Engine::adopt_root(std::unique_ptr<GameObject> o, Scene& s) {
    o->parent_ = nullptr;
    o->scene_ = &s;
    s.roots_.push_back(std::move(o));
}

// Takes the object out of its parent's children or its scene's roots and passes ownership to the
// caller. The result is null when the list does not hold it.
std::unique_ptr<GameObject> Engine::detach(GameObject& o) {
    auto& list = o.parent_ ? o.parent_->children_ : o.scene()->roots_;
    // from the back: trees are usually taken apart last child first
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->get() == &o) {
            auto out = std::move(*it);
            // A reverse iterator's base() points one element further on, so the step is needed to
            // erase the right slot. With three entries and a match on the last, it.base() is end()
            // while std::next(it).base() is index 2.
            list.erase(std::next(it).base());
            out->parent_ = nullptr;
            out->scene_ = nullptr;
            return out;
        }
    return nullptr;
}

Scene& Engine::ensure_active_scene() {
    if (!active_) {
        // objects made before any scene opened live in an untitled one
        active_owned_ = std::make_unique<Scene>("Untitled", -1);
        active_ = active_owned_.get();
    }
    return *active_;
}

GameObject& Engine::create_object(std::string name, GameObject* parent) {
    auto o = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& ref = *o;
    if (parent) {
        o->parent_ = parent;
        // The hierarchy flag is taken straight from the parent, so an object made under an
        // inactive parent starts inactive and components attached to it are not woken yet.
        o->active_in_hierarchy_ = parent->active_in_hierarchy_;
        parent->children_.push_back(std::move(o));
    } else {
        adopt_root(std::move(o), ensure_active_scene());
    }
    return ref;
}

// Copies a tree depth first without waking anything: components go straight into the list and
// bypass component_attached(). Each object and component is recorded in remap, and made collects
// the new components, an object's own before its children's. Only the top object takes the name
// passed in; the caller must set its parent or scene.
std::unique_ptr<GameObject> Engine::copy_tree(const GameObject& src, ObjectRemap& remap, MadeList& made,
                                              std::string* name) {
    auto o = std::make_unique<GameObject>(*this, name ? std::move(*name) : src.name_);
    o->active_self_ = src.active_self_;
    o->transform_.copy_local_from(src.transform_);
    remap.add_new(&src, o.get());
    o->components_.reserve(src.components_.size());
    o->children_.reserve(src.children_.size());
    for (auto& c : src.components_) {
        // Retired components and children already marked for destruction are left out, so a copy
        // does not bring back something on its way out.
        if (c->destroyed_) continue;
        auto copy = c->clone();
        copy->object_ = o.get();
        remap.add_new(c.get(), copy.get());
        made.push_back(copy.get());
        o->components_.push_back(std::move(copy));
    }
    for (auto& ch : src.children_) {
        if (ch->destroy_pending_) continue;
        auto kid = copy_tree(*ch, remap, made);
        kid->parent_ = o.get();
        o->children_.push_back(std::move(kid));
    }
    return o;
}

namespace {
// Objects and components of a template's tree, to size the copy's bookkeeping once.
void count_tree(const GameObject& o, std::size_t& objects, std::size_t& components) {
    // Destroyed components and pending children are counted too, although copy_tree() skips them,
    // so the totals are upper bounds, which is enough for reserving.
    ++objects;
    components += o.components().size();
    for (auto& ch : o.children()) count_tree(*ch, objects, components);
}
}  // namespace

// Clears the flag through the whole tree without calling any hook.
void Engine::mark_inactive(GameObject& o) {
    o.active_in_hierarchy_ = false;
    for (auto& ch : o.children_) mark_inactive(*ch);
}

// Works in a fixed order: copy the tree, place it, remap references, then activate. Hooks
// therefore first run when the copy is complete and attached.
GameObject& Engine::instantiate(const GameObject& original, GameObject* parent) {
    std::size_t objects = 0, components = 0;
    count_tree(original, objects, components);
    ObjectRemap remap;
    remap.reserve(objects + components);
    MadeList made;
    made.reserve(components);
    std::string name;
    // The extra 7 is the length of "(Clone)", so a four-letter name reserves 11 characters and is
    // built without growing.
    name.reserve(original.name_.size() + 7);
    name.append(original.name_).append("(Clone)");
    auto tree = copy_tree(original, remap, made, &name);
    GameObject& ref = *tree;
    if (parent) {
        tree->parent_ = parent;
        parent->children_.push_back(std::move(tree));
    } else {
        // A copy without a parent becomes a root, where local and world values coincide. Taking
        // the original's world values keeps it in the same place even if the original sits under a
        // moved or scaled parent.
        tree->transform_.set_local_position(original.transform_.position());
        tree->transform_.set_local_rotation(original.transform_.rotation());
        tree->transform_.set_local_scale(original.transform_.lossy_scale());
        adopt_root(std::move(tree), ensure_active_scene());
    }
    // References are remapped only after the full tree exists, since a component may refer to an
    // object that was copied after it.
    for (auto* c : made) c->remap_references(remap);
    // the copy starts inactive in the hierarchy's eyes, then comes alive top-down like a loaded scene
    mark_inactive(ref);
    {
        // While the batch is open, wake() only queues. Flags are thus set across the whole tree
        // before the first awake() runs.
        AwakeBatch batch(*this);
        ref.refresh_active(parent ? parent->active_in_hierarchy_ : true);
    }
    return ref;
}

// Only marks and queues; the hooks run in flush_destroy(). A delay counts in game time: asked for
// at time 10 with delay 2, the object is queued in the first step whose time reaches 12, and a
// time scale of zero holds it back. The Ref lets step() drop the entry if the object is gone by
// then.
void Engine::destroy(GameObject& object, double delay) {
    if (delay > 0) {
        delayed_destroy_.emplace_back(time_.time + delay, Ref<GameObject>(object));
        return;
    }
    // The pending mark keeps an object from being queued twice.
    if (object.destroy_pending_) return;
    object.destroy_pending_ = true;
    destroy_objects_.emplace_back(object);
}

void Engine::destroy(Component& component) {
    if (component.destroy_pending_ || component.destroyed_) return;
    component.destroy_pending_ = true;
    destroy_components_.emplace_back(component);
}

// Hooks run and the object leaves its list before this returns, but its storage stays in
// graveyard_ until flush_destroy().
void Engine::destroy_immediate(GameObject& object) { destroy_now(object); }

void Engine::dont_destroy_on_load(GameObject& object) {
    // The tree moves as a whole, so for a child the move applies to its topmost ancestor, after
    // the warning below.
    GameObject* root = &object;
    while (root->parent_) root = root->parent_;
    if (root != &object)
        Log::instance().warning(
            "DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
    // An object already in the persistent scene stays where it is, which keeps its place among the
    // roots.
    if (root->scene_ == persistent_.get()) return;
    auto owned = detach(*root);
    adopt_root(std::move(owned), *persistent_);
}

// Depth-first search, parent before children. An inactive object ends the search of its whole
// branch.
GameObject* Engine::find_in(GameObject& o, std::string_view name) const {
    if (!o.active_in_hierarchy_) return nullptr;
    if (o.name_ == name) return &o;
    for (auto& c : o.children_)
        if (auto* f = find_in(*c, name)) return f;
    return nullptr;
}

GameObject* Engine::find(std::string_view name) const {
    const auto slash = name.find('/');
    // A name with a slash is a path from a root: "/A/B/C" drops the leading slash and splits into
    // the root name "A" and the rest "B/C". Roots sharing a name are tried in turn until one leads
    // to an active object.
    if (slash != std::string_view::npos) {
        std::string_view path = name;
        if (path.front() == '/') path.remove_prefix(1);
        const auto first = path.substr(0, path.find('/'));
        const auto rest =
            path.find('/') == std::string_view::npos ? std::string_view{} : path.substr(path.find('/') + 1);
        for (auto* s : all_scenes())
            for (auto& r : s->roots_)
                if (r->name_ == first && r->active_in_hierarchy_) {
                    Transform* t = r->transform_.find(rest);
                    if (t && t->game_object().active_in_hierarchy()) return &t->game_object();
                }
        return nullptr;
    }
    for (auto* s : all_scenes())
        for (auto& r : s->roots_)
            if (auto* f = find_in(*r, name)) return f;
    return nullptr;
}

// Unlike find(), this also returns inactive objects. It walks with its own stack and pushes
// siblings in reverse, so results come out parent first and in list order.
std::vector<GameObject*> Engine::find_all(std::string_view name) const {
    std::vector<GameObject*> out;
    std::vector<GameObject*> stack;
    for (auto* s : all_scenes()) {
        for (auto it = s->roots_.rbegin(); it != s->roots_.rend(); ++it) stack.push_back(it->get());
        while (!stack.empty()) {
            GameObject* o = stack.back();
            stack.pop_back();
            if (o->name_ == name) out.push_back(o);
            for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
        }
    }
    return out;
}

// --- lifecycle -------------------------------------------------------------------------------------

void Engine::component_attached(Component& c) {
    if (c.object_->active_in_hierarchy_) wake(c);
}

// Brings a component to life once: registers its frame hooks, queues its start, then calls awake()
// and, if it is still enabled on an active object, on_enable().
void Engine::wake(Component& c) {
    if (c.awoken_ || c.destroyed_) return;
    // A component may be queued more than once while a batch is open; the awoken_ check makes the
    // later entries do nothing.
    if (awake_batch_depth_ > 0) {
        awake_queue_.push_back(&c);
        return;
    }
    // Set before any hook runs, so an awake() that toggles its own object cannot enter here a
    // second time.
    c.awoken_ = true;
    // only the hooks its type overrides: a level's thousands of tiles add nothing to a frame
    const unsigned hooks = c.frame_hooks();
    // Being listed does not mean being called yet: run_hook() skips a component until
    // flush_start() has set started_.
    if (hooks & Component::hook_update) update_list_.push_back(&c);
    if (hooks & Component::hook_late_update) late_list_.push_back(&c);
    if (hooks & Component::hook_fixed_update) fixed_list_.push_back(&c);
    if (hooks & Component::hook_gui) gui_list_.push_back(&c);
    if (hooks != 0 || c.may_start())
        start_list_.push_back(&c);
    else
        c.started_ = true;  // nothing to call before its first frame, and no frame hook waits for it
    c.awake();
    enable(c);
}

void Engine::close_awake_batch() {
    // Batches nest, and only closing the outermost one drains the queue. The depth is zero by
    // then, so the wake() calls below run the hooks directly.
    if (--awake_batch_depth_ > 0) return;
    // The queue is swapped out first because awake() may open a batch of its own and add to
    // awake_queue_ while this one is being walked. Components whose object is inactive by now are
    // dropped here; still unwoken, they are picked up by object_activated() later.
    std::vector<Component*> queue;
    queue.swap(awake_queue_);
    // the queue holds components in creation order; a component destroyed meanwhile is marked
    for (auto* c : queue)
        if (!c->destroyed_ && c->object_->active_in_hierarchy_) wake(*c);
    if (awake_queue_.empty()) {
        // hand the buffer back: a level's thousands of copies then queue without allocating
        queue.clear();
        awake_queue_.swap(queue);
    }
}

void Engine::enable(Component& c) {
    // enable_delivered_ pairs the two hooks: on_enable() is not repeated without an on_disable()
    // between, and disable() does nothing unless on_enable() was delivered. Both set the flag
    // before the call, so a hook that re-enters is not called twice.
    if (c.enable_delivered_ || !c.enabled_ || !c.awoken_ || c.destroyed_ || !c.object_->active_in_hierarchy_)
        return;
    c.enable_delivered_ = true;
    c.on_enable();
}

void Engine::disable(Component& c) {
    if (!c.enable_delivered_) return;
    c.enable_delivered_ = false;
    c.on_disable();
}

void Engine::object_activated(GameObject& o) {
    // The loop goes by index and rereads the size because awake() or on_enable() may add
    // components, which can reallocate the list.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (!o.active_in_hierarchy_) return;  // a hook switched it off again
        if (!c.awoken_)
            wake(c);
        else
            enable(c);
    }
}

void Engine::object_deactivating(GameObject& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        disable(c);
        // Routines end with the object's deactivation and are not resumed by object_activated().
        routines_.stop_all(&c);
    }
}

// Ends a component's life but not its storage. on_destroy() goes only to components that were
// woken, and destroyed_ is set after it. The hook lists still hold the pointer and rely on that
// mark until flush_destroy() prunes them.
void Engine::retire(Component& c) {
    if (c.destroyed_) return;
    disable(c);
    routines_.stop_all(&c);
    cancel_invocations(c, nullptr);
    if (c.awoken_) c.on_destroy();
    c.destroyed_ = true;
}

// Runs the goodbye hooks for a whole tree at once, then takes its root out of its list, or leaves
// that to detach_batched() when batched.
void Engine::destroy_now(GameObject& o, bool batched) {
    // every component below says goodbye (parents first), then the tree leaves its owner
    SmallVector<GameObject*, 16> order;
    order.push_back(&o);
    // order grows while it is read, giving a walk level by level with parents ahead of their
    // children.
    for (std::size_t i = 0; i < order.size(); ++i)
        for (auto& ch : order[i]->children_) order.push_back(ch.get());
    for (auto* x : order) {
        x->destroy_pending_ = true;
        x->tearing_down_ = true;
        // All components of the tree are disabled before the first on_destroy(), so no
        // on_destroy() runs while others in the tree are still waiting for their on_disable().
        for (std::size_t i = 0; i < x->components_.size(); ++i) disable(*x->components_[i]);
    }
    for (auto* x : order)
        for (std::size_t i = 0; i < x->components_.size(); ++i) retire(*x->components_[i]);
    // The flags fall only after the hooks, which therefore still see the hierarchy as active.
    for (auto* x : order) x->active_in_hierarchy_ = false;
    if (batched) {
        // The root stays in its list for now, and the mark keeps it from entering the batch twice.
        // Searching the list for every object would make destroying many siblings quadratic.
        if (!o.detach_pending_) batched_detach_.push_back(&o);
        o.detach_pending_ = true;
        return;
    }
    // Clears a mark left by an earlier batched call, so detach_batched() passes over the object
    // once it has been removed here.
    o.detach_pending_ = false;
    if (auto owned = detach(o)) graveyard_.push_back(std::move(owned));
}

// Empties a list in one go when the next batch entries are exactly its contents, in forward or
// reverse order. For a list A, B, C the runs A, B, C and C, B, A qualify, while B, A, C or a
// shorter run returns false and changes nothing.
bool Engine::detach_whole_list(OwnedList<GameObject>& list, const std::vector<GameObject*>& batch,
                               std::size_t from) {
    const std::size_t n = list.size();
    if (n == 0 || batch.size() - from < n) return false;
    const GameObject* const* run = batch.data() + from;
    bool forward = true, backward = true;
    for (std::size_t k = 0; k < n && (forward || backward); ++k) {
        forward = forward && run[k] == list[k].get();
        backward = backward && run[k] == list[n - 1 - k].get();
    }
    if (!forward && !backward) return false;
    // the objects keep their flags and parent pointer until they are freed, at the end of this
    // pass: reading each one here would be a walk over the whole list's memory for nothing
    for (auto& o : list) graveyard_.push_back(std::move(o));
    list.clear();
    return true;
}

void Engine::detach_batched() {
    auto batch = std::move(batched_detach_);
    batched_detach_.clear();
    const bool whole_lists = quick_teardown();
    for (std::size_t i = 0; i < batch.size(); ++i) {
        GameObject* o = batch[i];
        if (!o->detach_pending_) continue;  // taken out already, with an earlier one of its list
        if (!o->parent_ && !o->scene_) {
            o->detach_pending_ = false;  // not in any list
            continue;
        }
        // All marked siblings are taken in a single pass over their shared list, which clears
        // their marks, so their own batch entries are skipped later.
        auto& list = o->parent_ ? o->parent_->children_ : o->scene_->roots_;
        // a level's path: every child of the tile parent, destroyed one after the other
        if (const std::size_t n = list.size(); whole_lists && detach_whole_list(list, batch, i)) {
            // The run covers n entries and the loop adds one itself: with n = 3 at i = 5, entries
            // 5 to 7 are done and the next is 8.
            i += n - 1;
            continue;
        }
        // the others keep their order
        auto keep = list.begin();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if ((*it)->detach_pending_) {
                (*it)->detach_pending_ = false;
                (*it)->parent_ = nullptr;
                (*it)->scene_ = nullptr;
                graveyard_.push_back(std::move(*it));
            } else {
                // Survivors slide down over the gaps; the check avoids moving an element onto
                // itself.
                if (keep != it) *keep = std::move(*it);
                ++keep;
            }
        }
        list.erase(keep, list.end());
    }
    // The buffer is handed back for reuse only if nothing was queued in the meantime, since the
    // swap would otherwise lose those entries.
    if (batched_detach_.empty()) {
        batch.clear();
        batched_detach_.swap(batch);
    }
}

void Engine::destroy_component_now(Component& c) {
    // Retiring comes first, while object_ still names the real owner, so on_disable() and
    // on_destroy() can reach it.
    retire(c);
    auto& list = c.object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            auto dead = std::move(*it);
            list.erase(it);
            // park it on a throwaway object so it lives until the lists are clean
            auto holder = std::make_unique<GameObject>(*this, "");
            dead->object_ = holder.get();
            holder->components_.push_back(std::move(dead));
            graveyard_.push_back(std::move(holder));
            break;
        }
}

namespace {
// How many trees ahead to prefetch and how many bytes of each; in steps of 64 bytes that makes 16
// requests per tree.
constexpr std::size_t kDestroyAhead = 3;
constexpr std::size_t kDestroyAheadBytes = 1024;
}  // namespace

// Carries out queued destruction and then frees the storage. It must not run while a hook list is
// being walked, because it erases from those lists.
void Engine::flush_destroy() {
    // Destroy hooks may queue further objects, so the queues are drained in rounds. The limit of
    // 16 stops hooks that keep queueing from holding the frame forever; what is left waits for the
    // next flush.
    for (int round = 0; round < 16 && (!destroy_objects_.empty() || !destroy_components_.empty()); ++round) {
        auto objects = std::move(destroy_objects_);
        destroy_objects_.clear();
        auto comps = std::move(destroy_components_);
        destroy_components_.clear();
        // The references are checked again here, since an earlier hook may already have destroyed
        // a later entry.
        for (auto& r : comps)
            if (auto* c = r.get(); c && !c->destroyed_) destroy_component_now(*c);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // a copied tree's storage usually follows its root (a storage group lays it so): ask for
            // the trees a few places ahead while this one goes, and for the reference cells that
            // lead to them further ahead
            if (i + 2 * kDestroyAhead < objects.size())
                __builtin_prefetch(objects[i + 2 * kDestroyAhead].cell_address());
            if (i + kDestroyAhead < objects.size())
                if (const GameObject* ahead = objects[i + kDestroyAhead].get())
                    for (std::size_t b = 0; b < kDestroyAheadBytes; b += 64)
                        __builtin_prefetch(reinterpret_cast<const char*>(ahead) + b);
            if (auto* o = objects[i].get()) destroy_now(*o, true);
        }
        detach_batched();
        // the lists keep their room for the next frame's (a level's path is ten thousand entries)
        if (destroy_objects_.empty()) {
            objects.clear();
            destroy_objects_.swap(objects);
        }
    }
    // With nothing to free, the hook lists need no pruning, and only the old scenes are let go.
    if (graveyard_.empty()) {
        retired_scenes_.clear();
        return;
    }
    // Pointers to dead components must leave every list before the bodies are freed below, or the
    // next pass would read released memory.
    auto dead = [](Component* c) { return c == nullptr || c->destroyed_; };
    for (auto* list : {&update_list_, &late_list_, &fixed_list_, &gui_list_, &start_list_})
        std::erase_if(*list, dead);
    std::erase_if(awake_queue_, dead);
    auto bodies = std::move(graveyard_);
    graveyard_.clear();
    // destructors may queue more; the next flush takes them. In the order they were listed, which
    // is usually the order their storage was laid in: the trees a few places ahead are asked for
    // while this one goes
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (i + kDestroyAhead < bodies.size())
            ObjectStorage::ask_around(bodies[i + kDestroyAhead].get(), 0, kDestroyAheadBytes);
        bodies[i].reset();
    }
    bodies.clear();
    if (graveyard_.empty()) graveyard_.swap(bodies);
    // Scenes go after the bodies, because roots detached as a whole list still carry their scene_
    // pointer.
    retired_scenes_.clear();
}

// Calls start() once for each component that is active and enabled, and keeps the others for a
// later frame. Kept entries are packed at the front: from disabled A, ready B, destroyed C and
// disabled D, the list ends as A, D. waiting never passes i, so no unread entry is overwritten.
void Engine::flush_start() {
    // in place, so the list keeps its room; components woken by a start() join at the end and
    // start in this pass too
    std::size_t waiting = 0;
    for (std::size_t i = 0; i < start_list_.size(); ++i) {
        // a new path's pieces start one after the other: ask for the trees ahead
        if (i + ObjectStorage::kAhead < start_list_.size())
            ObjectStorage::ask_around(start_list_[i + ObjectStorage::kAhead], ObjectStorage::kTreeBefore,
                                      ObjectStorage::kTreeAfter);
        Component* c = start_list_[i];
        if (c->destroyed_) continue;
        if (!c->is_active_and_enabled()) {
            start_list_[waiting++] = c;
            continue;
        }
        // Set before the call, so the component counts as started even while its own start() is
        // running.
        c->started_ = true;
        c->start();
    }
    start_list_.resize(waiting);
}

template <class F>
void Engine::run_hook(std::vector<Component*>& list, Component::Hook hook, F&& call) {
    bool pruned = false;
    // The size is reread because a hook may wake components that join this list. They are passed
    // over in this round, as they have not been started.
    for (std::size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || c->destroyed_ || !c->started_ || !c->enabled_ || !c->object_->active_in_hierarchy_)
            continue;
        call(*c);
        // A component that reports the hook as default after the call has nothing to run here. Its
        // slot is set to null and erased after the loop, so the indices hold during the walk.
        if (c->hook_is_default(hook)) {
            list[i] = nullptr;
            pruned = true;
        }
    }
    if (pruned) std::erase(list, nullptr);
}

// --- scheduled calls ---------------------------------------------------------------------------------

void Engine::add_invocation(Component& c, const std::string& method, double delay, double rate) {
    invocations_.push_back({Ref<Component>(c), method, time_.time + std::max(0.0, delay), std::max(0.0, rate),
                            next_invocation_++});
    // This count must follow every insertion and removal, because cancel_invocations() and
    // has_invocation() may skip the list when it is zero.
    ++c.live_invocations_;
}

// A null method cancels everything scheduled for the component.
void Engine::cancel_invocations(Component& c, const std::string* method) {
    // a level's tiles schedule nothing: no look at the list
    if (c.live_invocations_ == 0 && RoutineScheduler::owner_counts_used()) return;
    std::erase_if(invocations_, [&](const Invocation& i) {
        if (i.target.get() != &c || (method && i.method != *method)) return false;
        --c.live_invocations_;
        return true;
    });
}

bool Engine::has_invocation(const Component& c, const std::string* method) const {
    if (c.live_invocations_ == 0 && RoutineScheduler::owner_counts_used()) return false;
    return std::any_of(invocations_.begin(), invocations_.end(), [&](const Invocation& i) {
        return i.target.get() == &c && (!method || i.method == *method);
    });
}

void Engine::run_invocations() {
    // earliest first; calls made now that are due now wait for the next frame
    std::vector<Invocation> due;
    // Due entries are moved out before any call is made, so a called method can schedule more
    // without disturbing the loop. Entries whose target is gone are dropped.
    std::erase_if(invocations_, [&](const Invocation& i) {
        Component* c = i.target.get();
        if (!c) return true;
        if (i.due > time_.time + time_epsilon) return false;
        due.push_back(i);
        --c->live_invocations_;
        return true;
    });
    std::sort(due.begin(), due.end(),
              [](auto& a, auto& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
    for (auto& i : due) {
        Component* c = i.target.get();
        // Checked again, because an earlier call in this pass may have destroyed the target.
        if (!c || c->destroyed_) continue;
        // The repeat is queued before the call, so the method can cancel its own repetition. It
        // counts from the planned time, not from the frame's: due at 2.0 with rate 0.5 and run at
        // 2.1, it is next due at 2.5 and does not drift.
        if (i.rate > 0) {
            invocations_.push_back({i.target, i.method, i.due + i.rate, i.rate, i.order});
            ++c->live_invocations_;
        }
        if (!c->call_method(i.method))
            Log::instance().error("Trying to Invoke method: " + c->name() + "." + i.method +
                                  " couldn't be called.");
    }
}

// --- scenes --------------------------------------------------------------------------------------------

int Engine::register_scene(std::string name, std::function<void(Engine&)> build) {
    registered_.push_back({std::move(name), std::move(build)});
    return static_cast<int>(registered_.size()) - 1;
}

// With duplicate names the first registered scene wins; an unknown name gives -1.
int Engine::scene_index(const std::string& name) const {
    for (std::size_t i = 0; i < registered_.size(); ++i)
        if (registered_[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {
void report_missing_scene(const std::string& what) {
    Log::instance().error("Scene '" + what +
                          "' couldn't be loaded because it has not been added to the build settings.");
}
}  // namespace

bool Engine::load_scene(const std::string& name) {
    const int index = scene_index(name);
    if (index < 0) {
        report_missing_scene(name);
        return false;
    }
    return load_scene(index);
}

bool Engine::load_scene(int build_index) {
    if (build_index < 0 || build_index >= scene_count_in_build()) {
        report_missing_scene("#" + std::to_string(build_index));
        return false;
    }
    // Inside a frame the request is only noted, and a later request in the same frame replaces it.
    // True therefore means the load was accepted, not that the scene is already there.
    if (in_frame_)
        pending_load_ = build_index;
    else
        do_load(build_index);
    return true;
}

std::shared_ptr<AsyncOperation> Engine::load_scene_async(const std::string& name) {
    const int index = scene_index(name);
    if (index < 0) {
        report_missing_scene(name);
        return nullptr;
    }
    return load_scene_async(index);
}

std::shared_ptr<AsyncOperation> Engine::load_scene_async(int build_index) {
    if (build_index < 0 || build_index >= scene_count_in_build()) {
        report_missing_scene("#" + std::to_string(build_index));
        return nullptr;
    }
    // loads over two frame ends: first "read" (progress 0.9), then activation when allowed
    std::erase_if(scene_load_ops_, [](const auto& op) { return op.expired() || op.lock()->is_done(); });
    // The lambda keeps its poll count between calls. run_async() polls once per step, so the load
    // takes at least two steps, and longer while allow_scene_activation is false.
    auto op = start_async([this, build_index, polls = 0](AsyncOperation& op) mutable {
        if (++polls == 1) {
            op.set_progress(0.9f);
            return false;
        }
        if (!op.allow_scene_activation) return false;
        do_load(build_index);
        op.set_progress(1.0f);
        return true;
    });
    scene_load_ops_.push_back(op);
    return op;
}

// Tells when the next scheduled work is due in real time, or infinity if none is. At real time 100
// and game time 40, a call due at 43 with time scale 0.5 gives 100 + 3 / 0.5 = 106.
double Engine::next_work_due_realtime() const {
    const double now = clock_->now();
    for (const auto& weak : scene_load_ops_)
        if (auto op = weak.lock(); op && !op->is_done() && op->progress() >= 0.9f && op->allow_scene_activation)
            return now;
    // Scheduled calls run on game time, so with a stopped time scale none of them can come due.
    if (time_.time_scale <= 0) return std::numeric_limits<double>::infinity();
    double due = std::numeric_limits<double>::infinity();
    // a call made due at once waits for the next frame as ever: one scheduled every frame for now
    // does not run the frames unpaced
    for (const auto& i : invocations_)
        if (const Component* c = i.target.get(); c && !c->destroyed_ && i.due > time_.time + time_epsilon)
            due = std::min(due, i.due);
    if (due == std::numeric_limits<double>::infinity()) return due;
    // the next frame's game time grows by the real time since this frame's tick, times the scale
    return time_.realtime_since_startup + std::max(0.0, due - time_.time) / time_.time_scale;
}

// Replaces the active scene and leaves the persistent one alone. Systems are told first, while the
// old objects still exist.
void Engine::do_load(int index) {
    for (auto* s : systems_order_) s->scene_unloading();
    const bool was = in_frame_;
    // Makes a load_scene() call from a destroy hook, the scene's build or a listener wait as
    // pending, so loads do not nest.
    in_frame_ = true;
    if (active_)
        while (!active_->roots_.empty()) destroy_now(*active_->roots_.back());
    // the old scene object outlives this call: components being retired may still ask for it
    auto old = std::move(active_owned_);
    active_owned_ = std::make_unique<Scene>(registered_[static_cast<std::size_t>(index)].name, index);
    active_ = active_owned_.get();
    time_.scene_load_time = time_.time;
    ++scene_loads_;
    {
        // The scene is built completely before its components wake, so an awake() can find objects
        // created after its own.
        AwakeBatch batch(*this);
        registered_[static_cast<std::size_t>(index)].build(*this);
    }
    // The loop runs over a copy because a listener may add or remove listeners. Listeners run
    // after the scene's awake() calls but before its start() calls, which wait for the next step.
    auto listeners = scene_loaded_;
    for (auto& [id, fn] : listeners) {
        try {
            fn(*active_);
        } catch (...) {
            log_current_exception("scene-loaded listener");
        }
    }
    in_frame_ = was;
    retired_scenes_.push_back(std::move(old));
}

std::size_t Engine::on_scene_loaded(SceneLoaded fn) {
    scene_loaded_.emplace_back(next_listener_, std::move(fn));
    return next_listener_++;
}

void Engine::remove_scene_loaded(std::size_t id) {
    std::erase_if(scene_loaded_, [id](auto& p) { return p.first == id; });
}

// Nothing runs yet; run_async() calls step once per frame until it returns true.
std::shared_ptr<AsyncOperation> Engine::start_async(std::function<bool(AsyncOperation&)> step) {
    auto op = std::make_shared<AsyncOperation>();
    op->step_ = std::move(step);
    async_ops_.push_back(op);
    return op;
}

void Engine::run_async() {
    // Works on a copy, so an operation started by a step or callback joins async_ops_ without
    // disturbing the loop and is first polled in the next pass.
    auto ops = async_ops_;
    for (auto& op : ops) {
        if (op->done_) continue;
        if (op->step_(*op)) {
            op->done_ = true;
            op->progress_ = 1.0f;
            auto fns = std::move(op->completed_);
            for (auto& f : fns) {
                try {
                    f();
                } catch (...) {
                    log_current_exception("completion callback");
                }
            }
        }
    }
    std::erase_if(async_ops_, [](auto& op) { return op->done_; });
}

// --- messages --------------------------------------------------------------------------------------------

bool Engine::send_message(const std::string& object, const std::string& method, const std::string& argument) {
    // find() sees active objects only, so a message to an inactive one ends in the warning.
    GameObject* o = find(object);
    if (!o) {
        Log::instance().warning("SendMessage: object " + object + " not found!");
        return false;
    }
    if (!o->send_message(method, argument)) {
        Log::instance().warning("SendMessage " + method + " has no receiver!");
        return false;
    }
    return true;
}

// The lock lets other threads post; the message is delivered at the start of a later step, on the
// thread that runs it.
void Engine::post_message(std::string object, std::string method, std::string argument) {
    std::lock_guard lock(messages_mutex_);
    messages_.push_back({std::move(object), std::move(method), std::move(argument)});
}

void Engine::deliver_messages() {
    std::vector<Message> batch;
    {
        // Only the swap happens under the lock. Receivers run without it and may post again; those
        // messages wait for the next delivery.
        std::lock_guard lock(messages_mutex_);
        batch.swap(messages_);
    }
    for (auto& m : batch) send_message(m.object, m.method, m.argument);
}

// --- services ---------------------------------------------------------------------------------------------

PreferenceStore& Engine::prefs() {
    if (!prefs_) {
        prefs_ = std::make_unique<PreferenceStore>();
        prefs_->open();  // problems are logged; the store works in memory at worst
    }
    return *prefs_;
}

std::shared_ptr<AsyncOperation> Engine::unload_unused_assets() {
    // Held by shared pointer because std::function requires a callable that can be copied.
    auto release = std::make_shared<ReleaseUnusedOperation>(resources_.assets().release_unused_async());
    return start_async([release](AsyncOperation& op) {
        release->poll();
        op.set_progress(release->progress());
        return release->is_done();
    });
}

// --- application state ----------------------------------------------------------------------------------

namespace {
template <class F>
void each_live_component(const std::vector<Scene*>& scenes, F&& fn) {
    // Targets are gathered as references before the first call, since a hook may destroy objects
    // or change the tree. Each is checked again below, and components added meanwhile are not
    // called.
    std::vector<Ref<Component>> targets;
    std::vector<GameObject*> stack;
    for (auto* s : scenes)
        for (auto* r : s->root_objects()) {
            stack.push_back(r);
            while (!stack.empty()) {
                GameObject* o = stack.back();
                stack.pop_back();
                if (!o->active_in_hierarchy()) continue;
                for (auto& c : o->components()) targets.emplace_back(c.get());
                for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
                    stack.push_back(it->get());
            }
        }
    for (auto& t : targets)
        if (auto* c = t.get(); c && c->is_active_and_enabled()) fn(*c);
}
}  // namespace

void Engine::set_application_focus(bool focused) {
    each_live_component(all_scenes(), [&](Component& c) { c.on_application_focus(focused); });
}

void Engine::set_application_pause(bool paused) {
    each_live_component(all_scenes(), [&](Component& c) { c.on_application_pause(paused); });
}

void Engine::quit_application() {
    if (quit_reported_) return;
    // Set before the hooks, so a quit requested from inside one, or the later destructor call,
    // does not report twice.
    quit_reported_ = true;
    each_live_component(all_scenes(), [](Component& c) { c.on_application_quit(); });
}

// --- the main loop ----------------------------------------------------------------------------------------

void Engine::step() {
    in_frame_ = true;
    const double real_dt = clock_->tick();
    time_.realtime_since_startup = clock_->now();
    ++time_.frame_count;
    time_.unscaled_delta_time = static_cast<float>(real_dt);
    time_.unscaled_time += real_dt;
    // A long real frame is capped before scaling: 0.5 s with a maximum of 0.1 and a scale of 2
    // advances game time by 0.2. unscaled_time still takes the full 0.5.
    const double scaled = std::min(real_dt, static_cast<double>(time_.maximum_delta_time)) * time_.time_scale;
    time_.time += scaled;
    time_.delta_time = static_cast<float>(scaled);  // messages and start see this frame's time

    deliver_messages();
    flush_start();

    fixed_accumulator_ += scaled;
    // Fixed steps use up the accumulated time in whole pieces: 0.05 with a step of 0.02 runs two
    // and carries 0.01 into the next frame. The small tolerance keeps rounding from delaying a
    // step that is due.
    while (fixed_accumulator_ + 1e-7 >= time_.fixed_delta_time) {
        fixed_accumulator_ -= time_.fixed_delta_time;
        time_.fixed_time += time_.fixed_delta_time;
        time_.delta_time = time_.fixed_delta_time;  // inside fixed steps the frame time is the fixed step
        run_hook(fixed_list_, Component::hook_fixed_update, [](Component& c) { c.fixed_update(); });
        for (auto* s : systems_order_) s->fixed_step(time_.fixed_delta_time);
    }
    // Restores the frame's own delta after the fixed steps replaced it.
    time_.delta_time = static_cast<float>(scaled);

    for (auto* s : systems_order_) s->before_update();
    run_hook(update_list_, Component::hook_update, [](Component& c) { c.update(); });
    run_invocations();
    routines_.run_frame();
    run_hook(late_list_, Component::hook_late_update, [](Component& c) { c.late_update(); });
    for (auto* s : systems_order_) s->frame(time_.delta_time, time_.unscaled_delta_time);
    if (gui_) {
        gui_->begin_frame(device_.screen_width(), device_.screen_height());
        run_hook(gui_list_, Component::hook_gui, [this](Component& c) { c.on_gui(*gui_); });
        gui_->end_frame();
    }

    // Comes before the flush, so objects whose delay has run out are gone in this same frame.
    std::erase_if(delayed_destroy_, [&](auto& d) {
        if (!d.second) return true;
        if (d.first > time_.time) return false;
        destroy(*d.second);
        return true;
    });
    flush_destroy();
    run_async();
    for (auto* s : systems_order_) s->end_frame();
    if (pending_load_ >= 0) {
        // Cleared before loading, because the new scene may itself request a load; that one then
        // waits for the end of the next step.
        const int index = std::exchange(pending_load_, -1);
        do_load(index);
    }
    // A second flush frees what a scene load or an async callback destroyed after the first one.
    flush_destroy();
    in_frame_ = false;
}

void Engine::paced_step() {
    const double start = clock_->now();
    step();
    // Sleeps only for what the step left over: at 50 frames per second and 5 ms of work, 15 ms
    // remain. A simulated clock runs without waiting.
    if (target_fps_ > 0 && !sim_clock()) {
        const double left = 1.0 / target_fps_ - (clock_->now() - start);
        if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
    }
}

void Engine::run_frames(long frames) {
    for (long i = 0; i < frames && !quit_requested(); ++i) paced_step();
}

// Measured on the engine's own clock, and the tolerance avoids an extra frame caused by rounding.
void Engine::run_seconds(double seconds) {
    const double end = clock_->now() + seconds;
    while (clock_->now() + 1e-9 < end && !quit_requested()) paced_step();
}

// The condition is tested before each frame and once more after the last, so one that already
// holds runs no frame and max_frames of zero still tests it.
bool Engine::run_until(const std::function<bool()>& condition, long max_frames) {
    for (long i = 0; i < max_frames; ++i) {
        if (condition()) return true;
        if (quit_requested()) return false;
        paced_step();
    }
    return condition();
}

void Engine::run() {
    while (!quit_requested()) paced_step();
}

}  // namespace platform
