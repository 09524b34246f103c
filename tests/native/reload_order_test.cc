// ReloadOrder: which of several overlapping reloads of one object may replace what it shows.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "utils/reload/reload_order.h"

namespace tessaly {
namespace {

using utils::reload::ReloadOrder;
using utils::reload::Ticket;

// One step of a history: reload `reload` (an index, in the order they were named) begins, or comes
// back with a read to take, which must be taken or refused as `taken` says.
struct Step {
  enum { kBegin, kTake } kind;
  int reload;
  bool taken = false;
};

struct History {
  const char* name;
  std::vector<Step> steps;
  Ticket shown;  // the ticket of what the object shows at the end (0: what it was made with)
};

constexpr auto begin = [](int reload) { return Step{Step::kBegin, reload}; };
constexpr auto take = [](int reload, bool taken) { return Step{Step::kTake, reload, taken}; };

TEST(ReloadOrder, TheReloadBegunLatestWinsInAnyOrderOfCompletion) {
  const History histories[] = {
      {"one reload", {begin(0), take(0, true)}, 1},
      {"in the order begun", {begin(0), begin(1), take(0, true), take(1, true)}, 2},
      {"the later one first: the earlier is refused", {begin(0), begin(1), take(1, true), take(0, false)}, 2},
      {"three, the middle one first", {begin(0), begin(1), begin(2), take(1, true), take(0, false), take(2, true)}, 3},
      {"three, the last one first", {begin(0), begin(1), begin(2), take(2, true), take(0, false), take(1, false)}, 3},
      // A later reload that read nothing to take (it never asks) holds the earlier one back in no way.
      {"a later one takes nothing", {begin(0), begin(1), take(0, true)}, 1},
      {"a later one taken, then another that takes nothing",
       {begin(0), begin(1), take(1, true), begin(2), take(0, false)},
       2},
      {"one begun after a completion", {begin(0), take(0, true), begin(1), take(1, true)}, 2},
      {"a reload that never comes back", {begin(0), begin(1), take(1, true)}, 2},
  };
  for (const auto& history : histories) {
    SCOPED_TRACE(history.name);
    ReloadOrder order;
    EXPECT_EQ(order.taken(), 0u);
    std::vector<Ticket> tickets;
    for (const Step& step : history.steps) {
      if (step.kind == Step::kBegin) {
        ASSERT_EQ(static_cast<int>(tickets.size()), step.reload);
        tickets.push_back(order.begin());
        if (tickets.size() > 1) {
          EXPECT_GT(tickets.back(), tickets[tickets.size() - 2]);
        }
        continue;
      }
      const Ticket ticket = tickets.at(static_cast<std::size_t>(step.reload));
      const Ticket before = order.taken();
      EXPECT_EQ(order.take(ticket), step.taken) << "reload " << step.reload;
      EXPECT_EQ(order.taken(), step.taken ? ticket : before) << "a refused read changes nothing";
    }
    EXPECT_EQ(order.taken(), history.shown);
  }
}

TEST(ReloadOrder, ATicketIsTakenOnce) {
  ReloadOrder order;
  const Ticket ticket = order.begin();
  EXPECT_TRUE(order.take(ticket));
  EXPECT_FALSE(order.take(ticket));
  EXPECT_EQ(order.taken(), ticket);
}

TEST(ReloadOrder, ACopyGoesOnFromWhereTheOriginalStood) {
  ReloadOrder original;
  const Ticket first = original.begin();
  const Ticket second = original.begin();
  ASSERT_TRUE(original.take(second));
  ReloadOrder copy = original;
  EXPECT_EQ(copy.taken(), second);
  EXPECT_FALSE(copy.take(first));  // older than what the copy shows
  const Ticket mine = copy.begin();
  EXPECT_GT(mine, second);
  EXPECT_TRUE(copy.take(mine));
  EXPECT_EQ(original.taken(), second);  // the original is not changed by its copy
}

}  // namespace
}  // namespace tessaly
