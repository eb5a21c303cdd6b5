#pragma once
// Messages from the host application's Java code to named scene objects:
// com.nimbo.host.SceneMessages.send(objectName, method, message), callable from any Java thread,
// queues the message on the routed engine, which delivers it on the main thread at the start of its
// next frame (Engine::post_message), in the order sent.
//
// The engine's owner routes the messages to its engine once, outside a frame (route_java_messages);
// the route ends with the engine. Engines made later take over; when the newest routed engine goes,
// the one routed before it receives again. With no routed engine, messages are dropped with a warning.
#include <string>

#include <jni.h>

#include "platform/core/engine.h"

namespace platform {

// Adds the route to `engine` (an engine system); again for the same engine does nothing. Call
// outside a frame: systems must not be added while the engine walks them (std::logic_error).
void route_java_messages(Engine& engine);

// What SceneMessages.send does, from any thread: false when no engine receives (the message is
// dropped and a warning logged).
bool post_java_message(std::string object, std::string method, std::string message);

// The route itself; made by route_java_messages.
class JavaMessageRoute : public EngineSystem {
public:
    explicit JavaMessageRoute(Engine& engine);
    ~JavaMessageRoute() override;
    JavaMessageRoute(const JavaMessageRoute&) = delete;
    JavaMessageRoute& operator=(const JavaMessageRoute&) = delete;

private:
    Engine& engine_;
};

namespace java_detail {
// Binds SceneMessages.send to post_java_message; called once the JVM runs. A missing class is
// logged as a warning (messages then cannot arrive) and the bridge goes on.
void register_scene_messages(JNIEnv& env);
}  // namespace java_detail

}  // namespace platform
