#include "utils/platform/walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_tree.h"
#include "support/unprivileged.h"
#include "support/walk_record.h"
#include "utils/platform/fs.h"

namespace tessaly::utils::fs {
namespace {

using test::Seen;
using test::TempTree;
using test::walk_all;

std::set<Seen> as_set(const std::vector<Seen>& v) { return {v.begin(), v.end()}; }

FileType lstat_type(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return FileType::Unknown;
  switch (st.st_mode & S_IFMT) {
    case S_IFREG: return FileType::Regular;
    case S_IFDIR: return FileType::Directory;
    case S_IFLNK: return FileType::Symlink;
    case S_IFIFO: return FileType::Fifo;
    case S_IFSOCK: return FileType::Socket;
    case S_IFCHR: return FileType::CharDevice;
    case S_IFBLK: return FileType::BlockDevice;
    default: return FileType::Unknown;
  }
}

// The plain recursive walk the walker must agree with on small trees: readdir order, lstat types,
// the filter on each name, no handle limit. The root is entered when it is or leads to a directory.
void reference_walk(const std::string& path, const std::string& name, std::size_t depth, std::vector<Seen>* out) {
  const FileType type = lstat_type(path);
  out->push_back({path, name, type, depth});
  if (type != FileType::Directory && !(depth == 0 && type == FileType::Symlink)) return;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view n(e->d_name);
    if (n != "." && n != ".." && workspace_component_filter(n)) names.emplace_back(n);
  }
  ::closedir(dir);
  for (const std::string& n : names) reference_walk(join(path, n), n, depth + 1, out);
}

// Names in the order this file system lists them when created in the order given. Used to build
// trees in which a deep chain is listed before its siblings, so that the siblings are still pending
// in their parent's listing when the walk comes back up.
std::vector<std::string> listing_order(const TempTree& tree, const std::vector<std::string>& names) {
  const std::string probe = tree.path("probe");
  EXPECT_EQ(::mkdir(probe.c_str(), 0755), 0);
  for (const std::string& n : names) EXPECT_EQ(::mkdir((probe + "/" + n).c_str(), 0755), 0);
  std::vector<std::string> order;
  DIR* dir = ::opendir(probe.c_str());
  while (const dirent* e = dir != nullptr ? ::readdir(dir) : nullptr)
    if (e->d_name[0] != '.') order.emplace_back(e->d_name);
  if (dir != nullptr) ::closedir(dir);
  tree.remove("probe");
  return order;
}

// A chain root/C/C/.../C of `levels` directories, made through relative handles so its paths may be
// longer than PATH_MAX. At every level k (0 = root) with k % side_every == 0 and k > 0, the
// directories `sides` are made beside the chain, each holding a file "f". Names are created in the
// order of `creation`, which lists the chain name and the side names.
void make_chain(const std::string& root, std::size_t levels, const std::string& chain,
                const std::vector<std::string>& sides, const std::vector<std::string>& creation,
                std::size_t side_every) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (std::size_t level = 0; level < levels; ++level) {
    for (const std::string& name : creation) {
      const bool is_chain = name == chain;
      const bool is_side = std::find(sides.begin(), sides.end(), name) != sides.end();
      if (!is_chain && !(is_side && level > 0 && level % side_every == 0)) continue;
      ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0) << "level " << level << ": " << std::strerror(errno);
      if (is_side) {
        const int side = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(side, 0);
        const int file = ::openat(side, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        ::close(file);
        ::close(side);
      }
    }
    const int next = ::openat(fd, chain.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(next, 0) << "level " << level;
    ::close(fd);
    fd = next;
  }
  ::close(fd);
}

// Whether `chain` is listed before every one of `sides` in `dir`, as the tests that need pending
// siblings assume.
bool chain_listed_first(const std::string& dir, const std::string& chain) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  std::string first;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    first = e->d_name;
    break;
  }
  ::closedir(d);
  return first == chain;
}

