// Buffers of many megabytes that are filled once from end to end (the entries of a file of a million
// entries, their packed texts and numbers): fresh memory from the system costs a page fault per 4 KiB
// page on first write, which for such buffers takes longer than filling them. Backed by huge pages,
// the same buffer takes one fault per 2 MiB.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tessaly::utils::memory {

/// Buffers smaller than this are left alone: they mostly come from memory the allocator already holds.
inline constexpr std::size_t kHugePageBufferBytes = std::size_t{4} << 20;

/// Asks the system to back the 2 MiB-aligned part of [data, data + bytes) with huge pages when it is
/// written first, for a buffer of at least kHugePageBufferBytes whose pages have not been written yet
/// (call it right after reserving). A hint only: nothing changes where the system has no huge pages.
inline void prefer_huge_pages(const void* data, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (data == nullptr || bytes < kHugePageBufferBytes) return;
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace tessaly::utils::memory
