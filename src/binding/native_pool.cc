/*
 * Hands out memory for objects in slots of equal size, cut from large aligned chunks, with one
 * pool per slot size. Allocation works from the pool's current chunk, and turns to a partly free
 * or a new one when that is full. Release finds the chunk by masking the object's address, so no
 * size has to be passed in. The bases of the chunks are also kept in an open-addressed hash set,
 * which the lookup of an object's header consults. Nothing here takes a lock, so calls that change
 * the same pools must not overlap.
 */
#include "binding/native_pool.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "utils/platform/memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace tessaly::binding {

namespace {

// Rounds up to a multiple of `to`: for n = 17 and to = 16, 32 / 16 * 16 gives 32, while 16 stays
// 16.
constexpr std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

/// A chunk of kChunkSize bytes at an address that is a multiple of kChunkSize, or null. From the heap,
/// so that leak checkers see the pointers that live objects in it hold.
void* map_chunk() noexcept {
  return utils::platform::allocate_aligned(NativePools::kChunkSize, NativePools::kChunkSize);
}

void unmap_chunk(void* chunk) noexcept { utils::platform::free_aligned(chunk); }

// Under AddressSanitizer a free slot is poisoned, so that a use of a finalized object is still caught.
#if defined(__SANITIZE_ADDRESS__)
void poison(void* at, std::size_t size) noexcept { __asan_poison_memory_region(at, size); }
void unpoison(void* at, std::size_t size) noexcept { __asan_unpoison_memory_region(at, size); }
#else
void poison(void*, std::size_t) noexcept {}
void unpoison(void*, std::size_t) noexcept {}
#endif

}  // namespace

/// At the base of every chunk; the slots follow at kSlotsOffset.
struct NativePools::Chunk {
  Pool* pool = nullptr;
  std::size_t slot_size = 0;
  std::uint32_t capacity = 0;  // slots in the chunk
  std::uint32_t bump = 0;      // slots handed out from the untouched rest so far
  std::uint32_t live = 0;
  bool listed = false;         // in pool->partial
  SlotHeader* free = nullptr;  // freed slots; each links to the next through its `next_free` field
};

namespace {
constexpr std::size_t kSlotsOffset = 64;
// Keeps the object behind each header aligned and every slot size a multiple of kAlign, so the
// pool index in allocate is an exact division.
static_assert(sizeof(SlotHeader) % NativePools::kAlign == 0);
}  // namespace

NativePools::~NativePools() {
  // Chunks that still hold live objects stay mapped: something may still be using those objects.
  for (const std::uintptr_t base : chunk_set_) {
    if (base == 0) continue;
    auto* chunk = reinterpret_cast<Chunk*>(base);
    if (chunk->live == 0) unmap_chunk(chunk);
  }
}

void* NativePools::allocate(const ClassId& id, std::size_t size) {
  // A size of 0 counts as 1, so that the object's address still lies inside its own slot.
  const std::size_t slot_size = sizeof(SlotHeader) + round_up(std::max<std::size_t>(size, 1), kAlign);
  if (size > kMaxObject) throw std::bad_alloc();
  const std::size_t index = slot_size / kAlign;
  if (index >= pools_.size()) pools_.resize(index + 1);
  if (!pools_[index]) {
    pools_[index] = std::make_unique<Pool>();
    pools_[index]->slot_size = slot_size;
  }
  Pool& pool = *pools_[index];
  Chunk* chunk = pool.current;
  // A full chunk that stops being current is put on no list; release lists it again once one of
  // its slots is freed.
  if (chunk == nullptr || (chunk->free == nullptr && chunk->bump == chunk->capacity)) {
    if (!pool.partial.empty()) {
      chunk = pool.partial.back();
      pool.partial.pop_back();
      chunk->listed = false;
    } else {
      chunk = new_chunk(pool);
    }
    pool.current = chunk;
  }
  SlotHeader* header = chunk->free;
  if (header != nullptr) {
    chunk->free = header->next_free;
    unpoison(header + 1, slot_size - sizeof(SlotHeader));
  } else {
    header = reinterpret_cast<SlotHeader*>(reinterpret_cast<char*>(chunk) + kSlotsOffset + chunk->bump * slot_size);
    ++chunk->bump;
  }
  ++chunk->live;
  header->id = &id;
  header->next_free = nullptr;
  header->held = 0;
  return header + 1;
}

void NativePools::release(void* object) noexcept {
  auto* header = static_cast<SlotHeader*>(object) - 1;
  auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(object) & ~(kChunkSize - 1));
  Pool& pool = *chunk->pool;
  // Read before the slot joins the free list, since afterwards the chunk no longer looks full.
  const bool was_full = chunk->free == nullptr && chunk->bump == chunk->capacity;
  header->id = nullptr;
  header->next_free = chunk->free;
  chunk->free = header;
  // The header stays unpoisoned, because header_of reads its null id and the free list runs
  // through it.
  poison(object, chunk->slot_size - sizeof(SlotHeader));
  --chunk->live;
  // The current chunk is kept even when empty, so alternating allocate and release does not map
  // and unmap a chunk each time.
  if (chunk == pool.current) return;
  if (chunk->live == 0) {
    if (chunk->listed) pool.partial.erase(std::find(pool.partial.begin(), pool.partial.end(), chunk));
    drop_chunk(chunk);
    return;
  }
  if (was_full && !chunk->listed) {
    pool.partial.push_back(chunk);
    chunk->listed = true;
  }
}