TEST(WalkerFilter, WorkspaceComponents) {
  struct Case {
    std::string_view component;
    bool accepted;
  };
  const Case cases[] = {
      {"node_modules", false},
      {"oh_modules", false},
      {".git", false},
      {".", false},
      {"..", false},
      {"...", false},
      {".\xc3\xa4", false},  // ".ä": valid text
      {"", true},
      {"/", true},
      {"src", true},
      {"a.b", true},
      {"node_modules2", true},
      {"xnode_modules", true},
      {"Node_Modules", true},
      {"oh_modules.bak", true},
      {".\xff", true},  // not valid UTF-8: not tested
      {"node_modules\xff", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(workspace_component_filter(c.component), c.accepted) << ::testing::PrintToString(c.component);
}

class WalkerTree : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.write("ws/app/build-profile.json5", "{}");
    tree_.write("ws/app/entry/src/main/a.json", "");
    tree_.write("ws/app/entry/src/main/b.json", "");
    tree_.mkdirs("ws/app/entry/empty");
    tree_.write("ws/readme", "");
    tree_.symlink("app", "ws/link-to-dir");
    tree_.symlink("readme", "ws/link-to-file");
    tree_.symlink("nowhere", "ws/dangling");
    tree_.mkfifo("ws/app/fifo");
    tree_.socket("ws/app/sock");
    // Pruned at several depths; each holds entries that would be seen if it were listed.
    tree_.write("ws/.git/objects/build-profile.json5", "{}");
    tree_.write("ws/node_modules/pkg/build-profile.json5", "{}");
    tree_.write("ws/app/oh_modules/lib/x", "");
    tree_.write("ws/app/entry/src/node_modules/deep/y", "");
    tree_.write("ws/app/entry/src/main/.cache/z", "");
    tree_.write("ws/app/.hidden-file", "");
    tree_.write("ws/app/node_modules", "");  // a file of that name is left out too
    // Lookalikes that are kept.
    tree_.write("ws/node_modules2/k", "");
    tree_.write("ws/app/Node_Modules/k", "");
    tree_.write("ws/app/oh_modules.bak/k", "");
    tree_.write("ws/app/a.b", "");
  }
  TempTree tree_;
};

TEST_F(WalkerTree, AgreesWithAPlainRecursiveWalk) {
  std::vector<Seen> expected;
  reference_walk(tree_.path("ws"), "ws", 0, &expected);
  EXPECT_EQ(walk_all(tree_.path("ws")), expected);
}

TEST_F(WalkerTree, PreOrderWithOwnTypesAndPruning) {
  const std::vector<Seen> seen = walk_all(tree_.path("ws"));
  const auto p = [&](std::string_view rel) { return tree_.path(rel); };
  const std::set<Seen> expected = {
      {p("ws"), "ws", FileType::Directory, 0},
      {p("ws/app"), "app", FileType::Directory, 1},
      {p("ws/app/build-profile.json5"), "build-profile.json5", FileType::Regular, 2},
      {p("ws/app/entry"), "entry", FileType::Directory, 2},
      {p("ws/app/entry/src"), "src", FileType::Directory, 3},
      {p("ws/app/entry/src/main"), "main", FileType::Directory, 4},
      {p("ws/app/entry/src/main/a.json"), "a.json", FileType::Regular, 5},
      {p("ws/app/entry/src/main/b.json"), "b.json", FileType::Regular, 5},
      {p("ws/app/entry/empty"), "empty", FileType::Directory, 3},
      {p("ws/app/fifo"), "fifo", FileType::Fifo, 2},
      {p("ws/app/sock"), "sock", FileType::Socket, 2},
      {p("ws/app/Node_Modules"), "Node_Modules", FileType::Directory, 2},
      {p("ws/app/Node_Modules/k"), "k", FileType::Regular, 3},
      {p("ws/app/oh_modules.bak"), "oh_modules.bak", FileType::Directory, 2},
      {p("ws/app/oh_modules.bak/k"), "k", FileType::Regular, 3},
      {p("ws/app/a.b"), "a.b", FileType::Regular, 2},
      {p("ws/readme"), "readme", FileType::Regular, 1},
      {p("ws/link-to-dir"), "link-to-dir", FileType::Symlink, 1},  // not entered
      {p("ws/link-to-file"), "link-to-file", FileType::Symlink, 1},
      {p("ws/dangling"), "dangling", FileType::Symlink, 1},
      {p("ws/node_modules2"), "node_modules2", FileType::Directory, 1},
      {p("ws/node_modules2/k"), "k", FileType::Regular, 2},
  };
  EXPECT_EQ(as_set(seen), expected);
  ASSERT_EQ(seen.size(), expected.size()) << "an entry was reported twice";
  // Pre-order: the root comes first, each directory before its contents, and each directory's
  // contents form one unbroken run right after it.
  EXPECT_EQ(seen.front().depth, 0u);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    const std::string parent = seen[i].path.substr(0, seen[i].path.rfind('/'));
    std::size_t j = i;
    while (j > 0 && seen[j - 1].path != parent) {
      --j;
      EXPECT_EQ(seen[j].path.rfind(parent + "/", 0), 0u)
          << seen[i].path << " is separated from " << parent << " by " << seen[j].path;
    }
    EXPECT_GT(j, 0u) << seen[i].path << " comes before its directory";
  }
}

