// What the system's allocator tells and does beyond malloc and free.
#pragma once

#include <cstddef>

namespace tessaly::utils::platform {

/// The bytes a block from malloc really occupies (at least what was asked for).
std::size_t usable_size(void* block) noexcept;

/// A block of `size` bytes aligned to `alignment` (a power of two that divides `size`), or null; freed
/// with free_aligned only.
void* allocate_aligned(std::size_t alignment, std::size_t size) noexcept;
void free_aligned(void* block) noexcept;

/// Hands memory that free kept for later back to the system, where the allocator can.
void release_free_memory() noexcept;

}  // namespace tessaly::utils::platform
