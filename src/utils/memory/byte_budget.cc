/*
 * Each request takes a ticket from asked_ and enters once admitted_ reaches it and its bytes fit,
 * all under lock_.
 */
#include "utils/memory/byte_budget.h"

namespace tessaly::utils::memory {

bool ByteBudget::fits(std::size_t bytes) const noexcept {
  // With limit 100 and a lone holder of 150, limit_ - held_ would wrap to a huge number, so held_
  // is tested first.
  return holders_ == 0 || (held_ <= limit_ && bytes <= limit_ - held_);
}

void ByteBudget::admit(std::size_t bytes) noexcept {
  ++admitted_;
  held_ += bytes;
  ++holders_;
}

void ByteBudget::acquire(std::size_t bytes) {
  std::unique_lock hold(lock_);
  const std::uint64_t turn = asked_++;
  changed_.wait(hold, [&] { return turn == admitted_ && fits(bytes); });
  admit(bytes);
  // The next in line may fit beside this one.
  changed_.notify_all();
}

bool ByteBudget::try_acquire(std::size_t bytes) {
  const std::lock_guard hold(lock_);
  // While others wait, refuses even bytes that would fit, to keep the order.
  if (asked_ != admitted_ || !fits(bytes)) return false;
  ++asked_;
  admit(bytes);
  return true;
}

void ByteBudget::release(std::size_t bytes) noexcept {
  {
    const std::lock_guard hold(lock_);
    held_ -= bytes;
    --holders_;
  }
  // Only the waiter whose turn it is can proceed, and notify_one might wake another.
  changed_.notify_all();
}

std::size_t ByteBudget::held() const {
  const std::lock_guard hold(lock_);
  return held_;
}

std::size_t ByteBudget::holders() const {
  const std::lock_guard hold(lock_);
  return holders_;
}

std::size_t ByteBudget::waiting() const {
  const std::lock_guard hold(lock_);
  return static_cast<std::size_t>(asked_ - admitted_);
}

}  // namespace tessaly::utils::memory