// The filter sees each name before anything else is done with it, so it also shows which
// directories were listed.
std::vector<std::string>& names_tested() {
  static std::vector<std::string> names;
  return names;
}
bool recording_filter(std::string_view component) {
  names_tested().emplace_back(component);
  return workspace_component_filter(component);
}

TEST_F(WalkerTree, PrunedDirectoriesAreNeverListed) {
  names_tested().clear();
  walk_all(tree_.path("ws"), &recording_filter);
  const std::set<std::string> tested(names_tested().begin(), names_tested().end());
  for (const char* inside_pruned : {"objects", "pkg", "lib", "deep", "z"})
    EXPECT_EQ(tested.count(inside_pruned), 0u) << inside_pruned;
  for (const char* listed : {".git", "node_modules", "oh_modules", ".cache", "a.json", "k"})
    EXPECT_EQ(tested.count(listed), 1u) << listed;
}

TEST_F(WalkerTree, RootVariants) {
  tree_.mkdirs(".cache");
  ASSERT_EQ(::rename(tree_.path("ws").c_str(), tree_.path(".cache/ws").c_str()), 0);  // the whole workspace, hidden
  tree_.write("plain/ws/x", "");
  tree_.write("plain/ws/sub/y", "");
  tree_.write("node_modules/ws/x", "");
  tree_.write(".\xff/ws/x", "");
  tree_.symlink("plain/ws", "link-ws");
  tree_.symlink("plain/ws/x", "link-x");
  const auto p = [&](std::string_view rel) { return tree_.path(rel); };
  const std::set<Seen> plain = {
      {p("plain/ws"), "ws", FileType::Directory, 0},
      {p("plain/ws/x"), "x", FileType::Regular, 1},
      {p("plain/ws/sub"), "sub", FileType::Directory, 1},
      {p("plain/ws/sub/y"), "y", FileType::Regular, 2},
  };
  struct Case {
    std::string root;
    std::set<Seen> expected;
  };
  const Case cases[] = {
      {p("plain/ws"), plain},
      {p(".cache/ws"), {}},  // inside a hidden folder: nothing at all
      {p(".cache/ws/app"), {}},
      {p("node_modules/ws"), {}},
      {p("plain/./ws"), {}},  // "." and ".." are names, and begin with "."
      {p("plain/ws/sub/.."), {}},
      {p(".\xff/ws"), {{p(".\xff/ws"), "ws", FileType::Directory, 0}, {p(".\xff/ws/x"), "x", FileType::Regular, 1}}},
      {p("plain//ws/"),
       {{p("plain//ws/"), "ws", FileType::Directory, 0},
        {p("plain//ws/x"), "x", FileType::Regular, 1},
        {p("plain//ws/sub"), "sub", FileType::Directory, 1},
        {p("plain//ws/sub/y"), "y", FileType::Regular, 2}}},
      {p("plain/ws/x"), {{p("plain/ws/x"), "x", FileType::Regular, 0}}},  // a file as root is the only entry
      {p("link-ws"),  // a linked root is entered, keeps its own type and its own path
       {{p("link-ws"), "link-ws", FileType::Symlink, 0},
        {p("link-ws/x"), "x", FileType::Regular, 1},
        {p("link-ws/sub"), "sub", FileType::Directory, 1},
        {p("link-ws/sub/y"), "y", FileType::Regular, 2}}},
      {p("link-x"), {{p("link-x"), "link-x", FileType::Symlink, 0}}},
      {p("missing"), {}},
      {"", {}},
      {p("plain/ws") + std::string("\0/x", 3), {}},  // not cut short at the NUL
  };
  for (const Case& c : cases) EXPECT_EQ(as_set(walk_all(c.root)), c.expected) << ::testing::PrintToString(c.root);
}

