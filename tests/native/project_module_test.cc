// Project and Module: which folders they are made from, what they read, and what reload keeps.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "module/module.h"
#include "project/project.h"
#include "project_detector/project_detector.h"
#include "support/model_tree.h"
#include "support/temp_tree.h"
#include "utils/json/json_writer.h"
#include "utils/uri/uri.h"

namespace tessaly {
namespace {

using module::Module;
using project::Project;
using test::TempTree;

// The check concerns shape only: "app" must be an object and "modules" an array. Neither is looked
// into, so an empty pair passes, and so does a profile with an extra key beside them. Each row
// gets its own temporary tree, so no profile carries over to the next.
TEST(ProjectCreate, TakesOnlyFoldersWhoseProfilePassesTheProjectCheck) {
  struct Case {
    const char* profile;  // null: no build profile at all
    // Whether create returns a project; false stands for an empty optional.
    bool made;
  };
  const Case cases[] = {
      {"{ app: {}, modules: [] }", true},
      {"{ app: { bundleName: 'x' }, modules: [{ srcPath: './entry' }], extra: 1 }", true},
      {"{ modules: [] }", false},             // no "app"
      {"{ app: [], modules: [] }", false},    // "app" not an object
      {"{ app: {}, modules: {} }", false},    // "modules" not an array
      {"{ app: {}, modules: [] ", false},     // not JSON5
      {"[{ app: {}, modules: [] }]", false},  // not an object
      {nullptr, false},
  };
  for (const auto& c : cases) {
    TempTree tree;
    // The folder is made for every row, so the null row tests a folder without a profile rather
    // than a folder that does not exist.
    tree.mkdirs("p");
    if (c.profile != nullptr) tree.write("p/build-profile.json5", c.profile);
    const auto project = Project::create(tree.path("p"));
    // ASSERT rather than EXPECT, because the lines below dereference the project and compare with
    // c.profile, which is null in the last row.
    ASSERT_EQ(project.has_value(), c.made) << (c.profile ? c.profile : "(none)");
    if (!project) continue;
    // The content is the file's text exactly as written, JSON5 spelling included, not a rewritten
    // form of the parsed tree.
    EXPECT_EQ(project->get_build_profile_content(), c.profile);
    EXPECT_EQ(project->uri.fs_path(), tree.path("p"));
    EXPECT_EQ(project->get_build_profile_uri().fs_path(), tree.path("p/build-profile.json5"));
  }
}

// One good folder is reached through several spellings, so a refusal here can only come from the
// form or target of the location, not from the profile.
TEST(ProjectCreate, LocationForms) {
  TempTree tree;
  tree.write("p/build-profile.json5", "{ app: {}, modules: [] }");
  EXPECT_TRUE(Project::create(tree.path("p")));
  EXPECT_TRUE(Project::create(utils::uri::Uri::file(tree.path("p")).to_string()));  // URI text
  EXPECT_TRUE(Project::create(tree.path("p/")));
  EXPECT_FALSE(Project::create(tree.path("p/build-profile.json5")));  // a file, not a folder
  EXPECT_FALSE(Project::create(tree.path("missing")));
  EXPECT_FALSE(Project::create("http://host/p"));  // no local path
}

TEST(ProjectFindAll, EveryFolderWithAPassingProfileBelowTheWorkspace) {
  TempTree tree;
  tree.write("a/build-profile.json5", "{ app: {}, modules: [] }");
  tree.write("group/b/build-profile.json5", "{ app: {}, modules: [] }");
  tree.write("group/c/build-profile.json5", "{ modules: [] }");                  // fails the check
  tree.write("node_modules/d/build-profile.json5", "{ app: {}, modules: [] }");  // pruned
  tree.write(".hidden/e/build-profile.json5", "{ app: {}, modules: [] }");       // pruned
  // The detector is given the workspace as URI text, whereas the expected results are plain paths
  // relative to the same root.
  const auto detector = project_detector::ProjectDetector::create(utils::uri::Uri::file(tree.root()).to_string());
  auto paths = test::relative_paths(Project::find_all(detector), tree.root());
  // Sorted because this test promises nothing about the order in which folders are found.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"a", "group/b"}));
}

TEST(ProjectReload, ReplacesOnlyWithAPassingProfileAndLeavesHeldValuesWhole) {
  TempTree tree;
  tree.write("p/build-profile.json5", "{ app: { v: 1 }, modules: [] }");
  auto project = *Project::create(tree.path("p"));
  // Taken before any reload, so the checks below can tell a project that got a new tree from one
  // whose tree was edited in place.
  const auto held = project.get_parsed_build_profile();

  tree.write("p/build-profile.json5", "{ app: [], modules: [] }");  // fails the check: kept
  Project::reload(project);
  EXPECT_EQ(project.get_parsed_build_profile(), held);

  tree.write("p/build-profile.json5", "{ app: { v: 2 }, modules: [] }");
  Project::reload(project);
  // Text and parsed tree are both checked, since a reload that replaced just one of them would
  // leave the two disagreeing.
  EXPECT_EQ(project.get_build_profile_content(), "{ app: { v: 2 }, modules: [] }");
  EXPECT_EQ(utils::json::write_json(*project.get_parsed_build_profile()), R"({"app":{"v":2},"modules":[]})");
  EXPECT_EQ(utils::json::write_json(*held), R"({"app":{"v":1},"modules":[]})");  // the old tree, untouched

  // With no file to read, reload keeps the last profile that passed, which is the one with v: 2,
  // not the first.
  tree.remove("p/build-profile.json5");
  Project::reload(project);
  EXPECT_EQ(project.get_build_profile_content(), "{ app: { v: 2 }, modules: [] }");
}

TEST(ProjectReload, AReadComingBackLateIsTakenOnlyWhenNoReloadBegunLaterWas) {
  // A read made apart (as on the thread pool) comes back after the file changed again and other
  // reloads ran: `then` is what happens meanwhile, `shown` the profile's "v" once it is back.
  struct Case {
    const char* name;
    std::vector<const char*> then;  // profiles written, each followed by a reload
    int shown;
  };
  const Case cases[] = {
      {"nothing meanwhile", {}, 1},
      {"a reload of a newer profile meanwhile", {"{ app: { v: 2 }, modules: [] }"}, 2},
      {"a reload of a profile that fails the check: it holds nothing back", {"{ app: [], modules: [] }"}, 1},
      {"a newer profile, then one that fails the check",
       {"{ app: { v: 2 }, modules: [] }", "{ app: [], modules: [] }"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.write("p/build-profile.json5", "{ app: { v: 0 }, modules: [] }");
    auto project = *Project::create(tree.path("p"));
    tree.write("p/build-profile.json5", "{ app: { v: 1 }, modules: [] }");
    const auto ticket = project.build_profile.reloads.begin();
    auto late = project.build_profile.read_again(&project::passes_project_check);
    ASSERT_TRUE(late);
    for (const char* profile : c.then) {
      tree.write("p/build-profile.json5", profile);
      Project::reload(project);
    }
    project.build_profile.replace(std::move(late), ticket);
    EXPECT_EQ(utils::json::write_json(*project.get_parsed_build_profile()),
              R"({"app":{"v":)" + std::to_string(c.shown) + R"(},"modules":[]})");
    EXPECT_EQ(project.get_build_profile_content(), "{ app: { v: " + std::to_string(c.shown) + " }, modules: [] }");
  }
}

// A module needs only a "targets" array, which may be empty. The name is optional: when absent or
// not a string it reads as "" and the module is still made.
TEST(ModuleCreate, TakesFoldersWhoseProfileHasATargetsArray) {
  struct Case {
    const char* profile;                   // null: no build profile
    // An empty string and nullopt differ here: "" is a module without a usable name, nullopt is no
    // module at all.
    std::optional<std::string_view> name;  // nullopt: no module
  };
  const Case cases[] = {
      {"{ name: 'entry', targets: [{ name: 'default' }] }", "entry"},
      {"{ targets: [] }", ""},
      {"{ name: 7, targets: [] }", ""},  // a name that is not a string
      {"{ name: 'x', targets: {} }", std::nullopt},
      {"{ name: 'x' }", std::nullopt},
      {"{ name: 'x', targets: [ }", std::nullopt},  // not JSON5
      {"[]", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    TempTree tree;
    tree.mkdirs("m");
    if (c.profile != nullptr) tree.write("m/build-profile.json5", c.profile);
    const auto module = Module::create(tree.path("m"));
    // Stops the test before the optional name or the module is dereferenced when the two disagree.
    ASSERT_EQ(module.has_value(), c.name.has_value()) << (c.profile ? c.profile : "(none)");
    if (!module) continue;
    EXPECT_EQ(module->get_module_name(), *c.name);
    EXPECT_EQ(module->get_build_profile_content(), c.profile);
    EXPECT_EQ(module->get_build_profile_uri().fs_path(), tree.path("m/build-profile.json5"));
  }
}

// Seven entries give three modules. './entry' and './entry/' both resolve to entry, and
// 'libs/../feature' to feature although no libs folder exists. 'missing' has no folder, 'plain'
// has no profile, and 'text' is not an object with a srcPath.
TEST(ModuleFindAll, OneModulePerListedFolderThatHoldsAModuleProfile) {
  TempTree tree;
  tree.write("p/build-profile.json5",
             "{ app: {}, modules: [{ srcPath: './entry' }, { srcPath: 'libs/../feature' }, { srcPath: 'missing' },"
             " { srcPath: 'plain' }, { srcPath: 9 }, 'text', { srcPath: './entry/' }] }");
  tree.write("p/entry/build-profile.json5", "{ name: 'entry', targets: [] }");
  tree.write("p/feature/build-profile.json5", "{ name: 'feature', targets: [] }");
  tree.mkdirs("p/plain");
  const auto project = *Project::create(tree.path("p"));
  // The result is compared unsorted below, so modules must come in the order of the "modules"
  // array.
  const auto modules = Module::find_all(project);
  // srcPath is joined to the project folder and normalised; a non-string srcPath names the project
  // folder itself, whose profile has no "targets"; a listed folder may come twice.
  EXPECT_EQ(test::relative_paths(modules, tree.path("p")), (std::vector<std::string>{"entry", "feature", "entry"}));
  EXPECT_EQ(modules[1].get_module_name(), "feature");
}

// Each row starts from the same good profile, changes the file on disk, and reloads. A rewrite
// counts only if it parses and its "targets" is an array.
TEST(ModuleReload, KeepsTheOldContentUnlessTheNewProfileHasTargets) {
  struct Case {
    const char* rewrite;  // null: the file is removed
    bool replaced;
  };
  const Case cases[] = {
      {"{ name: 'other', targets: [{ name: 'lite' }] }", true},
      {"{ name: 'other', targets: 'no' }", false},
      {"{ targets: [", false},
      {nullptr, false},
  };
  constexpr std::string_view kFirst = "{ name: 'entry', targets: [{ name: 'default' }] }";
  for (const auto& c : cases) {
    TempTree tree;
    tree.write("m/build-profile.json5", kFirst);
    // A fresh module per row, so an earlier reload cannot influence the next case.
    auto module = *Module::create(tree.path("m"));
    if (c.rewrite != nullptr) tree.write("m/build-profile.json5", c.rewrite);
    else tree.remove("m/build-profile.json5");
    Module::reload(module);
    // The string_view is built from c.rewrite only when the row expects a replacement, so the null
    // row never reaches that conversion.
    EXPECT_EQ(module.get_build_profile_content(), c.replaced ? std::string_view(c.rewrite) : kFirst);
    EXPECT_EQ(module.get_module_name(), "entry");  // the name is the one read at creation
  }
}

}  // namespace
}  // namespace tessaly
