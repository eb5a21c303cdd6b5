/*
 * Carries calls of Java's SceneMessages.send into an engine's message queue. The native function
 * turns its three Java strings into UTF-8 and posts them to the engine at the back of a
 * process-wide list. A JavaMessageRoute puts its engine on that list when built and takes it off
 * when destroyed, under the same mutex that a post holds. Java can reach the native function only
 * after register_scene_messages has bound it.
 */
#include "platform/java/java_messages.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/base/log.h"
#include "platform/java/java_env.h"

namespace platform {
namespace {

struct Routes {
    std::mutex mutex;
    std::vector<Engine*> engines;  // the newest receives
};

Routes& routes() {
    // Never destroyed: Java threads may still send while the process exits.
    static union Holder {
        Routes value;
        Holder() : value() {}
        // A union does not destroy its member by itself, so this empty destructor leaves the mutex
        // and the list usable during exit.
        ~Holder() {}
    } holder;
    return holder.value;
}

void JNICALL scene_messages_send(JNIEnv* env, jclass, jstring object, jstring method, jstring message) {
    // Nothing may unwind into the JVM: a failure becomes a Java exception at the caller.
    try {
        std::string o = java_detail::to_utf8(*env, object);
        std::string m = java_detail::to_utf8(*env, method);
        std::string a = java_detail::to_utf8(*env, message);
        post_java_message(std::move(o), std::move(m), std::move(a));
    } catch (const std::exception& e) {
        // FindClass must not run while a Java exception is pending; that exception reaches the
        // Java caller instead.
        if (env->ExceptionCheck()) return;
        if (jclass error = env->FindClass("java/lang/RuntimeException")) env->ThrowNew(error, e.what());
    }
}

}  // namespace

JavaMessageRoute::JavaMessageRoute(Engine& engine) : engine_(engine) {
    auto& r = routes();
    std::lock_guard lock(r.mutex);
    r.engines.push_back(&engine_);
}

JavaMessageRoute::~JavaMessageRoute() {
    // Once this returns no Java thread is posting to the engine: posts hold the same lock.
    auto& r = routes();
    std::lock_guard lock(r.mutex);
    std::erase(r.engines, &engine_);
}

void route_java_messages(Engine& engine) {
    // Tested before the frame check, so a repeated call inside a frame returns quietly instead of
    // throwing.
    if (engine.find_system<JavaMessageRoute>()) return;
    if (engine.in_frame()) throw std::logic_error("route_java_messages: call it outside a frame");
    engine.system<JavaMessageRoute>();
}

bool post_java_message(std::string object, std::string method, std::string message) {
    {
        auto& r = routes();
        std::lock_guard lock(r.mutex);
        if (!r.engines.empty()) {
            // Runs under the lock, which is not recursive: post_message must not come back here or
            // end a route.
            r.engines.back()->post_message(std::move(object), std::move(method), std::move(message));
            return true;
        }
    }
    // The texts are moved from only on the path that returns above, so they are still whole here.
    Log::instance().warning("Java message " + method + " to " + object + " dropped: no engine receives them");
    return false;
}

namespace java_detail {

void register_scene_messages(JNIEnv& env) {
    static const char* const name = "com/nimbo/host/SceneMessages";
    jclass cls = env.FindClass(name);
    // A failed FindClass leaves a Java exception pending, which has to be cleared before further
    // JNI calls.
    if (!cls) {
        env.ExceptionClear();
        Log::instance().warning(
            "Java class com.nimbo.host.SceneMessages not found: Java cannot send messages");
        return;
    }
    JNINativeMethod method{const_cast<char*>("send"),
                           const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
                           reinterpret_cast<void*>(&scene_messages_send)};
    if (env.RegisterNatives(cls, &method, 1) != JNI_OK) {
        env.ExceptionClear();
        Log::instance().warning(
            "cannot register com.nimbo.host.SceneMessages.send: Java cannot send messages");
    }
    env.DeleteLocalRef(cls);
}

}  // namespace java_detail
}  // namespace platform