TEST_F(WalkerTree, EmptyRootIsNotTheWorkingDirectory) {
  const int saved = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::chdir(tree_.path("ws").c_str()), 0);
  const std::vector<Seen> seen = walk_all("");
  EXPECT_EQ(::fchdir(saved), 0);
  ::close(saved);
  EXPECT_TRUE(seen.empty());
}

TEST_F(WalkerTree, RawNames) {
  const std::string long_name(255, 'n');
  const std::string long_hidden = "." + std::string(254, 'h');
  for (const std::string& name : {std::string("line\nbreak"), std::string("bad\xff\xfe"), long_name, long_hidden,
                                  std::string(".\xc3\xa4"), std::string(".\xff")})
    tree_.write("names/" + name + "/f", "");
  const auto p = [&](const std::string& rel) { return tree_.path(rel); };
  const std::set<Seen> expected = {
      {p("names"), "names", FileType::Directory, 0},
      {p("names/line\nbreak"), "line\nbreak", FileType::Directory, 1},
      {p("names/line\nbreak/f"), "f", FileType::Regular, 2},
      {p("names/bad\xff\xfe"), "bad\xff\xfe", FileType::Directory, 1},
      {p("names/bad\xff\xfe/f"), "f", FileType::Regular, 2},
      {p("names/" + long_name), long_name, FileType::Directory, 1},
      {p("names/" + long_name + "/f"), "f", FileType::Regular, 2},
      {p("names/.\xff"), ".\xff", FileType::Directory, 1},  // not text, so not tested
      {p("names/.\xff/f"), "f", FileType::Regular, 2},
  };
  EXPECT_EQ(as_set(walk_all(tree_.path("names"))), expected);
}

TEST_F(WalkerTree, VanishedDirectoryDropsOnlyItsContents) {
  std::vector<std::string> paths;
  Walker walker(tree_.path("ws"), &workspace_component_filter);
  while (const WalkEntry* e = walker.next()) {
    paths.emplace_back(e->path);
    if (e->name == "entry") tree_.remove("ws/app/entry");  // gone before the walk goes into it
  }
  EXPECT_NE(std::find(paths.begin(), paths.end(), tree_.path("ws/app/entry")), paths.end());
  for (const std::string& path : paths) EXPECT_NE(path.rfind(tree_.path("ws/app/entry/"), 0), 0u) << path;
  for (const char* kept : {"ws/readme", "ws/app/a.b", "ws/node_modules2/k", "ws/app/Node_Modules/k"})
    EXPECT_NE(std::find(paths.begin(), paths.end(), tree_.path(kept)), paths.end()) << kept;
}

TEST_F(WalkerTree, UnreadableDirectoryKeepsItsSiblings) {
  tree_.write("ws/app/locked/secret/build-profile.json5", "{}");
  tree_.write("ws/app/sealed/inside", "");
  tree_.chmod("ws/app/locked", 0333);  // enterable, not listable
  tree_.chmod("ws/app/sealed", 0000);
  const std::string root = tree_.path("ws");
  const std::optional<std::string> out = test::run_unprivileged(tree_.root(), [&] {
    std::string lines;
    for (const Seen& s : walk_all(root)) lines += s.path + "\n";
    return lines;
  });
  if (!out) GTEST_SKIP() << "no unprivileged process that can reach the test tree";
  std::set<std::string> paths;
  for (std::size_t i = 0, end; (end = out->find('\n', i)) != std::string::npos; i = end + 1)
    paths.insert(out->substr(i, end - i));
  EXPECT_EQ(paths.count(tree_.path("ws/app/locked")), 1u);
  EXPECT_EQ(paths.count(tree_.path("ws/app/sealed")), 1u);
  EXPECT_EQ(paths.count(tree_.path("ws/app/locked/secret")), 0u);
  EXPECT_EQ(paths.count(tree_.path("ws/app/sealed/inside")), 0u);
  EXPECT_EQ(paths.count(tree_.path("ws/app/entry/src/main/b.json")), 1u);
  EXPECT_EQ(paths.count(tree_.path("ws/node_modules2/k")), 1u);
}

// A chain deeper than the handle limit with pending siblings at every level: the walk must close and
// reopen directories and still report exactly the tree.
class WalkerChain : public ::testing::Test {
 protected:
  explicit WalkerChain(TempTree::Storage storage = TempTree::Storage::Default) : tree_(storage) {}

