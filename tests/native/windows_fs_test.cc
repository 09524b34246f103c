// The file system on Windows: path rules with drives and shares, names that are not valid UTF-16,
// reads that share the file with an editor, links, paths beyond MAX_PATH and the handle bound.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_tree.h"
#include "support/walk_record.h"
#include "utils/platform/fs.h"
#include "utils/platform/parallel_walk.h"
#include "utils/platform/walker.h"
#include "utils/platform/windows/files.h"
#include "utils/platform/windows/wide.h"

namespace tessaly::utils::fs {
namespace {

using test::TempTree;

// Each case gives a path, the length of its root prefix and its normalized spelling. The loop
// checks root_length and normalize on the same input, so a change to what counts as a root must
// keep both in step.
TEST(WindowsPaths, RootsJoinAndNormalize) {
  struct Case {
    const char* path;
    // Counted in bytes and including the separator that ends the root. For \\server\share\x it is
    // 2 + 6 + 1 + 5 + 1 = 15. A bare C: has no separator after it, so its root is 2, not 3.
    std::size_t root;
    const char* normal;
  };
  // A ".." cancels the component before it but never cuts into the root: c:\ws\..\..\x loses ws,
  // then drops the second "..", giving c:\x. Without a root the surplus is kept, so ..\a\..\..\b
  // becomes ..\..\b. Drive letter case is left alone.
  const Case cases[] = {
      {"C:\\ws\\app", 3, "C:\\ws\\app"},
      {"C:/ws/./app/", 3, "C:\\ws\\app"},
      {"c:\\ws\\..\\..\\x", 3, "c:\\x"},
      {"C:", 2, "C:"},
      {"C:rel\\a\\..\\b", 2, "C:rel\\b"},
      {"\\\\server\\share\\x\\y", 15, "\\\\server\\share\\x\\y"},
      {"//server/share/x", 15, "\\\\server\\share\\x"},
      {"\\\\?\\C:\\long\\path", 7, "\\\\?\\C:\\long\\path"},
      {"\\\\?\\UNC\\server\\share\\x", 21, "\\\\?\\UNC\\server\\share\\x"},
      {"\\top\\x", 1, "\\top\\x"},
      {"rel\\.\\a\\\\b", 0, "rel\\a\\b"},
      {"..\\a\\..\\..\\b", 0, "..\\..\\b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(root_length(c.path), c.root) << c.path;
    EXPECT_EQ(normalize(c.path), c.normal) << c.path;
  }
  EXPECT_EQ(join("C:\\ws", "app"), "C:\\ws\\app");
  // A base that already ends in a separator must not gain a second one.
  EXPECT_EQ(join("C:\\ws\\", "app"), "C:\\ws\\app");
  // A second part with its own drive or share replaces the base instead of being appended to it.
  EXPECT_EQ(join("C:\\ws", "D:\\other"), "D:\\other");
  EXPECT_EQ(join("C:\\ws", "\\\\server\\share"), "\\\\server\\share");
  // Both separators count: the slash at index 5 wins over the backslash at index 2.
  EXPECT_EQ(last_separator("C:\\ws/app"), 5u);
}

// Names must survive the trip to bytes and back, or a listed file could not be opened again. The
// rejected inputs at the end are a byte that starts no sequence, two overlong forms, a value above
// U+10FFFF, a sequence cut short and a stray continuation byte.
TEST(WindowsNames, UnitsAndBytesRoundTrip) {
  struct Case {
    std::wstring units;
    std::string bytes;
  };
  // An unpaired surrogate is encoded as a three-byte sequence of its own, so 0xD800 gives ed a0
  // 80, which strict UTF-8 forbids. The "b" is a separate literal because the \x80 escape would
  // otherwise take it in as another hex digit.
  const Case cases[] = {
      {L"plain", "plain"},
      {L"\u00e4\u4e2d", "\xc3\xa4\xe4\xb8\xad"},
      {std::wstring{0xD83D, 0xDE00}, "\xf0\x9f\x98\x80"},  // a pair is one character
      {std::wstring{L'a', 0xD800, L'b'},
       "a\xed\xa0\x80"
       "b"},                                                       // an unpaired high surrogate
      {std::wstring{0xDC00}, "\xed\xb0\x80"},                      // an unpaired low surrogate
      {std::wstring{0xDC00, 0xD800}, "\xed\xb0\x80\xed\xa0\x80"},  // in the wrong order: two units
  };
  for (const Case& c : cases) {
    std::string bytes;
    detail::append_units(bytes, c.units.data(), c.units.size());
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(detail::to_units(c.bytes), c.units);
  }
  // Bytes no unit sequence gives name nothing.
  for (const char* bad : {"\xff", "\xc0\x80", "\xe0\x80\x80", "\xf4\x90\x80\x80", "\xe4\xb8", "a\x80"})
    EXPECT_FALSE(detail::to_units(bad).has_value()) << ::testing::PrintToString(std::string(bad));
}

TEST(WindowsRead, SharedWithEditorsThatRenameAndDelete) {
  TempTree tree;
  tree.write("strings.json", "{\"string\":[]}");
  const std::string path = tree.path("strings.json");
  // The module's read holds the file open; an editor saves by renaming over it and deleting.
  const detail::Handle held = detail::open_for_reading(path);
  ASSERT_TRUE(held.valid());
  // Windows refuses a rename while a handle is open that was not opened with delete sharing, so
  // success here tests the share mode of the held handle.
  EXPECT_TRUE(MoveFileExW(test::long_form(path).c_str(), test::long_form(tree.path("renamed.json")).c_str(), 0))
      << GetLastError();
  char buffer[64];
  DWORD got = 0;
  // The handle follows the file, not its name, so the contents are still readable after the
  // rename.
  ASSERT_TRUE(ReadFile(held.get(), buffer, sizeof buffer, &got, nullptr));
  EXPECT_EQ(std::string(buffer, got), "{\"string\":[]}");
  EXPECT_TRUE(DeleteFileW(test::long_form(tree.path("renamed.json")).c_str())) << GetLastError();

  // And a file another program holds open with every sharing mode is read all the same.
  tree.write("open.json", "{}");
  // This handle has write access, so a later open that does not share writing fails with a sharing
  // violation.
  const HANDLE other = CreateFileW(test::long_form(tree.path("open.json")).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   detail::kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(read_regular_file(tree.path("open.json")), "{}");
  CloseHandle(other);
}

TEST(WindowsRead, OnlyRegularFiles) {
  TempTree tree;
  tree.write("a.json", "{}");
  tree.mkdirs("dir");
  EXPECT_EQ(read_regular_file(tree.path("a.json")), "{}");
  // The file has two bytes and the limit is one; the result is empty rather than cut to one byte.
  EXPECT_EQ(read_regular_file(tree.path("a.json"), true, 1), std::nullopt);  // over the limit
  // NUL can be opened like a file, so a successful open alone does not prove a path names a
  // regular file.
  for (const std::string& refused : {tree.path("dir"), tree.path("missing"), std::string("NUL"),
                                     std::string("\\\\.\\pipe\\tessaly-no-such-pipe"), std::string()})
    EXPECT_EQ(read_regular_file(refused), std::nullopt) << refused;
  EXPECT_TRUE(is_directory(tree.path("dir")));
  EXPECT_FALSE(is_directory(tree.path("a.json")));
  EXPECT_TRUE(is_regular_file(tree.path("a.json")));
  EXPECT_FALSE(is_regular_file("NUL"));
}

TEST(WindowsWalk, LinksAreNotFollowedExceptTheRoot) {
  TempTree tree;
  tree.write("ws/app/build-profile.json5", "{}");
  tree.write("outside/secret.json", "{}");
  tree.symlink(tree.path("outside"), "ws/linked");
  tree.symlink(tree.path("ws"), "ws-link");
  const std::vector<test::Seen> seen = test::walk_all(tree.path("ws"));
  std::vector<std::string> paths;
  for (const test::Seen& s : seen) paths.push_back(s.path);
  // The link itself is reported, but nothing beneath it.
  EXPECT_EQ(std::count(paths.begin(), paths.end(), tree.path("ws/linked/secret.json")), 0);
  const auto link = std::find_if(seen.begin(), seen.end(), [&](const test::Seen& s) { return s.name == "linked"; });
  ASSERT_NE(link, seen.end());
  EXPECT_EQ(link->type, FileType::Symlink);

  // A link as the root is entered.
  const std::vector<test::Seen> through = test::walk_all(tree.path("ws-link"));
  ASSERT_FALSE(through.empty());
  // The root comes first and keeps its link type, even though its contents are walked.
  EXPECT_EQ(through.front().type, FileType::Symlink);
  std::vector<std::string> below;
  for (const test::Seen& s : through) below.push_back(s.path);
  // Entries are spelled through the link's name, not its target.
  EXPECT_EQ(std::count(below.begin(), below.end(), tree.path("ws-link/app/build-profile.json5")), 1);
}

TEST(WindowsWalk, PathsBeyondMaxPathAndTheHandleBound) {
  TempTree tree;
  std::string rel = "ws";
  for (int level = 0; level < 40; ++level) {
    // Each level adds 19 or 20 characters, so 40 levels add 790, while every single component
    // stays short.
    rel += "/level-" + std::to_string(level) + "-abcdefghij";
    tree.write(rel + "/side/f.json", "{}");
  }
  tree.write(rel + "/deepest.json", "{\"string\":[]}");
  const std::string deepest = tree.path(rel + "/deepest.json");
  // Guards the setup: with a shorter path the checks below would pass without testing long paths.
  ASSERT_GT(deepest.size(), std::size_t{MAX_PATH});
  EXPECT_EQ(read_regular_file(deepest), "{\"string\":[]}");
  EXPECT_TRUE(is_directory(tree.path(rel)));
  std::vector<std::string> listed;
  EXPECT_TRUE(list_directory(tree.path(rel), [&](std::string_view name, FileType) { listed.emplace_back(name); }));
  // Sorted first, so the check does not depend on listing order.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"deepest.json", "side"}));

  const int before = test::open_descriptor_count();
  int most = 0;
  std::vector<test::Seen> sequential;
  walk(tree.path("ws"), &workspace_component_filter, [&](const WalkEntry& e) {
    // Sampled at every entry, relative to the count before the walk. A negative count turns the
    // check off.
    if (before >= 0) most = std::max(most, test::open_descriptor_count() - before);
    sequential.push_back({std::string(e.path), std::string(e.name), e.type, e.depth});
  });
  EXPECT_EQ(sequential.size(), 1u + 40 * 3 + 1);  // the root; per level its folder, side and side's file
  EXPECT_TRUE(
      std::any_of(sequential.begin(), sequential.end(), [&](const test::Seen& s) { return s.path == deepest; }));
  // The tree is 40 folders deep, which tests that open directories stay within the bound as the
  // walk descends.
  if (before >= 0) {
    EXPECT_LE(most, static_cast<int>(Walker::kMaxOpenDirectories));
  }

  std::vector<test::Seen> parallel;
  parallel_walk(tree.path("ws"), &workspace_component_filter, 4, [&](const WalkEntry& e) {
    parallel.push_back({std::string(e.path), std::string(e.name), e.type, e.depth});
  });
  // Vector equality includes order, so the parallel walk must report entries in the sequential
  // order. Its callback appends without a lock and so relies on calls not overlapping.
  EXPECT_EQ(parallel, sequential);
}

TEST(WindowsWalk, NamesThatAreNotValidUtf16) {
  TempTree tree;
  tree.mkdirs("ws");
  const std::wstring name{L'x', 0xD800, L'.', L'j', L's', L'o', L'n'};
  // The name is appended as raw units, so creating the file does not depend on the conversion
  // being tested.
  const std::wstring file = test::long_form(tree.path("ws")) + L"\\" + name;
  const HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (made == INVALID_HANDLE_VALUE) GTEST_SKIP() << "this file system holds no such name";
  DWORD wrote = 0;
  WriteFile(made, "{}", 2, &wrote, nullptr);
  // Opened with no sharing, so it must be closed before the file can be read back.
  CloseHandle(made);
  std::vector<std::string> names;
  EXPECT_TRUE(list_directory(tree.path("ws"), [&](std::string_view n, FileType) { names.emplace_back(n); }));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "x\xed\xa0\x80.json");
  // The bytes open the same file again.
  EXPECT_EQ(read_regular_file(tree.path("ws") + "\\" + names[0], false), "{}");
}

}  // namespace
}  // namespace tessaly::utils::fs
