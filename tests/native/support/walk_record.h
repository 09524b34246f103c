// What a walk reported, entry by entry, for the walker tests: the record of one entry and the whole
// sequential walk of a tree as a list of them.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "utils/platform/walker.h"

namespace tessaly::test {

/// One entry as the walk reported it.
struct Seen {
  std::string path;
  std::string name;
  utils::fs::FileType type;
  std::size_t depth;
  auto key() const { return std::tie(path, name, type, depth); }
  bool operator==(const Seen& o) const { return key() == o.key(); }
  bool operator<(const Seen& o) const { return key() < o.key(); }
};

inline void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{" << ::testing::PrintToString(s.path) << " " << static_cast<int>(s.type) << " d" << s.depth << "}";
}

/// Every entry the sequential walk of `root` reports, in its order.
inline std::vector<Seen> walk_all(const std::string& root,
                                  utils::fs::ComponentFilter accept = &utils::fs::workspace_component_filter) {
  std::vector<Seen> seen;
  utils::fs::walk(root, accept, [&](const utils::fs::WalkEntry& e) {
    seen.push_back({std::string(e.path), std::string(e.name), e.type, e.depth});
  });
  return seen;
}

}  // namespace tessaly::test
