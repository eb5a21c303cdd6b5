/*
 * Checks a bounded queue first on one thread, where the fill and drain counts are exact, and then
 * between a producer and a consumer that yield and retry when refused.
 */
#include "platform/audio/spsc_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(SpscQueue, RefusesWhenFullAndEmptyAndKeepsOrderAcrossWraps) {
    SpscQueue<int, 8> q;
    int out = -1;
    EXPECT_FALSE(q.try_pop(out));
    int next_in = 0, next_out = 0;
    // Round one pushes 0 to 7 and pops five, leaving three; each later round has room for five
    // more. That makes 28 pushes and 25 pops, and the last three values come out in the drain
    // below.
    for (int round = 0; round < 5; ++round) {  // several trips round the ring
        while (q.try_push(next_in)) ++next_in;
        EXPECT_EQ(next_in - next_out, 8);
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(q.try_pop(out));
            EXPECT_EQ(out, next_out++);
        }
    }
    while (q.try_pop(out)) EXPECT_EQ(out, next_out++);
    EXPECT_EQ(next_out, next_in);
}

TEST(SpscQueue, SecondThreadReceivesEverythingInOrder) {
    constexpr std::uint32_t count = 300000;
    SpscQueue<std::uint32_t, 64> q;  // small, so both the full and the empty case happen often
    std::vector<std::uint32_t> received;
    received.reserve(count);
    std::thread consumer([&] {
        std::uint32_t v = 0;
        while (received.size() < count) {
            if (q.try_pop(v))
                received.push_back(v);
            else
                std::this_thread::yield();
        }
    });
    for (std::uint32_t i = 0; i < count; ++i)
        while (!q.try_push(i)) std::this_thread::yield();
    // The vector has no lock, so it may be read here only after the join.
    consumer.join();
    ASSERT_EQ(received.size(), count);
    for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(received[i], i) << "at " << i;
    std::uint32_t extra = 0;
    EXPECT_FALSE(q.try_pop(extra));
}

}  // namespace
}  // namespace platform
