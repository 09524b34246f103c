// Blocks read from files, shared while they live: a second read of a file whose bytes equal those of a
// block still in use takes that block instead of keeping a copy of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tessaly::utils::memory {

/// The block last read from each path, held weakly: the cache keeps no block alive. Block has a member
/// `text`, the bytes it was made from, which a later read must equal byte for byte for the block to be
/// shared (a modification time that did not change proves nothing). Safe for any thread.
template <class Block>
class ReadCache {
 public:
  /// The live block of `path` when its text equals `text`; null otherwise.
  std::shared_ptr<const Block> find(const std::string& path, std::string_view text) {
    std::shared_ptr<const Block> block;
    {
      std::lock_guard guard(lock_);
      const auto it = blocks_.find(path);
      if (it == blocks_.end()) return nullptr;
      block = it->second.lock();
    }
    // The block cannot change, so the bytes are compared without the lock.
    if (block == nullptr || std::string_view(block->text) != text) return nullptr;
    return block;
  }

  /// Makes `block` the one shared for `path` from now on.
  void store(const std::string& path, const std::shared_ptr<const Block>& block) {
    std::lock_guard guard(lock_);
    blocks_.insert_or_assign(path, block);
    if (blocks_.size() < sweep_at_) return;
    // Entries of freed blocks are dropped once the table has doubled since the last sweep, so it stays
    // within twice the number of blocks alive.
    std::erase_if(blocks_, [](const auto& entry) { return entry.second.expired(); });
    sweep_at_ = std::max<std::size_t>(kFirstSweep, 2 * blocks_.size());
  }

 private:
  static constexpr std::size_t kFirstSweep = 256;
  std::mutex lock_;
  std::unordered_map<std::string, std::weak_ptr<const Block>> blocks_;
  std::size_t sweep_at_ = kFirstSweep;
};

}  // namespace tessaly::utils::memory
