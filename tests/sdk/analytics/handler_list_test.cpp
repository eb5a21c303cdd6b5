// The notification list: order, duplicates, removal of the last added match, raising a snapshot;
// and adding and removing from several threads while the list is raised.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sdk/analytics/handler_list.h"
#include "support/log_and_files.h"

namespace {

using Statlane::HandlerList;

std::vector<std::string>* g_calls = nullptr;
void first() { g_calls->push_back("first"); }
void second() { g_calls->push_back("second"); }

struct Listener {
    std::vector<std::string>* calls;
    void on_event() { calls->push_back("member"); }
};

class HandlerListTest : public ::testing::Test {
protected:
    HandlerListTest() { g_calls = &calls; }
    ~HandlerListTest() override { g_calls = nullptr; }
    std::vector<std::string> calls;
    HandlerList list;
};

TEST_F(HandlerListTest, RunsInOrderKeepsDuplicatesAndRemovesTheLastAddedMatch) {
    Listener listener{&calls};
    list.Add(&first);
    list.Add(&second);
    list.Add(&first);
    list.Add(&listener, &Listener::on_event);
    const auto handle = list.Add([this] { calls.push_back("lambda"); });

    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "first", "member", "lambda"}));

    calls.clear();
    EXPECT_TRUE(list.Remove(&first));  // the second "first", not the one in front
    EXPECT_TRUE(list.Remove(&listener, &Listener::on_event));
    EXPECT_TRUE(list.Remove(handle));
    EXPECT_FALSE(list.Remove(handle));
    EXPECT_FALSE(list.Remove(HandlerList::Handle{0}));
    list.Add(&second);
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(HandlerListTest, EmptyRaiseDoesNothingAndNullCallbacksAreNotAdded) {
    list.Invoke();
    EXPECT_EQ(list.Add(static_cast<void (*)()>(nullptr)), 0u);
    EXPECT_EQ(list.Add(Statlane::EmptyEventHandler{}), 0u);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.Remove(&first));
}

TEST_F(HandlerListTest, ARaiseRunsTheListItStartedWith) {
    HandlerList::Handle late = 0;
    list.Add([&] {
        calls.push_back("adds");
        late = list.Add([&] { calls.push_back("late"); });
    });
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"adds"}));
    list.Remove(late);
    calls.clear();
    list.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"adds"}));
}

TEST_F(HandlerListTest, AnExceptionIsLoggedAndTheOtherCallbacksStillRun) {
    platform::Log::instance().set_echo_to_stderr(false);
    platform::Log::instance().clear_history();
    list.Add(&first);
    list.Add([] { throw std::runtime_error("subscriber failed"); });
    list.Add(&second);
    EXPECT_NO_THROW(list.Invoke());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(platform::testing::logged(platform::LogLevel::exception, "subscriber failed"));
}

TEST_F(HandlerListTest, ACopyStartsWithoutCallbacks) {
    list.Add(&first);
    const HandlerList copy(list);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(list.Count(), 1u);
}

// Several threads add and remove their own callbacks while the main thread raises; a callback that
// stays in the list all along must run once per raise, and no add or remove may be lost.
TEST(ConcurrentHandlerList, AddAndRemoveFromThreadsWhileRaised) {
    HandlerList list;
    std::atomic<long> permanent_runs{0};
    list.Add([&] { permanent_runs.fetch_add(1, std::memory_order_relaxed); });
    constexpr int threads = 4;
    constexpr int rounds = 1000;
    std::atomic<int> running{threads};
    std::atomic<long> transient_runs{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            const auto count = [&] { transient_runs.fetch_add(1, std::memory_order_relaxed); };
            for (int i = 0; i < rounds; ++i) {
                const auto a = list.Add(count);
                const auto b = list.Add(count);
                // a lost update would leave an entry behind or make a removal miss
                EXPECT_TRUE(list.Remove(a));
                EXPECT_TRUE(list.Remove(b));
            }
            running.fetch_sub(1);
        });
    }
    long raises = 0;
    while (running.load() > 0) {
        list.Invoke();
        ++raises;
    }
    for (auto& w : workers) w.join();

    EXPECT_EQ(permanent_runs.load(), raises);
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_GT(raises, 0);
}

}  // namespace
