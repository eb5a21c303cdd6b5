#pragma once
// Scenes hold root objects. Scenes are registered by name with a build function (scenes are built
// by code) and get their build index in the order they are registered.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/object_storage.h"
#include "platform/core/tracked.h"

namespace platform {

class GameObject;

class Scene : public Tracked {
public:
    Scene(std::string name, int build_index) : name_(std::move(name)), build_index_(build_index) {}
    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }  // -1 for scenes outside the build
    std::vector<GameObject*> root_objects() const;

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    int build_index_;
    OwnedList<GameObject> roots_;
};

// A job the engine advances once a frame, such as an asynchronous scene load or an asset release.
class AsyncOperation {
public:
    float progress() const { return progress_; }  // 0 to 1
    bool is_done() const { return done_; }
    // A scene load stops at 0.9 until activation is allowed.
    bool allow_scene_activation = true;
    void on_completed(std::function<void()> fn);

private:
    friend class Engine;
    std::function<bool(AsyncOperation&)> step_;  // returns true when finished
    std::vector<std::function<void()>> completed_;
    float progress_ = 0;
    bool done_ = false;

public:
    void set_progress(float p) { progress_ = p; }
};

}  // namespace platform