  void SetUp() override {
    creation_ = {"a", "b", "c", "d"};
    const std::vector<std::string> order = listing_order(tree_, creation_);
    ASSERT_EQ(order.size(), 4u);
    chain_ = order.front();
    sides_.assign(order.begin() + 1, order.end());
    tree_.mkdirs("ws");
  }

  // Every entry of make_chain(root, levels, ..., every), the root included.
  std::set<Seen> expected_chain(const std::string& root, std::size_t levels, std::size_t every) const {
    std::set<Seen> out = {{root, "ws", FileType::Directory, 0}};
    std::string dir = root;
    for (std::size_t level = 0; level < levels; ++level) {
      if (level > 0 && level % every == 0)
        for (const std::string& side : sides_) {
          out.insert({dir + "/" + side, side, FileType::Directory, level + 1});
          out.insert({dir + "/" + side + "/f", "f", FileType::Regular, level + 2});
        }
      dir += "/" + chain_;
      out.insert({dir, chain_, FileType::Directory, level + 1});
    }
    return out;
  }

  TempTree tree_;
  std::vector<std::string> creation_;
  std::string chain_;
  std::vector<std::string> sides_;
};

TEST_F(WalkerChain, AtMostTenHandlesAndExactlyTheTree) {
  const std::string root = tree_.path("ws");
  make_chain(root, 40, chain_, sides_, creation_, 1);
  if (!chain_listed_first(root + "/" + chain_, chain_))
    GTEST_SKIP() << "this file system does not list the chain first";
  const int before = test::open_descriptor_count();
  int most = 0;
  std::vector<Seen> seen;
  walk(root, &workspace_component_filter, [&](const WalkEntry& e) {
    most = std::max(most, test::open_descriptor_count() - before);
    seen.push_back({std::string(e.path), std::string(e.name), e.type, e.depth});
  });
  EXPECT_LE(most, static_cast<int>(Walker::kMaxOpenDirectories));
  EXPECT_GE(most, 2);  // the count is real: nested directories were held open together
  EXPECT_EQ(test::open_descriptor_count(), before);
  EXPECT_EQ(as_set(seen), expected_chain(root, 40, 1));
  EXPECT_EQ(seen.size(), expected_chain(root, 40, 1).size());
  std::vector<Seen> reference;
  reference_walk(root, "ws", 0, &reference);
  EXPECT_EQ(seen, reference);
}

TEST_F(WalkerChain, StoppingEarlyReleasesEveryHandle) {
  const std::string root = tree_.path("ws");
  make_chain(root, 30, chain_, sides_, creation_, 1);
  const int before = test::open_descriptor_count();
  {
    Walker walker(root, &workspace_component_filter);
    for (int i = 0; i < 25; ++i) ASSERT_NE(walker.next(), nullptr);
    EXPECT_GT(test::open_descriptor_count(), before);
  }
  EXPECT_EQ(test::open_descriptor_count(), before);
}

TEST_F(WalkerChain, ReopenedDirectoryIsCheckedToBeTheSame) {
  // The top-level sides hold "top" instead of "f": if a directory were reopened through the ".." of
  // a child that was moved to the top level meanwhile, they would show up deep down.
  const std::string root = tree_.path("ws");
  make_chain(root, 30, chain_, sides_, creation_, 1);
  if (!chain_listed_first(root + "/" + chain_, chain_))
    GTEST_SKIP() << "this file system does not list the chain first";
  for (const std::string& side : sides_) tree_.write("ws/" + side + "/top", "");
  std::string level16 = root;
  for (int i = 0; i < 16; ++i) level16 += "/" + chain_;
  std::vector<Seen> seen;
  bool moved = false;
  Walker walker(root, &workspace_component_filter);
  while (const WalkEntry* e = walker.next()) {
    seen.push_back({std::string(e->path), std::string(e->name), e->type, e->depth});
    if (!moved && e->depth == 30) {
      // The walk is at the bottom; directories near the top have had their handles closed.
      ASSERT_EQ(::rename(level16.c_str(), (root + "/moved").c_str()), 0);
      moved = true;
    }
  }
  ASSERT_TRUE(moved);
  std::set<Seen> expected = expected_chain(root, 30, 1);
  for (const std::string& side : sides_) {
    expected.insert({root + "/" + side, side, FileType::Directory, 1});
    expected.insert({root + "/" + side + "/top", "top", FileType::Regular, 2});
  }
  EXPECT_EQ(as_set(seen), expected);
  for (const Seen& s : seen) EXPECT_FALSE(s.name == "top" && s.depth != 2) << s.path;
}

