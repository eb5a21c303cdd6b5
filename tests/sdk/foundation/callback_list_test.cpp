/*
 * Checks a list of callbacks that can be raised with arguments: the order of calls, removal,
 * changes made during a raise, and exceptions. The callbacks append text to one shared vector, so
 * a test raises the list and compares that vector with the calls it expects, in order. The fixture
 * empties the vector before each test.
 */
#include "sdk/foundation/callback_list.h"

#include <gtest/gtest.h>

#include "support/log_and_files.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;
void first() { calls.push_back("first"); }
void second() { calls.push_back("second"); }

// A member callback is identified by object and member function together, so two members allow a
// removal that matches the object but not the function.
struct Listener {
    std::string name;
    void on_event() { calls.push_back(name); }
    void other() { calls.push_back(name + " other"); }
};

class CallbackListTest : public ::testing::Test {
protected:
    CallbackListTest() { calls.clear(); }
};

// Covers both ways of being empty, never filled and emptied again, and both ways of raising,
// Invoke and the call operator.
TEST_F(CallbackListTest, RaisedEmptyDoesNothing) {
    CallbackList<> list;
    list.Invoke();
    list.Add(&first);
    list.Remove(&first);
    list();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(CallbackListTest, KeepsDuplicatesAndRunsInOrderAdded) {
    CallbackList<> list;
    list.Add(&first);
    list.Add(&second);
    list.Add(&first);
    list.Add([] { calls.push_back("lambda"); });
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first", "lambda"}));
    EXPECT_EQ(list.Count(), 4u);
}

// Added in the order first, a, second, first, b, a. Removing first takes the fourth entry and
// removing a takes the sixth, which leaves first, a, second, b. Taking the earliest matches
// instead would give second, first, b, a.
TEST_F(CallbackListTest, RemovalTakesTheLastAddedOccurrence) {
    Listener a{"a"}, b{"b"};
    CallbackList<> list;
    list.Add(&first);
    list.Add(&a, &Listener::on_event);
    list.Add(&second);
    list.Add(&first);
    list.Add(&b, &Listener::on_event);
    list.Add(&a, &Listener::on_event);
    EXPECT_TRUE(list.Remove(&first));
    EXPECT_TRUE(list.Remove(&a, &Listener::on_event));
    EXPECT_FALSE(list.Remove(&a, &Listener::other));  // same object, other member: not added
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "a", "second", "b"}));
}

// A lambda has no address or name to look it up by, so Add's return value is the only way to
// remove it. A handle works once: the second removal finds nothing and returns false.
TEST_F(CallbackListTest, LambdasAreRemovedByTheirHandle) {
    CallbackList<int> list;
    const auto h1 = list.Add([](int v) { calls.push_back("one " + std::to_string(v)); });
    const auto h2 = list.Add([](int v) { calls.push_back("two " + std::to_string(v)); });
    EXPECT_NE(h1, h2);
    EXPECT_TRUE(list.Remove(h1));
    EXPECT_FALSE(list.Remove(h1));
    list.Invoke(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"two 7"}));
}

TEST_F(CallbackListTest, EachCallbackGetsTheSameArguments) {
    CallbackList<std::string, float> list;
    // Each callback moves from its own string parameter. If the list handed its stored argument
    // over by move, the second callback could find the text already gone.
    for (int i = 0; i < 2; ++i)
        list.Add([](std::string text, float f) { calls.push_back(std::move(text) + std::to_string(f)); });
    list.Invoke("status ", 0.5f);
    EXPECT_EQ(calls, (std::vector<std::string>{"status 0.500000", "status 0.500000"}));
}

TEST_F(CallbackListTest, ChangesDuringARaiseApplyToTheNextOne) {
    CallbackList<> list;
    // Captured by reference, because the handle is known only once Add has returned, yet the
    // lambda needs it when it runs.
    CallbackList<>::Handle self = 0;
    self = list.Add([&] {
        calls.push_back("once");
        list.Remove(self);
        list.Add(&second);
    });
    list.Add(&first);
    list.Invoke();
    // The first raise still reaches first, although the entry ahead of it has removed itself, and
    // does not reach the newly added second. The next raise shows both changes.
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "first"}));
    calls.clear();
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(CallbackListTest, AnExceptionIsLoggedAndTheOtherCallbacksStillRun) {
    platform::Log::instance().set_echo_to_stderr(false);
    platform::Log::instance().clear_history();
    CallbackList<int> list;
    list.Add([](int n) { calls.push_back("first " + std::to_string(n)); });
    list.Add([](int) { throw std::runtime_error("boom"); });
    // An int is not a std::exception and carries no message, so the log gets "Unknown exception"
    // in its place.
    list.Add([](int) { throw 42; });
    list.Add([](int n) { calls.push_back("last " + std::to_string(n)); });
    EXPECT_NO_THROW(list.Invoke(7));
    EXPECT_EQ(calls, (std::vector<std::string>{"first 7", "last 7"}));
    EXPECT_TRUE(platform::testing::logged(platform::LogLevel::exception, "boom"));
    EXPECT_TRUE(platform::testing::logged(platform::LogLevel::exception, "Unknown exception"));
}

TEST_F(CallbackListTest, ClearEmptiesTheList) {
    CallbackList<> list;
    list.Add(&first);
    // Its handle is dropped, so Clear is the only way left to take this one out.
    list.Add([] {});  // the "one empty callback" some events start with
    list.Clear();
    list.Invoke();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
