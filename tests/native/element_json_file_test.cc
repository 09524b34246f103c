// ElementJsonFile: which files it is made from, its content, parse and reload; and the references found
// in it, which share one snapshot of their texts.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element_directory/element_directory.h"
#include "files/element_json_file/element_json_file.h"
#include "references/element_json_file_reference/element_json_file_reference.h"
#include "resource_directory/resource_directory.h"
#include "support/model_tree.h"
#include "support/temp_tree.h"
#include "utils/json/json_writer.h"

namespace tessaly::files::element_json_file {
namespace {

using references::element_json_file_reference::ElementJsonFileReference;
using test::TempTree;

// Each row pairs a name with whether create() yields a file and, if so, with its content. The
// suffix match is case-sensitive, and a symlink counts as its target, so link.json has the text of
// string.json.
TEST(ElementJsonFileCreate, RegularFilesWhosePathEndsInJson) {
  TempTree tree;
  tree.write("element/string.json", R"({"string":[]})");
  tree.write("element/upper.JSON", "{}");
  tree.write("element/five.json5", "{}");
  tree.mkdirs("element/folder.json");
  // A blocking open of a FIFO for reading waits for a writer, so a create() that did this would
  // hang here instead of failing a check.
  tree.mkfifo("element/fifo.json");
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
    // A mismatch ends the test at that row, and the streamed name tells which one it was.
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
  // Sorted so that the check does not depend on the order in which the directory is listed.
  std::sort(names.begin(), names.end());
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

}  // namespace
}  // namespace tessaly::files::element_json_file
