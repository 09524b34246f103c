/*
 * Checks parallel_walk against the sequential walk_all: for the same tree, root and filters, both
 * must give equal entries in the same order. The trees are generated from fixed seeds or built by
 * hand, both walks are recorded as vectors of Seen, and a mismatch is reported by its first
 * differing entry. Beyond plain trees, the tests cover unusual roots, paths longer than PATH_MAX
 * with a bound on open descriptors, and folders that cannot be read.
 */
#include "utils/platform/parallel_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_tree.h"
#include "support/unprivileged.h"
#include "support/walk_record.h"
#include "utils/platform/walker.h"

namespace tessaly::utils::fs {
namespace {

using test::Seen;
using test::TempTree;
using test::walk_all;

// The first place where two walks differ, for the failure message.
std::string first_difference(const std::vector<Seen>& a, const std::vector<Seen>& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // A walk that ended early shows as "(end)": if one has 3 entries and the other 5, and the first
  // 3 agree, the message starts "entry 3: (end) vs".
  const auto show = [i](const std::vector<Seen>& v) {
    return i < v.size() ? v[i].path + " type " + std::to_string(static_cast<int>(v[i].type)) + " depth " +
                              std::to_string(v[i].depth)
                        : std::string("(end)");
  };
  return "entry " + std::to_string(i) + ": " + show(a) + " vs " + show(b);
}

std::vector<Seen> parallel(const std::string& root, unsigned threads,
                           ComponentFilter accept = &workspace_component_filter, EntryFilter keep = nullptr) {
  std::vector<Seen> seen;
  // Appends without a lock, so it relies on parallel_walk not calling it from two threads at once.
  // Path and name are copied into strings of their own, so the record does not depend on the entry
  // after the call.
  const auto record = [&](const WalkEntry& e) {
    seen.push_back({std::string(e.path), std::string(e.name), e.type, e.depth});
  };
  parallel_walk(root, accept, threads, record, keep);
  return seen;
}

// A random tree of about `dirs` directories: files, links (to directories, files and nowhere), FIFOs,
// and pruned names (hidden, node_modules, oh_modules) holding more entries, at every depth.
void make_random_tree(const TempTree& tree, const std::string& rel, std::size_t dirs, unsigned seed) {
  // A fixed seed gives the same tree on every run; taking the remainder of the mt19937 output
  // keeps the draws independent of the standard library, which its distributions would not.
  std::mt19937 random(seed);
  std::vector<std::string> folders = {rel};
  tree.mkdirs(rel);
  for (std::size_t i = 1; i < dirs; ++i) {
    // The parent may be any folder made so far, pruned ones included, so pruned folders get
    // subtrees too.
    const std::string parent = folders[random() % folders.size()];
    static const char* const kKept[] = {"src", "main", "res", "lib", "x y", "\xc3\xbc", "node_modules_", "a.b"};
    static const char* const kPruned[] = {"node_modules", "oh_modules", ".git", ".cache"};
    // About one folder in twelve gets a pruned name. The others end in their index, such as
    // "lib17", so they cannot collide; "node_modules_17" resembles a pruned name without being
    // one.
    const std::string name = random() % 12 == 0 ? std::string(kPruned[random() % std::size(kPruned)])
                                                : std::string(kKept[random() % std::size(kKept)]) + std::to_string(i);
    const std::string folder = parent + "/" + name;
    // Pruned names carry no index and can repeat under one parent; a repeat is skipped, so the
    // tree may have fewer folders than `dirs`.
    if (std::find(folders.begin(), folders.end(), folder) != folders.end()) continue;
    tree.mkdirs(folder);
    folders.push_back(folder);
    // Counts down to 1: a draw of 3 writes f3, f2 and f1, a draw of 0 writes nothing. The
    // "file-link" below then points nowhere.
    for (auto f = random() % 6; f > 0; --f) tree.write(folder + "/f" + std::to_string(f) + ".json5", "{}");
    switch (random() % 12) {
      case 0: tree.symlink("..", folder + "/up"); break;
      case 1: tree.symlink("f1.json5", folder + "/file-link"); break;
      case 2: tree.symlink("nowhere", folder + "/dangling"); break;
      case 3: tree.mkfifo(folder + "/fifo"); break;
      case 4: tree.write(folder + "/.hidden", ""); break;
      default: break;
    }
  }
}

TEST(ParallelWalk, SameEntriesAndOrderAsTheSequentialWalk) {
  TempTree tree;
  make_random_tree(tree, "ws", 800, 7);
  const std::string root = tree.path("ws");
  const std::vector<Seen> expected = walk_all(root);
  // Guards against a tree too small for the comparison to mean much.
  ASSERT_GT(expected.size(), 1500u);
  for (const unsigned threads : {0u, 1u, 2u, 8u}) {
    const std::vector<Seen> seen = parallel(root, threads);
    EXPECT_TRUE(seen == expected) << threads << " threads, " << first_difference(seen, expected);
  }
  // Only what `keep` picks is visited, and the folders it rejects are walked all the same.
  const auto picked = [](std::string_view name, FileType type) {
    return type == FileType::Regular && name == "f1.json5";
  };
  std::vector<Seen> kept;
  for (const Seen& s : expected)
    if (picked(s.name, s.type)) kept.push_back(s);
  ASSERT_GT(kept.size(), 50u);
  // The unary plus turns the captureless lambda into a plain function pointer.
  const std::vector<Seen> seen_kept = parallel(root, 8, &workspace_component_filter, +picked);
  EXPECT_TRUE(seen_kept == kept) << first_difference(seen_kept, kept);
  // Without a filter, the pruned folders are walked as well.
  const std::vector<Seen> unfiltered = walk_all(root, nullptr);
  ASSERT_GT(unfiltered.size(), expected.size());
  const std::vector<Seen> seen = parallel(root, 4, nullptr);
  EXPECT_TRUE(seen == unfiltered) << first_difference(seen, unfiltered);
}

TEST(ParallelWalk, RootVariants) {
  TempTree tree;
  make_random_tree(tree, "ws", 40, 3);
  tree.write("file", "");
  tree.mkdirs(".cache/ws/a");
  tree.symlink("ws", "root-link");
  tree.symlink("file", "file-link");
  // No result is spelled out for these roots, only that both walks agree. The last one is given
  // its length of 4, so the NUL stays inside the string instead of ending it.
  for (const std::string& root :
       {tree.path("ws"), tree.path("ws") + "/", tree.path("ws") + "//", tree.path("root-link"), tree.path("file"),
        tree.path("file-link"), tree.path("missing"), tree.path(".cache/ws"), std::string(), std::string("ws\0x", 4)}) {
    const std::vector<Seen> seen = parallel(root, 4);
    EXPECT_TRUE(seen == walk_all(root)) << root << ": " << first_difference(seen, walk_all(root));
  }
}

TEST(ParallelWalk, PathsLongerThanPathMaxAndTheHandleBound) {
  // A chain whose paths pass PATH_MAX half-way down, with a side folder at every level.
  TempTree tree(TempTree::Storage::Memory);
  tree.mkdirs("ws");
  // The chain is built relative to a descriptor of the current level, because a full path would be
  // refused once it passes PATH_MAX.
  int fd = ::open(tree.path("ws").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string chain(60, 'c');
  for (int level = 0; level < 150; ++level) {
    ASSERT_EQ(::mkdirat(fd, chain.c_str(), 0755), 0);
    ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
    const int file = ::openat(fd, "side/f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    const int next = ::openat(fd, chain.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(next, 0);
    ::close(fd);
    fd = next;
  }
  ::close(fd);
  const std::string root = tree.path("ws");
  const std::vector<Seen> expected = walk_all(root);
  // The root, and at each of the 150 levels the chain folder, "side" and "side/f": 451 entries.
  ASSERT_EQ(expected.size(), 1u + 150 * 3);
  // 150 names of 60 characters with a slash each come to 9150, more than twice the 4096 of
  // PATH_MAX on Linux.
  ASSERT_GT(expected.back().path.size(), static_cast<std::size_t>(PATH_MAX) * 2);

  constexpr unsigned kThreads = 4;
  // Taken after the chain's own descriptors are closed, so that the later counts compare with a
  // clean start.
  const int before = test::open_descriptor_count();
  std::atomic<bool> done = false;
  // Only the sampler writes this, so a separate load and store lose no update.
  std::atomic<int> most = 0;
  std::thread sampler([&] {
    while (!done) most = std::max(most.load(), test::open_descriptor_count() - before - 1);
  });
  std::vector<Seen> seen;
  // Sampling can miss a short peak; repeating the walk gives it more chances to see one.
  for (int i = 0; i < 20; ++i) seen = parallel(root, kThreads);
  done = true;
  sampler.join();
  EXPECT_TRUE(seen == expected) << first_difference(seen, expected);
  // The bound grows with the number of threads, not with the 150 levels of the tree.
  EXPECT_LE(most.load(), static_cast<int>(kThreads * (1 + Walker::kMaxOpenDirectories)));
  EXPECT_EQ(test::open_descriptor_count(), before);

  // Entries picked by `keep` below the long paths as well.
  const auto files = [](std::string_view, FileType type) { return type == FileType::Regular; };
  std::vector<Seen> kept;
  for (const Seen& s : expected)
    if (s.type == FileType::Regular) kept.push_back(s);
  const std::vector<Seen> seen_kept = parallel(root, kThreads, &workspace_component_filter, +files);
  EXPECT_EQ(seen_kept.size(), 150u);
  EXPECT_TRUE(seen_kept == kept) << first_difference(seen_kept, kept);
}

TEST(ParallelWalk, UnreadableDirectoriesAsInTheSequentialWalk) {
  TempTree tree;
  make_random_tree(tree, "ws", 200, 11);
  tree.write("ws/locked/secret/build-profile.json5", "{}");
  tree.write("ws/sealed/inside", "");
  tree.write("ws/src1/deep/locked/x", "");
  // The modes change only after the files are written, since an ordinary user could create nothing
  // inside a folder of mode 0000.
  tree.chmod("ws/locked", 0333);  // enterable, not listable
  tree.chmod("ws/sealed", 0000);
  tree.chmod("ws/src1/deep/locked", 0000);
  const std::string root = tree.path("ws");
  const auto lines = [](const std::vector<Seen>& seen) {
    std::string out;
    for (const Seen& s : seen) out += s.path + " " + std::to_string(s.depth) + "\n";
    return out;
  };
  // Root ignores permission bits, so the walks need an unprivileged process. Both listings come
  // back in one string, split at the "--" line.
  const std::optional<std::string> both =
      test::run_unprivileged(tree.root(), [&] { return lines(walk_all(root)) + "--\n" + lines(parallel(root, 8)); });
  if (!both) GTEST_SKIP() << "no unprivileged process that can reach the test tree";
  // Entry lines end in a depth, so the first "--" before a newline is the separator; the 3 below
  // skips it with its newline.
  const std::size_t cut = both->find("--\n");
  ASSERT_NE(cut, std::string::npos);
  EXPECT_EQ(both->substr(0, cut), both->substr(cut + 3));
  // The sealed folder is itself reported, at depth 1, while what it holds is not.
  EXPECT_NE(both->find(tree.path("ws/sealed") + " 1\n"), std::string::npos);
  EXPECT_EQ(both->find(tree.path("ws/sealed/inside")), std::string::npos);
}

}  // namespace
}  // namespace tessaly::utils::fs
