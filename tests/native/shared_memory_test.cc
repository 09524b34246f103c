// Shared immutable blocks: told to the engine once and given back when freed, shared only while alive
// and only when the bytes read again are the same; a reload or another read of changed bytes gets a
// block of its own and leaves the objects holding the old one as they were.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "files/element_json_file/element_json_file.h"
#include "module/module.h"
#include "project/project.h"
#include "support/temp_tree.h"
#include "utils/memory/read_cache.h"
#include "utils/memory/shared_bytes.h"

namespace tessaly {
namespace {

using files::element_json_file::ElementJsonFile;
using project::Project;
using test::TempTree;
using utils::memory::Ledger;
using utils::memory::SharedBytes;

// Checks the accounting of shared blocks, the cache that finds them again, and the project, module
// and element file objects that hold them. Equal shared pointers mean the very same block, so the
// tests can tell sharing from an equal copy. Blocks live as long as some object holds them, which
// makes the lifetimes of the local variables part of what is tested. Here the second and third
// claim add nothing, so the first ledger reads 1000 and not 2000, and it reads -1000 once the
// scope ends and the block is destroyed.
TEST(SharedBytes, IsClaimedOnceAndGivenBackToTheLedgerThatClaimedIt) {
  const auto first = std::make_shared<Ledger>();
  const auto second = std::make_shared<Ledger>();
  {
    SharedBytes block(1000);
    block.claim(first);
    block.claim(first);
    block.claim(second);
    EXPECT_EQ(first->take(), 1000);
    EXPECT_EQ(second->take(), 0);
    EXPECT_EQ(first->take(), 0) << "taking resets the ledger";
  }
  EXPECT_EQ(first->take(), -1000);
  EXPECT_EQ(second->take(), 0);
  { SharedBytes never_claimed(500); }
  EXPECT_EQ(first->take(), 0) << "a block nobody claimed gives nothing back";
}

// The smallest payload for the cache tests; the bytes handed to find are expected to match its
// text.
struct Text {
  std::string text;
};

TEST(ReadCache, SharesALiveBlockOnlyForTheSamePathAndTheSameBytes) {
  utils::memory::ReadCache<Text> cache;
  auto block = std::make_shared<const Text>(Text{"abcdef"});
  cache.store("/a", block);
  EXPECT_EQ(cache.find("/a", "abcdef"), block);
  EXPECT_EQ(cache.find("/a", "abcdeX"), nullptr) << "same length, other bytes";
  EXPECT_EQ(cache.find("/a", "abcde"), nullptr);
  EXPECT_EQ(cache.find("/b", "abcdef"), nullptr) << "another path";
  auto newer = std::make_shared<const Text>(Text{"ghi"});
  cache.store("/a", newer);
  // The older block is still held by the local variable here, so the miss comes from the
  // replacement and not from the block being freed.
  EXPECT_EQ(cache.find("/a", "abcdef"), nullptr) << "the newer block replaces the older";
  EXPECT_EQ(cache.find("/a", "ghi"), newer);
  // This was the last owner, so the cache must hold its entry without keeping the block alive.
  newer.reset();
  EXPECT_EQ(cache.find("/a", "ghi"), nullptr) << "a freed block is not kept by the cache";
}

TEST(ReadCache, KeepsTheLiveBlocksWhenItDropsTheEntriesOfFreedOnes) {
  utils::memory::ReadCache<Text> cache;
  std::shared_ptr<const Text> kept;
  // Apart from number 7, each block loses its last owner at the end of its own iteration, so the
  // one live block has to be found after thousands of stores whose blocks are gone.
  for (int i = 0; i < 10000; ++i) {
    auto block = std::make_shared<const Text>(Text{std::to_string(i)});
    std::string path = "/";
    path += block->text;
    cache.store(path, block);
    if (i == 7) kept = block;
  }
  EXPECT_EQ(cache.find("/7", "7"), kept);
  EXPECT_EQ(cache.find("/9999", "9999"), nullptr);
}

TEST(SharedReads, ProjectsShareTheirProfileWhileTheBytesStayTheSame) {
  TempTree tree;
  tree.mkdirs("p");
  tree.write("p/build-profile.json5", "{ app: { v: 1 }, modules: [] }");
  auto first = Project::create(tree.path("p"));
  auto second = Project::create(tree.path("p"));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->build_profile.block, second->build_profile.block);
  // The value pointer leads into the block and not to a copy.
  EXPECT_EQ(first->build_profile.value.get(), &first->build_profile.block->value);

  // Same length, other bytes: read and parsed anew, whatever the file's modification time says.
  tree.write("p/build-profile.json5", "{ app: { v: 2 }, modules: [] }");
  auto third = Project::create(tree.path("p"));
  ASSERT_TRUE(third);
  EXPECT_NE(third->build_profile.block, first->build_profile.block);
  EXPECT_EQ(third->get_build_profile_content(), "{ app: { v: 2 }, modules: [] }");
  EXPECT_EQ(first->get_build_profile_content(), "{ app: { v: 1 }, modules: [] }") << "others unchanged";

  // The third project still holds the block for the new bytes, so the reload has a live one to
  // find; the second goes on holding the old one.
  Project::reload(*first);
  EXPECT_EQ(first->build_profile.block, third->build_profile.block) << "a reload shares what it read";
  EXPECT_EQ(second->get_build_profile_content(), "{ app: { v: 1 }, modules: [] }");

  // A module read from the same file shares the block too: the text and its value are the same.
  tree.write("p/build-profile.json5", "{ app: {}, modules: [], targets: [{ name: 'default' }] }");
  auto as_project = Project::create(tree.path("p"));
  auto as_module = module::Module::create(tree.path("p"));
  ASSERT_TRUE(as_project && as_module);
  EXPECT_EQ(as_project->build_profile.block, as_module->build_profile.block);
}

TEST(SharedReads, ElementFilesShareTheirTextWhileTheBytesStayTheSame) {
  TempTree tree;
  tree.write("a.json", R"({"string":[{"name":"a","value":"1"}]})");
  auto first = ElementJsonFile::create(tree.path("a.json"));
  auto second = ElementJsonFile::create(tree.path("a.json"));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->content, second->content);
  EXPECT_EQ(first->content.get(), &first->block->text);

  tree.write("a.json", R"({"string":[{"name":"a","value":"2"}]})");
  ElementJsonFile::reload(*first);
  EXPECT_EQ(first->get_content(), R"({"string":[{"name":"a","value":"2"}]})");
  EXPECT_EQ(second->get_content(), R"({"string":[{"name":"a","value":"1"}]})") << "others unchanged";
  // The text pointer has to move to the new block together with the block pointer, or it would
  // still lead into the old text.
  EXPECT_EQ(first->content.get(), &first->block->text);
}

}  // namespace
}  // namespace tessaly
