#include "utils/platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace tessaly::utils::platform {

void* allocate_aligned(std::size_t alignment, std::size_t size) noexcept { return std::aligned_alloc(alignment, size); }

void free_aligned(void* block) noexcept { std::free(block); }

std::size_t usable_size(void* block) noexcept { return ::malloc_usable_size(block); }

void release_free_memory() noexcept { ::malloc_trim(0); }

void prefer_huge_pages(const void* data, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
  if (data == nullptr || bytes < kHugePageBufferBytes) return;
  // The 2 MiB-aligned part: huge pages begin on such a boundary.
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace tessaly::utils::platform
