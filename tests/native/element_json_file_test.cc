// ElementJsonFile: which files it is made from, its content, parse and reload; and the references found
// in it, which share one snapshot of their texts.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "element_directory/element_directory.h"
#include "files/element_json_file/element_json_file.h"
#include "references/element_json_file_reference/element_json_file_reference.h"
#include "resource_directory/resource_directory.h"
#include "support/model_tree.h"
#include "support/temp_tree.h"
#include "utils/json/json_writer.h"
#include "utils/platform/fs.h"

namespace tessaly::files::element_json_file {
namespace {

using references::element_json_file_reference::ElementJsonFileReference;
using test::TempTree;

TEST(ElementJsonFileCreate, RegularFilesWhosePathEndsInJson) {
  TempTree tree;
  tree.write("element/string.json", R"({"string":[]})");
  tree.write("element/upper.JSON", "{}");
  tree.write("element/five.json5", "{}");
  tree.mkdirs("element/folder.json");
#ifndef _WIN32
  tree.mkfifo("element/fifo.json");
#endif
  tree.symlink(tree.path("element/string.json"), "element/link.json");
  tree.write("element/bad.json", "\xff\xfe");  // not UTF-8: made, with empty content
  struct Case {
    const char* name;
    bool made;
    const char* content;
  };
  const Case cases[] = {
      {"string.json", true, R"({"string":[]})"},
      {"link.json", true, R"({"string":[]})"},
      {"bad.json", true, ""},
      {"upper.JSON", false, ""},
      {"five.json5", false, ""},
      {"folder.json", false, ""},
      {"fifo.json", false, ""},
      {"missing.json", false, ""},
  };
  for (const auto& c : cases) {
    const auto file = ElementJsonFile::create(tree.path(std::string("element/") + c.name));
    ASSERT_EQ(file.has_value(), c.made) << c.name;
    if (file) {
      EXPECT_EQ(file->get_content(), c.content) << c.name;
    }
  }
}

TEST(ElementJsonFileFindAll, RegularFilesWithTheExtensionJsonExactly) {
  TempTree tree;
  for (const char* name : {"a.json", "b.c.json", ".json", "d.json5", "e.JSON", "f"}) {
    tree.write(std::string("res/base/element/") + name, "{}");
  }
  tree.mkdirs("res/base/element/g.json");
  tree.symlink(tree.path("res/base/element/a.json"), "res/base/element/h.json");  // links are not listed files
  const auto directory = *resource_directory::ResourceDirectory::create(tree.path("res/base"));
  const auto element = *element_directory::ElementDirectory::from(directory);
  auto names = test::relative_paths(ElementJsonFile::find_all(element), tree.path("res/base/element"));
  std::sort(names.begin(), names.end());
  if (test::file_links_look_like_files()) std::erase(names, "h.json");
  EXPECT_EQ(names, (std::vector<std::string>{"a.json", "b.c.json"}));
}

TEST(ElementJsonFile, ParseAndReload) {
  TempTree tree;
  // Unquoted keys and single quotes are JSON5; writing the parsed value back as compact JSON
  // compares structure, not spelling.
  tree.write("e/x.json", "{ string: [{ name: 'a', value: 'b' }] }");
  auto file = *ElementJsonFile::create(tree.path("e/x.json"));
  auto parsed = file.parse();
  ASSERT_TRUE(parsed);
  EXPECT_EQ(utils::json::write_json(*parsed), R"({"string":[{"name":"a","value":"b"}]})");

  // The array is never closed. reload() still takes the text as it is, and the error appears only
  // when parse() is called.
  tree.write("e/x.json", "{ string: [ }");
  ElementJsonFile::reload(file);
  EXPECT_EQ(file.get_content(), "{ string: [ }");
  const auto failed = file.parse();
  ASSERT_FALSE(failed);
  // Only the prefix with the path is fixed here; the parser's own detail after it may vary.
  EXPECT_TRUE(failed.error().message.starts_with("Invalid JSON5 in " + tree.path("e/x.json") + ": "))
      << failed.error().message;

  tree.remove("e/x.json");
  ElementJsonFile::reload(file);
  EXPECT_EQ(file.get_content(), "");  // unreadable now: empty, not the old text
}

TEST(ElementJsonFile, AReadComingBackLateIsTakenOnlyWhenNoReloadBegunLaterWas) {
  // A read made apart (as on the thread pool) comes back after the file changed again and other
  // reloads ran: `then` is what happens meanwhile, `shown` the content once it is back.
  struct Case {
    const char* name;
    std::vector<const char*> then;  // texts written, each followed by a reload; null: the file removed
    const char* shown;
  };
  const Case cases[] = {
      {"nothing meanwhile", {}, "v1"},
      {"a reload of a newer text meanwhile", {"v2"}, "v2"},
      // An unreadable file is a read like any other, empty text, taken in its turn.
      {"a reload of the file removed meanwhile", {nullptr}, ""},
      {"two reloads meanwhile", {"v2", "v3"}, "v3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.write("e/x.json", "v0");
    auto file = *ElementJsonFile::create(tree.path("e/x.json"));
    tree.write("e/x.json", "v1");
    const auto ticket = file.reloads.begin();
    auto late = ElementJsonFile::read_content(file.uri.fs_path_text());
    for (const char* text : c.then) {
      if (text != nullptr) tree.write("e/x.json", text);
      else tree.remove("e/x.json");
      ElementJsonFile::reload(file);
    }
    file.take_reloaded(std::move(late), ticket);
    EXPECT_EQ(file.get_content(), c.shown);
  }
}

TEST(ElementJsonFileReference, EntriesShareTheSnapshotTheCallerGave) {
  // Counts its live instances through the caller's int, so the test can see when the snapshot is
  // destroyed.
  struct Kept final : references::element_json_file_reference::EntrySnapshot {
    explicit Kept(int* counter) : alive(counter) { ++*alive; }
    ~Kept() override { --*alive; }
    int* alive;
  };
  TempTree tree;
  tree.write("e/x.json", R"({"string":[{"name":"hi","value":"x"}],"color":[{"name":"red","value":"#f00"}]})");
  const auto file = *ElementJsonFile::create(tree.path("e/x.json"));
  // Declared outside the block so that it outlives every Kept and can still be read after the last
  // one is gone.
  int alive = 0;
  {
    auto found = ElementJsonFileReference::find_all(file, std::make_unique<Kept>(&alive));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 2u);
    EXPECT_EQ(alive, 1);
    const auto& red = (*found)[1];
    // Compares addresses: both entries must refer to one snapshot object, not to equal copies.
    EXPECT_EQ(&red.get_snapshot(), &(*found)[0].get_snapshot());
    EXPECT_EQ(red.get_element_type(), "color");
    // The full text of the name keeps its JSON quotes, while the value text comes without them.
    EXPECT_EQ(red.get_name_full_text(), "\"red\"");
    EXPECT_EQ(red.get_value_text(), "#f00");
    // Both forms carry the same type and name and differ in lead and separator: app.color.red
    // against $color:red.
    EXPECT_EQ(red.ets_format(), (ElementJsonFileReference::Form{"app.", "color", ".", "red"}));
    EXPECT_EQ(red.json_format(), (ElementJsonFileReference::Form{"$", "color", ":", "red"}));
    const auto kept = red;  // a copy holds the snapshot too
    // Replacing the result destroys the vector and both its entries, so `red` dangles from here
    // on; the count stays at 1 only through `kept`.
    found = utils::result::Failure{"dropped"};
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);  // freed with the last reference
}

namespace ejr = references::element_json_file_reference;

void expect_same_text(const ejr::PackedText& text, const ejr::PackedText& expected) {
  EXPECT_EQ(text.wide(), expected.wide());
  EXPECT_EQ(text.narrow(), expected.narrow());
  EXPECT_TRUE(text.utf16() == expected.utf16());
}

void expect_same_entries(const ejr::PackedEntries& entries, const ejr::PackedEntries& expected) {
  expect_same_text(entries.names, expected.names);
  expect_same_text(entries.values, expected.values);
  EXPECT_EQ(entries.fields, expected.fields);
}

std::string deep(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// A text is searched as a file of that content is: the fast path, the tree walk of text it refuses
// (recovered entries of invalid JSON, a parse stopped over its budget), and text no file could be read
// as. Each case names the count a file of that content gives, so a case that the two searches would
// get wrong alike still fails.
TEST(ElementJsonFileReference, TextIsSearchedAsAFileOfThatContent) {
  using namespace std::string_literals;
  const std::string entry = R"({"s":[{"name":"a","value":"b"}]})";
  const struct {
    const char* what;
    std::string text;
    std::size_t count;
  } cases[] = {
      {"plain", R"({"s":[{"name":"a","value":"b"}],"t":[{"name":"c","value":"d"},{"name":"e","value":"f"}]})", 3},
      {"non-ASCII tokens, one outside the BMP",
       "{\"\xC3\xA9\":[{\"name\":\"\xF0\x9F\x98\x80x\",\"value\":\"\xE4\xB8\xAD\"}]}", 1},
      {"comments", "// c\n{/* c */\"s\":[{\"name\":\"a\",\"value\":\"b\"}]} // end", 1},
      {"escapes", R"({"s\"":[{"name":"a\u00e9\"","value":"\\n\/"}]})", 1},
      {"byte order mark", "\xEF\xBB\xBF" + entry, 1},
      {"NUL inside a string", "{\"s\":[{\"name\":\"a\0\",\"value\":\"b\"}]}"s, 1},
      {"trailing comma: recovered by the tree walk", R"({"s":[{"name":"a","value":"b"},]})", 1},
      {"value not a string", R"({"s":[{"name":"a","value":1}]})", 0},
      {"empty", "", 0},
      {"deep nesting the fast path follows",
       R"({"s":[{"name":"a","value":"b"}],"x":)" + deep("[", 300'000) + deep("]", 300'000) + "}", 1},
      {"one bracket unclosed: the tree walk",
       R"({"s":[{"name":"a","value":"b"}],"x":)" + deep("[", 5000) + deep("]", 4999) + "}", 1},
      {"one bracket unclosed in huge nesting: the tree parse is stopped over its budget",
       R"({"s":[{"name":"a","value":"b"}],"x":)" + deep("[", 400'000) + deep("]", 399'999) + "}", 0},
      {"invalid UTF-8: the file reads empty", "{\"s\":[{\"name\":\"a\",\"value\":\"b\"}],\"x\":\"\xFF\"}", 0},
  };
  TempTree tree;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tree.write("e/x.json", c.text);
    const auto file = *ElementJsonFile::create(tree.path("e/x.json"));
    auto expected = ejr::find_all_packed(file);
    const auto found = ejr::find_all_packed_in_text(c.text);
    ASSERT_TRUE(expected);
    ASSERT_TRUE(found);
    EXPECT_EQ(expected->size(), c.count);
    expect_same_entries(*found, *expected);
  }
}

// A file of more than kMaxFileSize bytes reads empty; a text of that size has no entries either.
TEST(ElementJsonFileReference, TextLargerThanAnyFileReadHasNoEntries) {
  std::string text(utils::fs::kMaxFileSize + 1, ' ');
  const std::string_view entry = R"({"s":[{"name":"a","value":"b"}]})";
  text.replace(0, entry.size(), entry);
  auto at_limit = ejr::find_all_packed_in_text(std::string_view(text).substr(0, utils::fs::kMaxFileSize));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->size(), 1u);
  auto over = ejr::find_all_packed_in_text(text);
  ASSERT_TRUE(over);
  EXPECT_EQ(over->size(), 0u);
}

}  // namespace
}  // namespace tessaly::files::element_json_file
