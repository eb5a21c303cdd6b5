// Messages that Java threads send to named scene objects (com.nimbo.host.SceneMessages.send).
#include <thread>

#include <gmock/gmock.h>

#include "java_fixture.h"
#include "platform/core/engine.h"
#include "platform/java/java_messages.h"
#include "support/log_and_files.h"

namespace platform::testing {
namespace {

// Keeps each text together with the thread its handler ran on, so the tests can check number,
// order and thread after the frame.
struct Receiver : ComponentOf<Receiver> {
    std::vector<std::string> got;
    std::vector<std::thread::id> threads;
    void awake() override {
        register_method("OnNative", std::function<void(Component&, const std::string&)>(
                                        [](Component& c, const std::string& a) {
                                            // The handler captures nothing and works on the
                                            // component it is handed. The cast holds because
                                            // Receiver registers it on itself.
                                            auto& self = static_cast<Receiver&>(c);
                                            self.got.push_back(a);
                                            self.threads.push_back(std::this_thread::get_id());
                                        }));
    }
};

// Sends count texts, "0" up to count - 1, to OnNative on the named object. The tests step the
// engine right after it and expect the whole batch in that one frame, so the Java side must have
// finished sending when the call returns. A failed ASSERT here leaves only this helper; the test
// itself runs on.
class JavaMessagesTest : public JavaTest {
protected:
    static void send_from_java_thread(const char* object, int count) {
        ASSERT_TRUE(probe().call_static_bool("sendFromThread", "(Ljava/lang/String;Ljava/lang/String;I)Z",
                                             {object, "OnNative", count}));
    }
};

TEST_F(JavaMessagesTest, AJavaThreadsMessagesArriveOnTheMainThreadInOrderAtTheNextFrame) {
    Engine engine;
    route_java_messages(engine);
    auto& receiver = engine.create_object("VoxEvents").add_component<Receiver>();

    send_from_java_thread("VoxEvents", 300);
    EXPECT_TRUE(receiver.got.empty());  // nothing before the frame
    engine.step();
    ASSERT_EQ(receiver.got.size(), 300u);
    for (int i = 0; i < 300; ++i) EXPECT_EQ(receiver.got[static_cast<std::size_t>(i)], std::to_string(i));
    // The test thread calls step(), so it is the main thread here, and no handler may have run on
    // the Java thread that sent the message.
    for (auto id : receiver.threads) EXPECT_EQ(id, std::this_thread::get_id());

    // null texts from Java arrive as empty texts
    probe().call_static_void("sendOneFromThread", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                             {"VoxEvents", "OnNative", JavaObject()});
    engine.step();
    // The 300 earlier texts are still in the list, so only the last one is looked at.
    EXPECT_EQ(receiver.got.back(), "");
}

TEST_F(JavaMessagesTest, TheNewestRoutedEngineReceivesAndTheEarlierTakesOverWhenItGoes) {
    Engine first;
    route_java_messages(first);
    route_java_messages(first);  // again: nothing changes
    auto& early = first.create_object("VoxEvents").add_component<Receiver>();
    {
        // The inner block ends the second engine's life before the last send. Its destruction
        // alone has to hand the route back to the first; nothing routes again.
        Engine second;
        route_java_messages(second);
        auto& late = second.create_object("VoxEvents").add_component<Receiver>();
        send_from_java_thread("VoxEvents", 2);
        second.step();
        // Both engines are stepped, so a message delivered to the wrong one, or to both, would
        // show in early.
        first.step();
        EXPECT_EQ(late.got, (std::vector<std::string>{"0", "1"}));
        EXPECT_TRUE(early.got.empty());
    }
    send_from_java_thread("VoxEvents", 1);
    first.step();
    // Only the message sent after the takeover arrives. The two that the second engine received
    // aren't delivered again.
    EXPECT_EQ(early.got, (std::vector<std::string>{"0"}));
}

TEST_F(JavaMessagesTest, WithoutARoutedEngineMessagesAreDroppedWithAWarning) {
    {
        // An engine is routed and destroyed first, so the test also covers a route that has to be
        // withdrawn and not just one that never existed.
        Engine gone;
        route_java_messages(gone);
    }
    Engine unrouted;  // exists, but its owner never routed Java's messages to it
    auto& receiver = unrouted.create_object("VoxEvents").add_component<Receiver>();
    send_from_java_thread("VoxEvents", 1);
    unrouted.step();
    EXPECT_TRUE(receiver.got.empty());
    EXPECT_TRUE(
        logged(LogLevel::warning, "Java message OnNative to VoxEvents dropped: no engine receives them"));
}

// The exception is caught inside update(), so the frame completes and the test can look at the
// engine afterwards.
TEST_F(JavaMessagesTest, RoutingInsideAFrameIsRefused) {
    struct RoutesInUpdate : ComponentOf<RoutesInUpdate> {
        bool refused = false;
        void update() override {
            try {
                route_java_messages(engine());
            } catch (const std::logic_error&) {
                refused = true;
            }
        }
    };
    Engine engine;
    auto& c = engine.create_object("router").add_component<RoutesInUpdate>();
    engine.step();
    EXPECT_TRUE(c.refused);
    // The refusal comes before anything is changed: the engine holds no JavaMessageRoute system,
    // not even an unused one.
    EXPECT_EQ(engine.find_system<JavaMessageRoute>(), nullptr);
}

}  // namespace
}  // namespace platform::testing
