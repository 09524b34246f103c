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

/// Buffers smaller than this are left to the allocator as they are by prefer_huge_pages: they mostly
/// come from memory it already holds.
inline constexpr std::size_t kHugePageBufferBytes = std::size_t{4} << 20;

/// For a buffer of many megabytes filled once from end to end (the entries of a file of a million
/// entries, their packed texts and numbers), whose pages have not been written yet (right after it is
/// reserved): asks the system to back it with huge pages where it has them. Fresh memory costs a page
/// fault per 4 KiB page on first write, which for such buffers takes longer than filling them; huge
/// pages take one fault per 2 MiB. A hint only; nothing for buffers below kHugePageBufferBytes.
void prefer_huge_pages(const void* data, std::size_t bytes) noexcept;

}  // namespace tessaly::utils::platform
