#include "utils/platform/memory.h"

#include <malloc.h>

#include <cstdlib>

namespace tessaly::utils::platform {

// The C runtime here has no aligned_alloc: its own aligned blocks need their own free.
void* allocate_aligned(std::size_t alignment, std::size_t size) noexcept { return ::_aligned_malloc(size, alignment); }

void free_aligned(void* block) noexcept { ::_aligned_free(block); }

std::size_t usable_size(void* block) noexcept { return block == nullptr ? 0 : ::_msize(block); }

// The C runtime's heap gives freed memory back to the system by itself.
void release_free_memory() noexcept {}

}  // namespace tessaly::utils::platform