SlotHeader* NativePools::header_of(const void* object) const noexcept {
  const auto address = reinterpret_cast<std::uintptr_t>(object);
  if (address % kAlign != 0) return nullptr;
  const std::uintptr_t base = address & ~(kChunkSize - 1);
  if (!owns(base)) return nullptr;
  const auto* chunk = reinterpret_cast<const Chunk*>(base);
  const std::uintptr_t first = base + kSlotsOffset + sizeof(SlotHeader);
  // Must come before the subtraction, which is unsigned and would wrap for an address inside the
  // chunk's own header.
  if (address < first) return nullptr;
  const std::uintptr_t offset = address - first;
  // Only starts of slots already handed out pass: with slots of 64 bytes, offset 128 is slot 2 and
  // needs a bump of at least 3. Headers beyond bump were never written.
  if (offset % chunk->slot_size != 0 || offset / chunk->slot_size >= chunk->bump) return nullptr;
  auto* header = reinterpret_cast<SlotHeader*>(address) - 1;
  return header->id != nullptr ? header : nullptr;
}

NativePools::Chunk* NativePools::new_chunk(Pool& pool) {
  static_assert(sizeof(Chunk) <= kSlotsOffset);
  void* memory = map_chunk();
  if (memory == nullptr) throw std::bad_alloc();
  auto* chunk = ::new (memory) Chunk{};
  chunk->pool = &pool;
  chunk->slot_size = pool.slot_size;
  chunk->capacity = static_cast<std::uint32_t>((kChunkSize - kSlotsOffset) / pool.slot_size);
  try {
    // Growing the set can throw; the chunk is then given back, and the pool still has its former
    // current chunk.
    remember(chunk);
  } catch (...) {
    unmap_chunk(memory);
    throw;
  }
  return chunk;
}

void NativePools::drop_chunk(Chunk* chunk) noexcept {
  forget(chunk);
  unmap_chunk(chunk);
}

namespace {
std::size_t chunk_slot(std::uintptr_t base, std::size_t mask) noexcept {
  // The mask works as a modulo only because the table size is a power of two: it starts at 16 and
  // doubles.
  return static_cast<std::size_t>(((base >> 18) * 0x9E3779B97F4A7C15ULL) >> 40) & mask;
}
}  // namespace

bool NativePools::owns(std::uintptr_t base) const noexcept {
  if (chunk_count_ == 0) return false;
  const std::size_t mask = chunk_set_.size() - 1;
  for (std::size_t i = chunk_slot(base, mask);; i = (i + 1) & mask) {
    if (chunk_set_[i] == base) return true;
    if (chunk_set_[i] == 0) return false;
  }
}

void NativePools::remember(Chunk* chunk) {
  // At most half of the entries are used, so probes always meet an empty one: 16 entries take 8
  // chunks, and the ninth grows the table to 32.
  if ((chunk_count_ + 1) * 2 > chunk_set_.size()) {
    std::vector<std::uintptr_t> grown(std::max<std::size_t>(16, chunk_set_.size() * 2), 0);
    const std::size_t mask = grown.size() - 1;
    for (const std::uintptr_t base : chunk_set_) {
      if (base == 0) continue;
      std::size_t i = chunk_slot(base, mask);
      while (grown[i] != 0) i = (i + 1) & mask;
      grown[i] = base;
    }
    chunk_set_ = std::move(grown);
  }
  const auto base = reinterpret_cast<std::uintptr_t>(chunk);
  const std::size_t mask = chunk_set_.size() - 1;
  std::size_t i = chunk_slot(base, mask);
  while (chunk_set_[i] != 0) i = (i + 1) & mask;
  chunk_set_[i] = base;
  ++chunk_count_;
}

// The chunk must be in the set, as the first probe stops at nothing but its base.
void NativePools::forget(Chunk* chunk) noexcept {
  const auto base = reinterpret_cast<std::uintptr_t>(chunk);
  const std::size_t mask = chunk_set_.size() - 1;
  std::size_t i = chunk_slot(base, mask);
  while (chunk_set_[i] != base) i = (i + 1) & mask;
  // Backward shift: later members of the probe run move into the hole while their home allows it.
  for (std::size_t j = (i + 1) & mask; chunk_set_[j] != 0; j = (j + 1) & mask) {
    const std::size_t home = chunk_slot(chunk_set_[j], mask);
    // An entry moves only if the hole is not before its home in probe order. With the hole at 3,
    // an entry at 5 with home 2 moves (3 >= 2), but one with home 4 stays (1 < 2), since a search
    // starting at 4 would miss it at 3.
    if (((j - home) & mask) >= ((j - i) & mask)) {
      chunk_set_[i] = chunk_set_[j];
      i = j;
    }
  }
  chunk_set_[i] = 0;
  --chunk_count_;
}

}  // namespace tessaly::binding
