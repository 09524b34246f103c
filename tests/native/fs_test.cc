/*
 * Exercises path joining and normalising, file type queries, whole-file reads and directory
 * listing from tessaly::utils::fs, mostly through tables of inputs and exact expected results. The
 * two path tables work on strings alone, while the other tests act on real files, most of them in
 * a TempTree. FsFixture fills such a tree with files, links, a FIFO and a socket before its tests
 * run, and tests add entries of their own where they need more. Cases that depend on permissions
 * run through run_unprivileged and are skipped when it yields no result. Refusal is checked as
 * std::nullopt or false, so it stays distinct from an empty file or an empty directory.
 */
#include "utils/platform/fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_tree.h"
#include "support/unprivileged.h"
#include "utils/platform/posix/dirents.h"

namespace tessaly::utils::fs {
namespace {

using test::TempTree;

TEST(FsJoin, Table) {
  struct Case {
    std::string_view base, name, expected;
  };
  // Comparison is byte for byte, so a separator added or lost fails. The empty base and the empty
  // name are not symmetric: join("", "app") adds no separator, while join("/ws", "") does.
  const Case cases[] = {
      {"/ws", "app", "/ws/app"},
      {"/ws/", "app", "/ws/app"},   // no second separator
      {"", "app", "app"},           // nothing to separate
      {"/ws", "/abs/x", "/abs/x"},  // an absolute name replaces the base
      {"", "/abs", "/abs"},
      {"/ws", "", "/ws/"},  // an empty name leaves a trailing separator
      {"/ws/", "", "/ws/"},
      {"", "", ""},
      {"/", "x", "/x"},
      {"a", "b/c", "a/b/c"},
      {"/ws", "./x/../y", "/ws/./x/../y"},  // joining does not normalise
      {"/w\xff", "\xfe", "/w\xff/\xfe"},    // bytes, not text
  };
  for (const Case& c : cases)
    EXPECT_EQ(join(c.base, c.name), c.expected) << "base '" << c.base << "' name '" << c.name << "'";
}

TEST(FsNormalize, Table) {
  struct Case {
    std::string_view path, expected;
  };
  // A ".." removes the name before it when there is one. At the root it is dropped, and at the
  // start of a relative path it is kept. In "../a/../../b" the first ".." stays, the second
  // cancels "a", the third has no name left to cancel and stays too, which gives "../../b". When
  // nothing remains the result is "/" for an absolute path and "." for a relative one, never an
  // empty string.
  const Case cases[] = {
      {"/ws/app/./entry/", "/ws/app/entry"},
      {"/ws/app/a/../entry", "/ws/app/entry"},
      {"/../x", "/x"},
      {"../a/../../b", "../../b"},
      {"", "."},
      {"/", "/"},
      {"//", "/"},
      {"///a//b/", "/a/b"},
      {"/..", "/"},
      {"/a/b/../../..", "/"},
      {"/a/b/../../../c", "/c"},
      {".", "."},
      {"./", "."},
      {"a/..", "."},
      {"a/../..", ".."},
      {"..", ".."},
      {"../..", "../.."},
      {"../../a/..", "../.."},
      {"a/../../b", "../b"},
      {"a/b/../c", "a/c"},
      {"a/./b/.", "a/b"},
      {"...", "..."},  // only "." and ".." are special
      {"a/.../..", "a"},
      {".a/../b", "b"},
      {"a/b/c/../../d", "a/d"},
      {"/\xff/./\xfe/", "/\xff/\xfe"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize(c.path), c.expected) << "path '" << c.path << "'";
}

// Restores the working directory after a test moved it.
class WorkingDirectory {
 public:
  // The initialiser opens the current directory before the body runs chdir; the other way round,
  // the descriptor would refer to the new directory and there would be no way back. The check is
  // an EXPECT because fatal assertions return from the function, which a constructor does not
  // allow.
  explicit WorkingDirectory(const std::string& to) : saved_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_EQ(::chdir(to.c_str()), 0);
  }
  // As a local of the test body this runs before the fixture is destroyed, so the process has left
  // the tree by the time tree_ goes. Returning through the descriptor needs no path to the old
  // directory.
  ~WorkingDirectory() {
    if (saved_ >= 0) {
      EXPECT_EQ(::fchdir(saved_), 0);
      ::close(saved_);
    }
  }

 private:
  // Owned descriptor of the previous directory. It is negative if the open failed, and then the
  // destructor neither changes directory nor closes anything.
  int saved_;
};

class FsFixture : public ::testing::Test {
 protected:
  // Link targets are relative, so they resolve against the directory that holds the link, here the
  // tree root. "missing" must not be created by a test that expects "dangling" to lead nowhere.
  void SetUp() override {
    tree_.mkdirs("dir/sub");
    tree_.write("file.txt", "hello\n");
    tree_.write("empty", "");
    tree_.write("latin1", "caf\xe9\n");
    // The explicit length of 3 keeps the NUL and the "b"; a view built from the bare literal would
    // end after "a".
    tree_.write("nul", std::string_view("a\0b", 3));
    tree_.symlink("file.txt", "link-to-file");
    tree_.symlink("dir", "link-to-dir");
    tree_.symlink("missing", "dangling");
    tree_.mkfifo("fifo");
    tree_.socket("sock");
  }
  // GoogleTest builds a new fixture object for every test, so entries added by one test do not
  // show up in the exact listings another one expects.
  TempTree tree_;
};

TEST_F(FsFixture, TypeQueriesFollowLinks) {
  struct Case {
    std::string path;
    // Two separate flags because neither is the negation of the other: a FIFO, a socket, a device
    // and a missing path are all false for both.
    bool directory, regular;
  };
  const Case cases[] = {
      {tree_.path("dir"), true, false},
      {tree_.path("dir/"), true, false},
      {tree_.path("file.txt"), false, true},
      {tree_.path("link-to-dir"), true, false},
      {tree_.path("link-to-file"), false, true},
      {tree_.path("dangling"), false, false},
      {tree_.path("fifo"), false, false},
      {tree_.path("sock"), false, false},
      {tree_.path("nothing"), false, false},
      {tree_.path("file.txt/x"), false, false},
      {"/dev/null", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_directory(c.path), c.directory) << c.path;
    EXPECT_EQ(is_regular_file(c.path), c.regular) << c.path;
  }
}

TEST_F(FsFixture, PathsThatNameNothing) {
  // The working directory is a directory holding a file; "" must still name nothing, and a NUL byte
  // must not cut a path down to the part before it.
  tree_.write("dir/build-profile.json5", "{}");
  // Makes the empty path a real trap: if it were resolved as the working directory, is_directory
  // and list_directory would succeed on it.
  const WorkingDirectory cwd(tree_.path("dir"));
  // The count of 5 includes the leading NUL. Handed to a C call unchecked, this string would end
  // at the NUL and name the existing build-profile.json5; cut_dir below would name the existing
  // "dir" in the same way.
  const std::string cut_file = tree_.path("dir/build-profile.json5") + std::string("\0.bak", 5);
  const std::string cut_dir = tree_.path("dir") + std::string("\0/sub", 5);
  for (const std::string& path : {std::string(), cut_file, cut_dir}) {
    // Prints the path quoted and with the NUL escaped, so the empty path and the cut ones can be
    // told apart in a failure message.
    const std::string shown = ::testing::PrintToString(path);
    EXPECT_FALSE(is_directory(path)) << shown;
    EXPECT_FALSE(is_regular_file(path)) << shown;
    EXPECT_EQ(read_regular_file(path), std::nullopt) << shown;
    EXPECT_EQ(read_regular_file(path, false), std::nullopt) << shown;
    // A refused listing has to return false without a single visit, so the flag is checked as well
    // as the result.
    bool called = false;
    EXPECT_FALSE(list_directory(path, [&](std::string_view, FileType) { called = true; })) << shown;
    EXPECT_FALSE(called) << shown;
  }
}

TEST_F(FsFixture, ReadRegularFile) {
  // A FIFO that has a writer but no data: reading it would block forever.
  const int writer = ::open(tree_.path("fifo").c_str(), O_RDWR | O_CLOEXEC);
  // On Linux, opening a FIFO with O_RDWR does not wait for a peer, and this one descriptor counts
  // as its writer. It stays open until the table has been run, because without it a read would
  // report end of file instead of blocking.
  ASSERT_GE(writer, 0);
  struct Case {
    std::string path;
    bool require_utf8;
    // std::nullopt compares unequal to an engaged empty string, so the "empty" row fails if an
    // empty file is treated as a refusal.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {tree_.path("file.txt"), true, "hello\n"},
      {tree_.path("empty"), true, ""},  // an empty file is content, not a failure
      {tree_.path("latin1"), true, std::nullopt},
      {tree_.path("latin1"), false, "caf\xe9\n"},
      {tree_.path("nul"), true, std::string("a\0b", 3)},  // NUL is valid UTF-8 and is kept
      {tree_.path("link-to-file"), true, "hello\n"},
      {tree_.path("dir"), true, std::nullopt},
      {tree_.path("link-to-dir"), false, std::nullopt},
      {tree_.path("dangling"), false, std::nullopt},
      {tree_.path("nothing"), false, std::nullopt},
      {tree_.path("fifo"), false, std::nullopt},
      {tree_.path("sock"), false, std::nullopt},
      {"/dev/null", false, std::nullopt},  // a device, even one that reads as empty
      {"/dev/zero", false, std::nullopt},  // would never end
  };
  for (const Case& c : cases) EXPECT_EQ(read_regular_file(c.path, c.require_utf8), c.expected) << c.path;
  ::close(writer);
}

// A blocking open would show here as a test that hangs, not as a failed comparison.
TEST_F(FsFixture, FifoWithoutWriterIsRefusedAtOnce) {
  // Opening a FIFO that has no writer waits for one unless it is opened non-blocking.
  EXPECT_EQ(read_regular_file(tree_.path("fifo"), false), std::nullopt);
}

TEST(FsRead, ReadsToTheEndNotToTheReportedSize) {
  // Files under /proc report size 0 but have content.
  const std::optional<std::string> status = read_regular_file("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  // A reader that sized its buffer from fstat would return an engaged but empty string, which
  // passes the check above and fails this one.
  EXPECT_NE(status->find("Pid:"), std::string::npos);
}

TEST(FsRead, FilesLongerThanTheLimitAreRefused) {
  TempTree tree;
  tree.write("six", "hello\n");
  tree.write("empty", "");
  struct Case {
    std::string path;
    std::size_t max_size;
    std::optional<std::string> expected;
  };
  // The limit is inclusive: six bytes pass with a limit of 6 and are refused with 5. An oversized
  // file gives nothing at all, not its first max_size bytes, and a limit of 0 still admits an
  // empty file.
  const Case cases[] = {
      {tree.path("six"), 6, "hello\n"},
      {tree.path("six"), 5, std::nullopt},
      {tree.path("six"), 0, std::nullopt},
      {tree.path("empty"), 0, ""},
      // Reports size 0, so the limit is met while reading rather than at fstat.
      {"/proc/self/status", 16, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(read_regular_file(c.path, true, c.max_size), c.expected) << c.path << " at most " << c.max_size;
  // Within a limit below the first buffer size the buffer grows only up to the limit, and the content
  // that fits is read whole.
  const std::size_t status_size = read_regular_file("/proc/self/status")->size();
  // The status text is generated on each read and its length can vary a little, so the limit is
  // twice the size just measured.
  const std::optional<std::string> status = read_regular_file("/proc/self/status", true, status_size * 2);
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(status->find("Pid:"), std::string::npos);
  // A file just under and just over the limit read in pieces of every size the buffer grows through.
  std::string content(20000, 'x');
  tree.write("grown", content);
  // The exact limit must still succeed: after 20000 bytes the reader has to recognise the end of
  // the file rather than take a full buffer for an overrun. One byte less turns the same file into
  // a refusal.
  EXPECT_EQ(read_regular_file(tree.path("grown"), true, 20000), content);
  EXPECT_EQ(read_regular_file(tree.path("grown"), true, 19999), std::nullopt);
}

TEST(FsRead, SparseFilesBeyondTheLongestStringAreNotRead) {
  // Sizes a sparse file reports without occupying disk: refused at once, nothing allocated for them.
  TempTree tree;
  tree.write("huge.json", "");
  // The larger sizes also catch narrowing. 3 << 30 does not fit a signed 32-bit integer, and 100
  // << 30 is an exact multiple of 2^32, so its low 32 bits are zero and a narrowed size would look
  // like an empty file.
  for (const std::uint64_t size : {std::uint64_t{kMaxFileSize} + 1, std::uint64_t{3} << 30, std::uint64_t{100} << 30}) {
    // Growing a file with truncate leaves a hole, so the reported size changes without data being
    // written.
    ASSERT_EQ(::truncate(tree.path("huge.json").c_str(), static_cast<off_t>(size)), 0);
    EXPECT_EQ(read_regular_file(tree.path("huge.json")), std::nullopt) << size;
    EXPECT_EQ(read_regular_file(tree.path("huge.json"), false), std::nullopt) << size;
  }
  EXPECT_EQ(kMaxFileSize, 536'870'888U);  // Node's buffer.constants.MAX_STRING_LENGTH on 64-bit hosts
}

TEST(FsRead, LargeFileArrivesWhole) {
  TempTree tree;
  std::string content;
  // The numbers differ from one to the next ("0", "7919", "15838"), so a block that is lost,
  // repeated or put in the wrong place changes the content even if the length still matches.
  for (std::uint64_t i = 0; content.size() < 3 * 1024 * 1024; ++i)
    content += std::to_string(i * 7919) + (i % 13 == 0 ? "\n" : " ");
  tree.write("big", content);
  const std::optional<std::string> read = read_regular_file(tree.path("big"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), content.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of over 3 MiB.
  EXPECT_TRUE(*read == content);
}

TEST(FsRead, UnreadableFileGivesNothing) {
  TempTree tree;
  tree.write("secret", "x");
  tree.chmod("secret", 0000);
  const std::string path = tree.path("secret");
  // Mode 0000 does not stop root, so the read is made without privileges. The callback reports a
  // word, which keeps "refused" apart from an empty optional, the sign that the callback could not
  // be run.
  const std::optional<std::string> result = test::run_unprivileged(
      tree.root(), [&] { return read_regular_file(path).has_value() ? std::string("read") : std::string("refused"); });
  if (!result) GTEST_SKIP() << "no unprivileged process that can reach the test tree";
  EXPECT_EQ(*result, "refused");
}

// Collects a listing into a map sorted by name, so callers compare contents regardless of
// directory order. A name visited twice would vanish in the map, hence the check on emplace. The
// success flag goes out through ok, and entries seen before a failure would still be returned.
std::map<std::string, FileType> listing(const std::string& path, bool* ok) {
  std::map<std::string, FileType> seen;
  *ok = list_directory(path, [&](std::string_view name, FileType type) {
    EXPECT_TRUE(seen.emplace(std::string(name), type).second) << "reported twice: " << name;
  });
  return seen;
}

TEST_F(FsFixture, ListDirectoryReportsOwnTypes) {
  const std::string long_name(255, 'n');
  tree_.write("line\nbreak", "");
  tree_.write("bad\xff\xfe", "");
  tree_.write(long_name, "");
  tree_.write(".hidden", "");  // listing does not filter
  bool ok = false;
  const std::map<std::string, FileType> seen = listing(tree_.root(), &ok);
  EXPECT_TRUE(ok);
  // The whole map must match, so reporting "." or ".." would fail too. Links appear as Symlink
  // here, although is_directory and is_regular_file answer for their targets.
  const std::map<std::string, FileType> expected = {
      {"dir", FileType::Directory},       {"file.txt", FileType::Regular},    {"empty", FileType::Regular},
      {"latin1", FileType::Regular},      {"nul", FileType::Regular},         {"link-to-file", FileType::Symlink},
      {"link-to-dir", FileType::Symlink}, {"dangling", FileType::Symlink},    {"fifo", FileType::Fifo},
      {"sock", FileType::Socket},         {"line\nbreak", FileType::Regular}, {"bad\xff\xfe", FileType::Regular},
      {long_name, FileType::Regular},     {".hidden", FileType::Regular},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(FsFixture, ListDirectoryKeepsTheSystemOrder) {
  for (int i = 0; i < 300; ++i) tree_.write("many/entry-" + std::to_string(i), "");
  std::vector<std::string> system_order;
  DIR* dir = ::opendir(tree_.path("many").c_str());
  ASSERT_NE(dir, nullptr);
  // Each name is copied at once, because the next readdir call may overwrite the record.
  while (const dirent* e = ::readdir(dir))
    if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..") system_order.emplace_back(e->d_name);
  ::closedir(dir);
  std::vector<std::string> listed;
  ASSERT_TRUE(list_directory(tree_.path("many"), [&](std::string_view name, FileType) { listed.emplace_back(name); }));
  // Vectors compare element by element, so the same names in sorted order would fail unless the
  // system happens to return them sorted.
  EXPECT_EQ(listed, system_order);
}

TEST_F(FsFixture, ListDirectoryFollowsALinkedDirectory) {
  bool ok = false;
  const std::map<std::string, FileType> seen = listing(tree_.path("link-to-dir"), &ok);
  EXPECT_TRUE(ok);
  // Only the path given is followed: the result is the content of "dir", which SetUp filled with
  // just "sub".
  EXPECT_EQ(seen, (std::map<std::string, FileType>{{"sub", FileType::Directory}}));
}

TEST_F(FsFixture, ListDirectoryRefusesWhatItCannotList) {
  for (const std::string& path : {tree_.path("nothing"), tree_.path("file.txt"), tree_.path("fifo"),
                                  tree_.path("dangling"), tree_.path("link-to-file"), std::string("/dev/null")}) {
    bool ok = true;
    EXPECT_TRUE(listing(path, &ok).empty()) << path;
    EXPECT_FALSE(ok) << path;
  }
}

TEST_F(FsFixture, ListDirectoryWithoutPermission) {
  tree_.write("locked/inside", "");
  tree_.chmod("locked", 0333);  // anyone may enter it, nobody may read it
  const std::string path = tree_.path("locked");
  const std::optional<std::string> result = test::run_unprivileged(tree_.root(), [&] {
    // Visited names are appended after the verdict, so the expected "refused:" with nothing behind
    // the colon also proves that "inside" was not reported.
    std::string out;
    const bool ok = list_directory(path, [&](std::string_view name, FileType) { out.append(name); });
    return (ok ? "listed:" : "refused:") + out;
  });
  if (!result) GTEST_SKIP() << "no unprivileged process that can reach the test tree";
  EXPECT_EQ(*result, "refused:");
}

TEST_F(FsFixture, ListDirectoryHoldsNoHandleWhileVisiting) {
  const int before = test::open_descriptor_count();
  // Starts at -1 so that the comparison with before fails if the visitor never runs. The maximum
  // over all visits is kept, so one visit with an extra descriptor open is enough to fail.
  int during = -1;
  ASSERT_TRUE(list_directory(
      tree_.root(), [&](std::string_view, FileType) { during = std::max(during, test::open_descriptor_count()); }));
  EXPECT_EQ(during, before);
  EXPECT_EQ(test::open_descriptor_count(), before);
}

// Only regular entries that the filter accepts are read, each as read_regular_file reads its path;
// links, folders, FIFOs and sockets are never opened (a FIFO with no writer would block).
TEST_F(FsFixture, ReadDirectoryFilesReadsTheWantedRegularFiles) {
  std::map<std::string, std::optional<std::string>> read;
  std::vector<std::string> asked;
  ASSERT_TRUE(read_directory_files(
      tree_.root(),
      [&](std::string_view name) {
        // Recorded before the decision, so asked shows every name offered to the filter, including
        // the rejected "empty".
        asked.emplace_back(name);
        return name != "empty";
      },
      [&](std::string_view name, std::optional<std::string>&& content) { read.emplace(name, std::move(content)); }));
  std::ranges::sort(asked);
  // Folders, links, the FIFO and the socket are missing here because they are passed over before
  // the filter is consulted.
  EXPECT_EQ(asked, (std::vector<std::string>{"empty", "file.txt", "latin1", "nul"}));
  // An accepted file that cannot be read is still visited: "latin1" is not valid UTF-8 and arrives
  // as std::nullopt. "empty" has no entry at all, since the filter turned it down.
  const std::map<std::string, std::optional<std::string>> expected = {
      {"file.txt", "hello\n"}, {"latin1", std::nullopt}, {"nul", std::string("a\0b", 3)}};
  EXPECT_EQ(read, expected);
  bool visited = false;
  // The filter accepts everything here, so the absence of visits can only come from the path being
  // refused.
  for (const std::string& path : {tree_.path("nothing"), tree_.path("file.txt"), tree_.path("fifo")}) {
    EXPECT_FALSE(read_directory_files(
        path, [](std::string_view) { return true; },
        [&](std::string_view, std::optional<std::string>&&) { visited = true; }))
        << path;
  }
  EXPECT_FALSE(visited);
}

// File systems that leave d_type unknown get the type from fstatat, relative to the directory and
// without following links.
TEST_F(FsFixture, UnknownRecordTypeIsAskedFor) {
  const int dir_fd = ::open(tree_.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  struct Case {
    const char* name;
    bool found;
    FileType type;
  };
  const Case cases[] = {
      {"dir", true, FileType::Directory},       {"file.txt", true, FileType::Regular},
      {"link-to-dir", true, FileType::Symlink}, {"dangling", true, FileType::Symlink},
      {"fifo", true, FileType::Fifo},           {"sock", true, FileType::Socket},
      {"vanished", false, FileType::Unknown},
  };
  for (const Case& c : cases) {
    // The record is built by hand with DT_UNKNOWN, so the fallback is exercised whatever the file
    // system under the tree reports. The name is relative and has meaning only together with
    // dir_fd.
    const detail::Record record{c.name, std::strlen(c.name), DT_UNKNOWN};
    FileType type = FileType::Unknown;
    EXPECT_EQ(detail::resolve_type(dir_fd, record, &type), c.found) << c.name;
    // When the entry is gone, as with "vanished", only the false result is checked, and the value
    // left in type is not part of the expectation.
    if (c.found) {
      EXPECT_EQ(type, c.type) << c.name;
    }
  }
  ::close(dir_fd);
}

}  // namespace
}  // namespace tessaly::utils::fs
