// Product: target lookup in the module's current profile, and the source and resource folders.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/module.h"
#include "product/product.h"
#include "support/model_tree.h"
#include "support/temp_tree.h"
#include "utils/json/json_writer.h"

namespace tessaly::product {
namespace {

using module::Module;
using test::TempTree;
using Paths = std::vector<std::string>;

/// A module folder "m" whose build profile is `profile`.
Module module_with(const TempTree& tree, std::string_view profile) {
  tree.write("m/build-profile.json5", profile);
  auto module = Module::create(tree.path("m"));
  EXPECT_TRUE(module) << profile;
  return module ? *std::move(module) : Module{};
}

TEST(ProductFindAll, OneProductPerTargetNamedByItsName) {
  TempTree tree;
  const auto module = module_with(tree, "{ targets: [{ name: 'default' }, { name: 'lite' }, { name: 3 }, 'x', {}] }");
  std::vector<std::string> names;
  for (const auto& product : Product::find_all(module)) names.push_back(product.get_name());
  EXPECT_EQ(names, (Paths{"default", "lite", "", "", ""}));
}

TEST(ProductTargetLookup, FirstTargetOfTheCurrentProfileWithTheName) {
  TempTree tree;
  // A null target matches the empty name and still gives no configuration.
  auto module =
      module_with(tree, "{ targets: [null, { name: 'a', n: 1 }, { name: 'b' }, { name: 'a', n: 2 }, { n: 3 }] }");
  struct Case {
    std::string name;
    const char* config;  // null: no such target
  };
  const Case cases[] = {
      {"a", R"({"n":1,"name":"a"})"},
      {"b", R"({"name":"b"})"},
      {"c", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto config = Product{c.name}.get_current_target_config(module);
    if (c.config == nullptr) {
      EXPECT_EQ(config, nullptr) << c.name;
    } else {
      ASSERT_NE(config, nullptr) << c.name;
      EXPECT_EQ(utils::json::write_json(*config), c.config);
    }
  }

  // The lookup follows the module's profile as it is now, and a held config outlives a reload.
  const auto held = Product{"b"}.get_current_target_config(module);
  tree.write("m/build-profile.json5", "{ targets: [{ name: 'c' }] }");
  Module::reload(module);
  EXPECT_EQ(Product{"b"}.get_current_target_config(module), nullptr);
  EXPECT_NE(Product{"c"}.get_current_target_config(module), nullptr);
  EXPECT_EQ(utils::json::write_json(*held), R"({"name":"b"})");
}

TEST(ProductDirectories, ConfiguredFoldersOrTheConventionalOnes) {
  struct Case {
    const char* target;  // the one target of the module profile
    Paths sources;
    Paths resources;
  };
  const Case cases[] = {
      {"{ name: 'default' }", {"src/main"}, {"src/main/resources"}},
      {"{ name: 'lite' }", {"src/lite"}, {"src/lite/resources"}},
      {"{ name: 'default', source: { sourceRoots: ['./src/a', 'src/b/../c/', '/abs/d'] } }",
       {"src/a", "src/c", "/abs/d"},
       {"src/main/resources"}},
      {"{ name: 'default', resource: { directories: ['./res', 'shared/res'] } }", {"src/main"}, {"res", "shared/res"}},
      // Empty or malformed configuration falls back to the conventional folder.
      {"{ name: 'x', source: {}, resource: { directories: [] } }", {"src/x"}, {"src/x/resources"}},
      {"{ name: 'x', source: { sourceRoots: 'src' }, resource: [] }", {"src/x"}, {"src/x/resources"}},
      // An entry that is not a string names the module folder itself.
      {"{ name: 'x', source: { sourceRoots: [1, './s'] } }", {"", "s"}, {"src/x/resources"}},
  };
  for (const auto& c : cases) {
    TempTree tree;
    const auto module = module_with(tree, std::string("{ targets: [") + c.target + "] }");
    const auto product = Product::find_all(module).at(0);
    EXPECT_EQ(test::relative_paths(product.get_source_directories(module), tree.path("m")), c.sources) << c.target;
    EXPECT_EQ(test::relative_paths(product.get_resource_directories(module), tree.path("m")), c.resources) << c.target;
  }
}

TEST(ProductDirectories, NoneWhenTheModuleNoLongerHasTheTarget) {
  TempTree tree;
  auto module = module_with(tree, "{ targets: [{ name: 'default' }] }");
  const Product product{"gone"};
  EXPECT_TRUE(product.get_source_directories(module).empty());
  EXPECT_TRUE(product.get_resource_directories(module).empty());
}

}  // namespace
}  // namespace tessaly::product