TEST_F(WalkerChain, LargeDirectoriesClosedHalfWayThrough) {
  // Directories spanning several listing batches have their handles closed in the middle of a batch.
  const std::string root = tree_.path("ws");
  make_chain(root, 16, chain_, sides_, creation_, 1000);
  std::set<Seen> expected = expected_chain(root, 16, 1000);
  std::string dir = root;
  for (int level = 0; level < 16; ++level) {
    for (int i = 0; i < 700; ++i) {
      const std::string name = std::string(90, 'x') + std::to_string(i);
      const std::string path = dir + "/" + name;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
      expected.insert({path, name, FileType::Regular, static_cast<std::size_t>(level) + 1});
    }
    dir += "/" + chain_;
  }
  const std::vector<Seen> seen = walk_all(root);
  EXPECT_EQ(seen.size(), expected.size());
  EXPECT_TRUE(as_set(seen) == expected);
  std::vector<Seen> reference;
  reference_walk(root, "ws", 0, &reference);
  EXPECT_TRUE(seen == reference);
}

// Held in memory where possible: on a disk-backed file system, making and removing 100,000 nested
// directories alone takes many seconds.
class WalkerDeepChain : public WalkerChain {
 protected:
  WalkerDeepChain() : WalkerChain(TempTree::Storage::Memory) {}
};

TEST_F(WalkerDeepChain, HundredThousandLevels) {
  // Paths down there are far longer than PATH_MAX: only handles relative to the parent reach them,
  // and only ".." leads back to a directory whose handle was closed.
  constexpr std::size_t kLevels = 100000;
  constexpr std::size_t kEvery = 97;
  const std::string root = tree_.path("ws");
  make_chain(root, kLevels, chain_, sides_, creation_, kEvery);
  const int before = test::open_descriptor_count();
  std::size_t count = 0, chain_dirs = 0, side_files = 0, deepest = 0;
  int most = 0;
  std::vector<bool> chain_depth_seen(kLevels + 2, false);
  std::set<std::size_t> side_file_depths;
  walk(root, &workspace_component_filter, [&](const WalkEntry& e) {
    ++count;
    deepest = std::max(deepest, e.depth);
    if (count % 1000 == 0) most = std::max(most, test::open_descriptor_count() - before);
    if (e.depth == 0) return;
    if (e.type == FileType::Directory && e.name == chain_) {
      // Its path is root + "/" + chain repeated depth times.
      EXPECT_EQ(e.path.size(), root.size() + e.depth * (1 + chain_.size())) << e.depth;
      EXPECT_FALSE(chain_depth_seen[e.depth]) << e.depth;
      chain_depth_seen[e.depth] = true;
      ++chain_dirs;
    } else if (e.type == FileType::Regular && e.name == "f") {
      ++side_files;
      side_file_depths.insert(e.depth);
      // .../<chain>/<side>/f below the chain directory of depth - 2.
      EXPECT_EQ(e.path.size(), root.size() + (e.depth - 2) * (1 + chain_.size()) + 1 + 1 + 1 + 1) << e.depth;
      if (e.depth % 10000 < kEvery) {
        std::string expected = root;
        for (std::size_t i = 0; i + 2 < e.depth; ++i) expected += "/" + chain_;
        EXPECT_EQ(e.path.substr(0, expected.size()), expected);
        EXPECT_EQ(e.path.substr(expected.size() + 2), "/f");
      }
    }
  });
  const std::size_t side_levels = (kLevels - 1) / kEvery;
  EXPECT_EQ(chain_dirs, kLevels);
  EXPECT_EQ(deepest, kLevels);
  EXPECT_EQ(side_files, side_levels * sides_.size());
  EXPECT_EQ(side_file_depths.size(), side_levels);
  EXPECT_EQ(count, 1 + kLevels + 2 * side_levels * sides_.size());
  EXPECT_LE(most, static_cast<int>(Walker::kMaxOpenDirectories));
  EXPECT_EQ(test::open_descriptor_count(), before);
}

}  // namespace
}  // namespace tessaly::utils::fs
