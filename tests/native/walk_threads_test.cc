#include <gtest/gtest.h>

#include "utils/platform/parallel_walk.h"

namespace tessaly::utils::fs {
namespace {

TEST(WalkThreads, TheHostsPoolSizeElseTheProcessorsAtMostEight) {
  struct Case {
    const char* pool_size;
    unsigned hardware;
    unsigned threads;
  };
  const Case cases[] = {
      {nullptr, 4, 4}, {nullptr, 15, 8}, {nullptr, 0, 1},  // unset: the processors (1 when unknown)
      {"1", 15, 1},    {"3", 15, 3},     {"64", 15, 8},    // set: the pool's size, at most eight
      {"0", 4, 4},     {"", 4, 4},       {"two", 4, 4},    // not a whole number from 1 on: ignored
      {"4x", 2, 2},    {"-1", 2, 2},     {"99999999999999999999", 2, 8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(walk_threads_for(c.pool_size, c.hardware), c.threads)
        << (c.pool_size ? c.pool_size : "(unset)") << " with " << c.hardware << " processors";
}

}  // namespace
}  // namespace tessaly::utils::fs
