// Native memory told to the JavaScript engine: a ledger per environment of what is still to be told
// (or given back), and the size of an immutable block that several objects share, told once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tessaly::utils::memory {

/// The change in native memory that one environment's engine has yet to be told of. Any thread may add
/// to it (a shared block can be freed on a worker of the thread pool); the environment's own thread
/// takes the sum when it next tells the engine.
class Ledger {
 public:
  void add(std::int64_t bytes) noexcept { pending_.fetch_add(bytes, std::memory_order_relaxed); }
  /// The sum added since the last take, reset to zero.
  std::int64_t take() noexcept { return pending_.exchange(0, std::memory_order_relaxed); }

 private:
  std::atomic<std::int64_t> pending_{0};
};

/// The size of a shared immutable block. The first environment that takes the block into one of its
/// objects claims it and tells its engine of the size once, however many objects then share the block;
/// when the block is freed, on whatever thread, the size goes back to that environment's ledger.
class SharedBytes {
 public:
  explicit SharedBytes(std::size_t bytes) noexcept : bytes_(bytes) {}
  SharedBytes(const SharedBytes&) = delete;
  SharedBytes& operator=(const SharedBytes&) = delete;
  ~SharedBytes() {
    if (ledger_) ledger_->add(-static_cast<std::int64_t>(bytes_));
  }

  std::size_t bytes() const noexcept { return bytes_; }
  /// Adds the size to `ledger` when no environment has claimed the block yet; otherwise nothing.
  void claim(const std::shared_ptr<Ledger>& ledger) const {
    if (claimed_.exchange(true, std::memory_order_acq_rel)) return;
    // Read again only by the destructor, which runs after every owner of the block has let it go.
    ledger_ = ledger;
    ledger->add(static_cast<std::int64_t>(bytes_));
  }

 private:
  std::size_t bytes_;
  mutable std::atomic<bool> claimed_{false};
  mutable std::shared_ptr<Ledger> ledger_;
};

}  // namespace tessaly::utils::memory
