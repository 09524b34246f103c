// Resource, ResourceDirectory and ElementDirectory: which folders they are made from and what the
// qualifier directories mean.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "element_directory/element_directory.h"
#include "module/module.h"
#include "product/product.h"
#include "resource/resource.h"
#include "resource_directory/resource_directory.h"
#include "support/model_tree.h"
#include "support/temp_tree.h"
#include "utils/json/json_writer.h"

namespace tessaly {
namespace {

using element_directory::ElementDirectory;
using resource::Resource;
using resource_directory::ResourceDirectory;
using test::TempTree;
using Paths = std::vector<std::string>;

// Runs the resource model against real folders in a temporary tree. A module and its product give
// the resource roots, a root gives its qualifying directories, and a directory gives its element
// folder. Folders and profile files have to be on disk before the calls that look for them. Tables
// hold the expected results, and a failure prints the case it came from. This helper sorts a copy
// of a list, which lets a test ignore the order in which directories were found.
Paths sorted(Paths paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(ResourceFindAll, ConfiguredRootsThatExistOrElseTheConventionalRootUntested) {
  struct Case {
    const char* target;
    Paths made;  // the folders below "m/" that exist before the call
    Paths roots;
  };
  // A missing configured folder is dropped, so './a', 'missing' and 'b/' give a and b, in that
  // order and without the './' or the slash. A list holding nothing but 'missing' gives no root,
  // while an empty list falls back to the conventional folder as if none were configured.
  const Case cases[] = {
      {"{ name: 'default' }", {}, {"src/main/resources"}},  // conventional: not tested
      {"{ name: 'lite' }", {"src/lite/resources"}, {"src/lite/resources"}},
      {"{ name: 'default', resource: { directories: ['./a', 'missing', 'b/'] } }", {"a", "b"}, {"a", "b"}},
      {"{ name: 'default', resource: { directories: ['missing'] } }", {}, {}},
      {"{ name: 'default', resource: { directories: [] } }", {}, {"src/main/resources"}},
  };
  for (const auto& c : cases) {
    // A new tree for every case keeps folders made for one case from satisfying the next.
    TempTree tree;
    tree.write("m/build-profile.json5", std::string("{ targets: [") + c.target + "] }");
    for (const auto& folder : c.made) tree.mkdirs("m/" + folder);
    const auto module = *module::Module::create(tree.path("m"));
    const auto product = product::Product::find_all(module).at(0);
    EXPECT_EQ(test::relative_paths(Resource::find_all(product, module), tree.path("m")), c.roots) << c.target;
  }
  TempTree tree;
  // The comma operator runs the write first and then yields the path, so the profile exists when
  // create is called.
  const auto module = *module::Module::create((tree.write("m/build-profile.json5", "{ targets: [] }"), tree.path("m")));
  // With no target called absent in the profile there is no root at all, not even the conventional
  // one.
  EXPECT_TRUE(Resource::find_all(product::Product{"absent"}, module).empty());
}

TEST(ResourceCreate, ExistingDirectoriesOnlyLinksFollowed) {
  TempTree tree;
  tree.mkdirs("res");
  tree.write("file", "x");
  tree.symlink(tree.path("res"), "link");
  tree.symlink(tree.path("nowhere"), "dangling");
  EXPECT_TRUE(Resource::create(tree.path("res")));
  EXPECT_TRUE(Resource::create(tree.path("link")));
  EXPECT_FALSE(Resource::create(tree.path("dangling")));
  EXPECT_FALSE(Resource::create(tree.path("file")));
  EXPECT_FALSE(Resource::create(tree.path("missing")));
  EXPECT_FALSE(Resource::create("http://host/res"));
}

TEST(ResourceDirectory, NamesThatQualify) {
  const char* accepted[] = {"base",
                            "rawfile",
                            "resfile",
                            "en_US",
                            "dark",
                            "DARK",
                            "zh_Hans_CN",
                            "ldpi",
                            "phone",
                            "mcc460_mnc00",
                            "mcc460_mnc00-vertical-phone-dark-xxldpi"};
  // Near misses of accepted names: base and rawfile need their exact case, although DARK passes;
  // zh-CN has a hyphen where zh_Hans_CN has underscores; dark-phone reverses the accepted
  // phone-dark order; phone-phone repeats a part; and base takes no further part.
  const char* refused[] = {"notes", "Base", "RAWFILE", "zh-CN", "dark-phone", "phone-phone", "en_us", "base-dark", ""};
  for (const char* name : accepted) EXPECT_TRUE(resource_directory::qualifies(name)) << name;
  for (const char* name : refused) EXPECT_FALSE(resource_directory::qualifies(name)) << name;
}

TEST(ResourceDirectory, CreateAndFindAllTakeQualifyingDirectories) {
  TempTree tree;
  for (const char* name : {"base", "dark", "notes", "en_US", "rawfile"}) tree.mkdirs(std::string("res/") + name);
  tree.write("res/zh_CN", "a file");
  tree.symlink(tree.path("res/base"), "res/ldpi");  // a link is never taken by findAll
  const auto root = *Resource::create(tree.path("res"));
  EXPECT_EQ(sorted(test::relative_paths(ResourceDirectory::find_all(root), tree.path("res"))),
            (Paths{"base", "dark", "en_US", "rawfile"}));

  EXPECT_TRUE(ResourceDirectory::create(tree.path("res/dark")));
  EXPECT_TRUE(ResourceDirectory::create(tree.path("res/ldpi")));  // create follows it
  EXPECT_FALSE(ResourceDirectory::create(tree.path("res/notes")));
  // zh_CN has the same form as en_US, so being a file is what rules it out.
  EXPECT_FALSE(ResourceDirectory::create(tree.path("res/zh_CN")));
  EXPECT_FALSE(ResourceDirectory::create(tree.path("res/missing")));
}

TEST(ResourceDirectory, Qualifiers) {
  struct Case {
    const char* name;
    const char* qualifiers;
  };
  // base and rawfile come back as a plain JSON string, the rest as an array with one object per
  // part in name order: mcc460_mnc00-vertical gives MCC, MNC and Orientation.
  const Case cases[] = {
      {"base", R"("base")"},
      {"rawfile", R"("rawfile")"},
      {"dark", R"([{"qualifier_type":"ColorMode","qualifier_value":"dark"}])"},
      {"en_US", R"([{"qualifier_type":"LanguageCode","qualifier_value":"en"},)"
                R"({"qualifier_type":"RegionCode","qualifier_value":"US"}])"},
      {"mcc460_mnc00-vertical",
       R"([{"qualifier_type":"MCC","qualifier_value":"mcc460"},{"qualifier_type":"MNC","qualifier_value":"mnc00"},)"
       R"({"qualifier_type":"Orientation","qualifier_value":"vertical"}])"},
  };
  TempTree tree;
  for (const auto& c : cases) {
    tree.mkdirs(std::string("res/") + c.name);
    const auto directory = ResourceDirectory::create(tree.path(std::string("res/") + c.name));
    ASSERT_TRUE(directory) << c.name;
    // Comparing the written text also fixes the key order and the absence of spaces.
    EXPECT_EQ(utils::json::write_json(directory->get_qualifiers()), c.qualifiers) << c.name;
  }
}

TEST(ElementDirectoryFrom, TheElementFolderWhenItIsADirectory) {
  struct Case {
    const char* setup;  // what "element" is inside the resource directory
    bool made;
  };
  const Case cases[] = {{"dir", true}, {"link", true}, {"file", false}, {"none", false}, {"dangling", false}};
  for (const auto& c : cases) {
    TempTree tree;
    tree.mkdirs("res/base");
    tree.mkdirs("elsewhere");
    const std::string setup = c.setup;
    if (setup == "dir") tree.mkdirs("res/base/element");
    if (setup == "link") tree.symlink(tree.path("elsewhere"), "res/base/element");
    if (setup == "file") tree.write("res/base/element", "");
    if (setup == "dangling") tree.symlink(tree.path("nowhere"), "res/base/element");
    const auto directory = *ResourceDirectory::create(tree.path("res/base"));
    const auto element = ElementDirectory::from(directory);
    ASSERT_EQ(element.has_value(), c.made) << setup;
    if (element) {
      // In the link case the path is still res/base/element and not elsewhere: the link counts as
      // a directory but is not resolved in the result.
      EXPECT_EQ(element->get_uri().fs_path(), tree.path("res/base/element"));
    }
  }
}

}  // namespace
}  // namespace tessaly
