/*
 * Forwards aligned allocation, freeing, size queries and trimming to glibc's heap.
 */
#include "utils/platform/memory.h"

#include <malloc.h>

#include <cstdlib>

namespace tessaly::utils::platform {

void* allocate_aligned(std::size_t alignment, std::size_t size) noexcept { return std::aligned_alloc(alignment, size); }

void free_aligned(void* block) noexcept { std::free(block); }

// Returns 0 for null, and may exceed the size requested.
std::size_t usable_size(void* block) noexcept { return ::malloc_usable_size(block); }

void release_free_memory() noexcept { ::malloc_trim(0); }

}  // namespace tessaly::utils::platform
