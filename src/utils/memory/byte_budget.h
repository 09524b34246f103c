// A budget of memory shared by work that runs at once on several threads: each piece of work holds
// what it may use while it runs, and waits its turn while those running leave too little room.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace tessaly::utils::memory {

/// A number of bytes that the holders in flight at once may hold together. A holder asks for what it may
/// use before it starts and gives it back when done. It is let in when what those in flight hold leaves
/// room for it, or when none is in flight, so one that asks for more than the whole budget still runs,
/// alone; until then it waits. Holders are let in in the order they asked, so a large one is not passed
/// over for ever by small ones. Safe for any thread.
///
/// A holder must not ask again while it holds (it could wait for itself).
class ByteBudget {
 public:
  explicit ByteBudget(std::size_t limit) noexcept : limit_(limit) {}
  ByteBudget(const ByteBudget&) = delete;
  ByteBudget& operator=(const ByteBudget&) = delete;

  /// Waits until `bytes` are let in (see the class), then holds them.
  void acquire(std::size_t bytes);
  /// acquire() without waiting: holds `bytes` and gives true when they are let in at once; otherwise
  /// holds nothing and gives false.
  [[nodiscard]] bool try_acquire(std::size_t bytes);
  /// Gives back `bytes` that acquire() or try_acquire() made this holder hold.
  void release(std::size_t bytes) noexcept;

  std::size_t limit() const noexcept { return limit_; }
  /// What the holders in flight hold together, how many they are, and how many wait to be let in.
  std::size_t held() const;
  std::size_t holders() const;
  std::size_t waiting() const;

 private:
  /// Whether `bytes` fit beside what is held now; the caller holds `lock_`.
  bool fits(std::size_t bytes) const noexcept;
  /// Lets the holder that asked first in with `bytes`; the caller holds `lock_`.
  void admit(std::size_t bytes) noexcept;

  const std::size_t limit_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::size_t held_ = 0;
  std::size_t holders_ = 0;
  std::uint64_t asked_ = 0;     // how many have asked to be let in
  std::uint64_t admitted_ = 0;  // how many of them were let in (the next one's turn is `admitted_`)
};

/// Bytes held in a ByteBudget for the lifetime of this object: acquired (waiting if need be) when made,
/// released when destroyed.
class HeldBytes {
 public:
  HeldBytes(ByteBudget& budget, std::size_t bytes) : budget_(budget), bytes_(bytes) { budget_.acquire(bytes_); }
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;
  ~HeldBytes() { budget_.release(bytes_); }

 private:
  ByteBudget& budget_;
  std::size_t bytes_;
};

}  // namespace tessaly::utils::memory
