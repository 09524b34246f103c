// ByteBudget: who is let in beside whom, in which order, and what the holders in flight hold together.
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "utils/memory/byte_budget.h"

namespace tessaly {
namespace {

using utils::memory::ByteBudget;
using utils::memory::HeldBytes;

// Waits (yielding) until `budget` has `count` holders waiting to be let in.
void until_waiting(const ByteBudget& budget, std::size_t count) {
  while (budget.waiting() != count) std::this_thread::yield();
}

TEST(ByteBudget, LetsInWhatFitsBesideTheHoldersInFlightOrAnyOneAlone) {
  // Steps on a budget of 100: a positive size asks without waiting (and must be let in as `in` says),
  // a negative one gives that many back.
  struct Step {
    long bytes;
    bool in = true;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"what fits exactly", {{60}, {40}, {1, false}}},
      {"room made by one given back", {{60}, {40}, {50, false}, {-40}, {40}, {-60}, {50}}},
      {"more than the whole budget, alone", {{500}, {1, false}, {-500}, {1}}},
      {"more than the whole budget, beside another", {{1}, {500, false}, {-1}, {500}}},
      {"nothing asked for", {{0}, {100}, {0}, {1, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBudget budget(100);
    std::size_t held = 0;
    std::size_t holders = 0;
    for (const Step& step : c.steps) {
      if (step.bytes < 0) {
        budget.release(static_cast<std::size_t>(-step.bytes));
        held -= static_cast<std::size_t>(-step.bytes);
        --holders;
      } else {
        const auto bytes = static_cast<std::size_t>(step.bytes);
        ASSERT_EQ(budget.try_acquire(bytes), step.in) << bytes;
        if (step.in) {
          held += bytes;
          ++holders;
        }
      }
      EXPECT_EQ(budget.held(), held);
      EXPECT_EQ(budget.holders(), holders);
      EXPECT_EQ(budget.waiting(), 0u);
    }
  }
}

TEST(ByteBudget, OneThatWaitsIsLetInWhenThereIsRoomAndNoneAsksPastIt) {
  ByteBudget budget(100);
  ASSERT_TRUE(budget.try_acquire(90));
  std::atomic<bool> in{false};
  std::thread large([&] {
    const HeldBytes held(budget, 50);
    in = true;
  });
  until_waiting(budget, 1);
  EXPECT_FALSE(in);
  // Small enough to fit beside the 90, but asked after the one waiting: not let in past it.
  EXPECT_FALSE(budget.try_acquire(5));
  budget.release(90);
  large.join();
  EXPECT_TRUE(in);
  EXPECT_EQ(budget.held(), 0u);
  EXPECT_EQ(budget.holders(), 0u);
  EXPECT_TRUE(budget.try_acquire(5));
}

TEST(ByteBudget, ThoseWaitingAreLetInInTheOrderTheyAsked) {
  ByteBudget budget(100);
  ASSERT_TRUE(budget.try_acquire(100));
  std::vector<int> order;
  std::vector<std::thread> threads;
  // Each asks for the whole budget, so they go one at a time; each asks once the one before waits.
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      const HeldBytes held(budget, 100);
      order.push_back(i);  // alone in the budget: no other thread writes meanwhile
    });
    until_waiting(budget, static_cast<std::size_t>(i) + 1);
  }
  budget.release(100);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(ByteBudget, HoldersInFlightNeverHoldMoreThanTheLimitTogether) {
  constexpr std::size_t kLimit = 1000;
  ByteBudget budget(kLimit);
  std::atomic<std::size_t> in_use{0};
  std::atomic<std::size_t> most{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (unsigned round = 0; round < 2000; ++round) {
        const std::size_t bytes = 1 + (t * 131 + round * 37) % 600;
        const HeldBytes held(budget, bytes);
        const std::size_t now = in_use += bytes;
        std::size_t seen = most;
        while (now > seen && !most.compare_exchange_weak(seen, now)) {}
        in_use -= bytes;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_LE(most.load(), kLimit);
  EXPECT_EQ(budget.held(), 0u);
  EXPECT_EQ(budget.holders(), 0u);
  EXPECT_EQ(budget.waiting(), 0u);
}

}  // namespace
}  // namespace tessaly
